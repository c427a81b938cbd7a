#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "system/private_folder.h"
#include "smgrafd/temp_dir.h"

namespace morl {

namespace {

// The folder a path names its file in; none (empty) for a bare name, which would land in
// whatever the current folder is.
std::string ParentDirectory(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

std::string GetTempDir() { return PrivateFolder(); }

std::FILE* CreateTempFile(const std::string& path) {
    if (!IsPrivateFolder(ParentDirectory(path))) {
        errno = EACCES;
        return nullptr;
    }
    // O_NONBLOCK: whatever is found in the file's place is never waited on; O_NOFOLLOW: a link
    // there is refused (ELOOP).
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return nullptr;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        // Something else in our private directory (a FIFO, a socket) left by a run that went
        // wrong: replaced by a new file, since nothing read from it could be the music.
        ::close(fd);
        if (::unlink(path.c_str()) != 0) return nullptr;
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return nullptr;
    } else if (::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return nullptr;
    }
    // Back to ordinary blocking writes on the regular file.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "w+b");
    if (!file) ::close(fd);
    return file;
}

std::FILE* OpenTempFile(const std::string& path, const char* mode) {
    // Only a file of the user's private folder: a bare name would be one in whatever folder
    // the program was started from.
    if (!IsPrivateFolder(ParentDirectory(path))) {
        errno = EACCES;
        return nullptr;
    }
    return std::fopen(path.c_str(), mode);
}

DeleteResult DeleteTempFile(const std::string& path) {
    if (!IsPrivateFolder(ParentDirectory(path))) return DeleteResult::Failed;
    // Open files can be deleted here: nothing ever holds one against it.
    return std::remove(path.c_str()) == 0 ? DeleteResult::Deleted : DeleteResult::Failed;
}

}  // namespace morl
