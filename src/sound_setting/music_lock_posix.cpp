#include "smgrafd/file_lock.h"
#include "sound_setting/music_lock.h"

namespace morl {

std::string MusicLockPath() { return PrivateLockPath("music.lock"); }

}  // namespace morl
