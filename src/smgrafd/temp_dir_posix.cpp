#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "smgrafd/temp_dir.h"

namespace morl {

namespace {

std::string WithSeparator(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

std::string ParentDirectory(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A real directory (not a link to one) that belongs to this user, with no access for
// anyone else.
bool IsPrivateDirectory(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return false;
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

}  // namespace

std::string GetTempDir() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return WithSeparator(runtime);
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string directory =
        WithSeparator(tmpdir && *tmpdir ? tmpdir : "/tmp") + "morl-" + std::to_string(::geteuid());
    // Created private; one that is already there is checked when the file is created in it.
    ::mkdir(directory.c_str(), 0700);
    return directory + '/';
}

std::FILE* CreateTempFile(const std::string& path) {
    if (!IsPrivateDirectory(ParentDirectory(path))) {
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

std::FILE* OpenTempFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

DeleteResult DeleteTempFile(const std::string& path) {
    // Open files can be deleted here: nothing ever holds one against it.
    return std::remove(path.c_str()) == 0 ? DeleteResult::Deleted : DeleteResult::Failed;
}

}  // namespace morl
