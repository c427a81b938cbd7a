#pragma once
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

// Writes the entry at path, making its folders (mode 0700) where missing. The entry appears
// whole or not at all: it is written beside its place and renamed onto it. An error as one
// line without the program's name, or empty.
std::string WriteAutostartEntry(const std::string& path, const std::string& text);

// Removes the entry at path; removed tells whether there was one. An error, or empty.
std::string RemoveAutostartEntry(const std::string& path, bool& removed);

}  // namespace morl
