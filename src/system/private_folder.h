#pragma once
#include <string>

namespace morl {

// The user's private folder for the music file and the program's lock files, ending with '/':
// $XDG_RUNTIME_DIR when it is (or links to) a real folder of the user's own that no one else
// may enter; else a folder "morl-UID" in $TMPDIR (default /tmp), created with mode 0700 and held
// to the same rules; else the folder "morl" in the user's cache folder ($XDG_CACHE_HOME, by
// default ~/.cache), likewise. A folder that fails them is refused with one line on standard
// error (once for each folder and reason), because a file of a fixed name in a folder that
// others can write, or own, lets them plant a link there or hold its lock. Empty when none of
// them can be used.
std::string PrivateFolder();

// Whether the path is a real folder (not a link to one) of this user's that no one else may
// enter.
bool IsPrivateFolder(const std::string& path);

// Where logind makes the user's runtime folder: <base>/UID. A program that a daemon starts with
// a short environment (mate-screensaver's hacks have no XDG_RUNTIME_DIR) takes it as its
// runtime folder when it passes the same checks, so that its private files and its sound
// server are the session's. Returns the folder taken, or empty when XDG_RUNTIME_DIR was set
// already or the folder does not pass.
std::string AdoptSessionRuntimeFolder(const std::string& base = "/run/user");

}  // namespace morl
