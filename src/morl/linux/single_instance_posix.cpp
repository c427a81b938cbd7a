// The single-instance marker on POSIX systems: an exclusive lock on a file of the user's
// private folder. The kernel drops the lock when the process ends, however it ends, so a
// crashed instance never blocks the next one.
#include "morl/single_instance.h"

#include "system/file_lock.h"
#include "system/lock_files.h"

namespace morl {

SaverSemaphore::SaverSemaphore() : lock_(std::make_unique<FileLock>()) {
    // Without a lock file the run goes on without the guard.
    already_existed_ = lock_->TryTake(PrivateLockPath(lock_files::SingleInstance)) == FileLock::Result::Busy;
}

SaverSemaphore::~SaverSemaphore() = default;

void SaverSemaphore::Close() { lock_->Release(); }

}  // namespace morl
