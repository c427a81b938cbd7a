#pragma once
#include <string>

#include "system/file_lock.h"

namespace morl {

// Where the user's music lock lives: beside the music file, in the user's private temporary
// directory.
std::string MusicLockPath();

// One piece of music per session: a screen-saver daemon starts one process per monitor, and
// only the first to take this per-user lock plays. The lock is an flock on a file, held until
// the object goes or the process dies (the kernel then lets go of it), and not passed on to
// programs the process starts.
class MusicLock {
public:
    MusicLock() = default;
    MusicLock(const MusicLock&) = delete;
    MusicLock& operator=(const MusicLock&) = delete;

    // Takes the lock without waiting: false when someone else holds it or the lock file
    // cannot be opened.
    bool TryTake(const std::string& path) { return lock_.TryTake(path) == FileLock::Result::Taken; }
    bool Held() const { return lock_.Held(); }

private:
    FileLock lock_;
};

}  // namespace morl
