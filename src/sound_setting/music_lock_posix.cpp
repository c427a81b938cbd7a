#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "smgrafd/temp_dir.h"
#include "sound_setting/music_lock.h"

namespace morl {

std::string MusicLockPath() { return GetTempDir() + "music.lock"; }

MusicLock::~MusicLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool MusicLock::TryTake(const std::string& path) {
    if (fd_ >= 0) return true;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

}  // namespace morl
