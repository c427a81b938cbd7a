// The single-instance marker on POSIX systems: an exclusive flock on a file of the user's
// runtime folder. The kernel drops the lock when the process ends, however it ends, so a
// crashed instance never blocks the next one.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "morl/single_instance.h"

namespace morl {

namespace {

// $XDG_RUNTIME_DIR is private to the user and cleared at logout; without it, a name of the
// user's own in the temporary folder.
std::string LockPath() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        return std::string(runtime) + "/morl.lock";
    }
    return "/tmp/morl-" + std::to_string(getuid()) + ".lock";
}

}  // namespace

SaverSemaphore::SaverSemaphore() {
    // Close-on-exec: a program started from here must not keep the lock alive.
    lock_fd_ = open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_fd_ < 0) return;  // no marker: the run goes on without the guard
    while (flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        already_existed_ = errno == EWOULDBLOCK;
        if (!already_existed_) Close();
        break;
    }
}

void SaverSemaphore::Close() {
    if (lock_fd_ >= 0) close(lock_fd_);
    lock_fd_ = -1;
}

}  // namespace morl
