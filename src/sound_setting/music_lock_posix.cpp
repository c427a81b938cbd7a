/*
 * Gives an empty path without a private folder, which TryTake refuses.
 */
#include "system/file_lock.h"
#include "system/lock_files.h"
#include "sound_setting/music_lock.h"

namespace morl {

std::string MusicLockPath() { return PrivateLockPath(lock_files::Music); }

}  // namespace morl
