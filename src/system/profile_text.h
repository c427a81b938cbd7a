#pragma once
#include <optional>
#include <string>

namespace morl {

// Reading and editing the text of a Windows profile file ("ini" file): sections in brackets,
// key=value lines, blanks around names and values trimmed, names matched without regard to
// case, lines starting with ';' taken as comments, CR LF, LF or a lone CR
// as line ends.

// The value of a key, as the system's profile functions deliver it (one pair of enclosing
// quotes removed), or nothing when the section or the key is missing.
std::optional<std::string> FindProfileValue(const std::string& text, const std::string& section,
                                             const std::string& key);

// Where a section that the text lacks is added: at the end, or before the first section (at
// the start when there is none), for a text that is only the head of a longer file.
enum class NewSectionPlace { AtEnd, BeforeFirstSection };

// The text with the key set to the value: the key's line rewritten where it exists, else
// the key added at the end of its section, else the section added where asked. Every other
// line, comment and line end stays exactly as it was.
std::string SetProfileValue(const std::string& text, const std::string& section, const std::string& key,
                            const std::string& value, NewSectionPlace place = NewSectionPlace::AtEnd);

}  // namespace morl
