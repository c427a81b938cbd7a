#pragma once
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

namespace morl {

// The desktop entry that runs the watcher at each login: the desktops' autostart folder
// ($XDG_CONFIG_HOME/autostart, by default ~/.config/autostart) holds it while it is on.
// xdg_config_home and home are the values of XDG_CONFIG_HOME and HOME, or nullptr when unset;
// a relative XDG_CONFIG_HOME counts as unset, as the base directory rules say. Empty when
// neither gives a folder.
std::string AutostartEntryPath(const char* xdg_config_home, const char* home);

// One argument as a desktop entry's Exec line takes it: as it is when it holds only plain
// characters, else in double quotes with the characters that need it escaped.
std::string ExecArgument(const std::string& argument);

// The whole entry for a command (the program's path first).
std::string AutostartEntryText(const std::vector<std::string>& command);

// Why someone but the user (and the system) could change what a folder holds: it belongs to
// another user, or others can write to it without the sticky bit. Empty when no one can.
std::string OthersCanChange(const struct stat& folder, uid_t user);

// Writes the entry at path, making its folders (mode 0700) where missing. The entry appears
// whole or not at all: it is written beside its place and renamed onto it. Refused when any
// folder on the way is one that others can change. An error as one line without the
// program's name, or empty.
std::string WriteAutostartEntry(const std::string& path, const std::string& text);

// The command of an entry of ours (its Name is ours), read as a desktop's launcher reads its
// Exec line; nothing for any other text.
std::optional<std::vector<std::string>> AutostartEntryCommand(const std::string& text);

// Whether the text is an entry that --watch-at-login wrote: ours, running a watch.
bool IsOwnAutostartEntry(const std::string& text);

// Removes the entry at path when it is ours; removed tells whether there was one. An error (a
// file there that is not ours is left, and said so), or empty.
std::string RemoveAutostartEntry(const std::string& path, bool& removed);

}  // namespace morl
