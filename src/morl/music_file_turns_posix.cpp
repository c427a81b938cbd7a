/*
 * Wraps the saver window's show handler so that it runs under an flock on a file in the temporary
 * directory. The replaced OnShow builds a local MusicFileTurn, which takes the lock in its
 * constructor and gives it back when the handler returns or throws.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "forms/form.h"
#include "morl/music_file_turns.h"
#include "smgrafd/temp_dir.h"

namespace morl {

namespace {

constexpr auto LongestWait = std::chrono::seconds(5);

// Holds the turn for as long as it lives; without the lock file the show simply goes on.
class MusicFileTurn {
public:
    MusicFileTurn() {
        fd_ = ::open((GetTempDir() + "tmp.mid.lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0) return;
        const auto deadline = std::chrono::steady_clock::now() + LongestWait;
        // A blocking flock could wait without end, so this tries every 10 ms; past the deadline,
        // or on another error, the show goes on without the lock.
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~MusicFileTurn() {
        // Closing the descriptor drops the lock; the file stays for the next process to lock.
        if (fd_ >= 0) ::close(fd_);
    }
    MusicFileTurn(const MusicFileTurn&) = delete;
    MusicFileTurn& operator=(const MusicFileTurn&) = delete;

private:
    int fd_ = -1;
};

}  // namespace

void TakeTurnsAtTheMusicFile(TForm& saver) {
    // Copied before OnShow is replaced, or the new handler would call itself. Wrap a form once
    // only: a nested turn would wait out the limit against its own process's lock.
    const TNotifyEvent show = saver.OnShow;
    saver.OnShow = [show](TObject* Sender) {
        const MusicFileTurn turn;
        if (show) show(Sender);
    };
}

}  // namespace morl
