#pragma once
#include <cstdio>
#include <string>

namespace morl {

// The system's temporary directory, normally ending with a directory separator, as the
// system gives it (in UTF-8, as every path in the program); the empty string when it gives none.
std::string GetTempDir();

// Opens a file in that directory, as std::fopen does, by its UTF-8 path.
std::FILE* OpenTempFile(const std::string& path, const char* mode);

enum class DeleteResult {
    Deleted,
    InUse,   // another handle (such as an open music device) holds the file; try again later
    Failed,
};

// Deletes a file, telling a file that is only held open apart from other failures.
DeleteResult DeleteTempFile(const std::string& path);

}  // namespace morl
