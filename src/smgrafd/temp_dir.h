#pragma once
#include <cstdio>
#include <string>

namespace morl {

// The temporary directory for the music file, normally ending with a directory separator, in
// UTF-8 as every path in the program; the empty string when the system gives none. On Windows
// it is the system's temporary directory. Elsewhere it is private to the user, because a fixed
// file name in a directory that other users can write would let them plant a link there: the
// user's private folder (smgrafd/private_folder.h).
std::string GetTempDir();

// Creates (or empties) a temporary file for reading and writing; nullptr on failure, with the
// reason in errno. Elsewhere than on Windows the file is created with mode 0600, a symbolic
// link in its place is never followed, anything else in its place that is no regular file (a
// FIFO) is replaced without being waited on, and the directory holding it must be a directory
// owned by the user that no one else may enter (otherwise EACCES).
std::FILE* CreateTempFile(const std::string& path);

// Opens a file in that directory, as std::fopen does, by its UTF-8 path. Elsewhere than on
// Windows only a file of a directory private to the user is opened (otherwise EACCES).
std::FILE* OpenTempFile(const std::string& path, const char* mode);

enum class DeleteResult {
    Deleted,
    InUse,   // another handle (such as an open music device) holds the file; try again later
    Failed,
};

// Deletes a file, telling a file that is only held open apart from other failures. Elsewhere
// than on Windows only a file of a directory private to the user is deleted.
DeleteResult DeleteTempFile(const std::string& path);

}  // namespace morl
