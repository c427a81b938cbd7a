#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "smgrafd/private_folder.h"
#include "smgrafd/temp_dir.h"

namespace morl {

namespace {

std::string ParentDirectory(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

std::string GetTempDir() { return PrivateFolder(); }

std::FILE* CreateTempFile(const std::string& path) {
    // A name without its folder: there was no private folder to put it in.
    if (path.find('/') == std::string::npos || !IsPrivateFolder(ParentDirectory(path))) {
        errno = EACCES;
        return nullptr;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "w+b");
    if (!file) ::close(fd);
    return file;
}

std::FILE* OpenTempFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

DeleteResult DeleteTempFile(const std::string& path) {
    // Open files can be deleted here: nothing ever holds one against it.
    return std::remove(path.c_str()) == 0 ? DeleteResult::Deleted : DeleteResult::Failed;
}

}  // namespace morl
