/*
 * Holds a lock as an open descriptor with an flock on it: fd_ is -1 or the locked file. TryTake
 * makes one attempt and stores the descriptor only on success, Take repeats it while the result is
 * Busy, and Release closes it.
 */
#include "system/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "system/private_folder.h"

namespace morl {

std::string PrivateLockPath(const std::string& name) {
    const std::string folder = PrivateFolder();
    // Joined as they are, so the folder has to end with its own slash.
    return folder.empty() ? std::string() : folder + name;
}

FileLock::Result FileLock::TryTake(const std::string& path) {
    // An object that already holds a lock answers Taken without looking at the path.
    if (fd_ >= 0) return Result::Taken;
    if (path.empty()) return Result::Unavailable;
    // Non-blocking, so that a pipe in the file's place cannot hold the open.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return Result::Unavailable;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return Result::Unavailable;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        // Read before close, which may change errno.
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? Result::Busy : Result::Unavailable;
    }
    fd_ = fd;
    return Result::Taken;
}

FileLock::Result FileLock::Take(const std::string& path, std::chrono::milliseconds longest_wait) {
    const auto deadline = std::chrono::steady_clock::now() + longest_wait;
    for (;;) {
        const Result result = TryTake(path);
        // Unavailable is returned at once, as only Busy is worth waiting for. The deadline is
        // checked after an attempt, so a wait of zero still tries once.
        if (result != Result::Busy || std::chrono::steady_clock::now() >= deadline) return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void FileLock::Release() {
    // Closing drops the flock; the file itself stays on disk for the next taker.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace morl
