#pragma once
#include <string>
#include <sys/types.h>

namespace morl {

// Writes text as the file at path, whole or not at all: into a new file beside it, which is
// then renamed onto it, so that a reader (or a crash) never meets half a file. mode is the new
// file's permissions. An error as one line without the program's name, or empty.
std::string WriteWholeFile(const std::string& path, const std::string& text, mode_t mode);

}  // namespace morl
