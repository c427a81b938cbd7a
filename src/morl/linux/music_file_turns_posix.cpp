#include <chrono>

#include "forms/form.h"
#include "morl/music_file_turns.h"
#include "system/file_lock.h"
#include "system/lock_files.h"

namespace morl {

namespace {

// Only this user's own savers can hold the lock, which lives in the user's private folder: a
// turn waits for them, and never for long.
constexpr auto LongestWait = std::chrono::seconds(5);

}  // namespace

void TakeTurnsAtTheMusicFile(TForm& saver) {
    const TNotifyEvent show = saver.OnShow;
    saver.OnShow = [show](TObject* Sender) {
        // Held while the window shows; without the lock file the show simply goes on.
        FileLock turn;
        turn.Take(PrivateLockPath(lock_files::MusicFileTurns), LongestWait);
        if (show) show(Sender);
    };
}

}  // namespace morl
