#pragma once
#include <ostream>
#include <string>

namespace morl {

// Morl in XScreenSaver's list of hacks: the "programs" resource, which the daemon reads from
// ~/.xscreensaver and, where the user has no such file (or it has no list), from its own
// defaults. The daemon lists only what is there, so a hack installed later is not in the list
// until something adds it.

// The daemon's defaults, where Debian's package puts them.
inline constexpr const char* XScreenSaverDefaultsPath = "/etc/X11/app-defaults/XScreenSaver";

enum class MorlListed { No, On, Off };

// Whether the programs list in the text (a ~/.xscreensaver or the defaults) has an entry that
// runs morl (by name or by a path ending in /morl), and whether it is turned on there.
MorlListed MorlInList(const std::string& text);

// The user's file with Morl's entry ("morl --root") added at the end of its programs list. A
// file without a list gets the defaults' list with Morl's entry at its end, so that the hacks
// it listed before stay listed; every other line is kept as it was. Empty when neither text
// has a list.
std::string WithMorlAdded(const std::string& user_text, const std::string& defaults_text);

// A new ~/.xscreensaver for a user who has none: the heading the daemon writes (the writer,
// the user and the date named there) and the defaults' list with Morl's entry at its end;
// every other setting stays the daemon's default. Empty when the defaults have no list.
std::string NewUserFileWithMorl(const std::string& defaults_text, const std::string& written_by);

// Adds Morl to the list in home/.xscreensaver (made from the defaults at defaults_path when
// missing), whole or not at all, and says what it did on out in one line; changes nothing when
// Morl is there already. An error goes on err in one line. The exit code: 0 or 1.
int AddMorlToXScreenSaver(const char* home, const std::string& defaults_path, std::ostream& out, std::ostream& err);

}  // namespace morl
