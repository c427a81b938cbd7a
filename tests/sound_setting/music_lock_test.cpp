/*
 * Checks that one MusicLock at a time holds the lock file, between objects in one process and
 * between processes. The fixture points XDG_RUNTIME_DIR at a scratch directory, where
 * MusicLockPath then places its file, and children made with fork play the other instances.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "scoped_env.h"
#include "sound_setting/music_lock.h"

namespace morl {
namespace {

namespace fs = std::filesystem;

class MusicLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("morl-lock-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
        runtime.emplace("XDG_RUNTIME_DIR", dir.string());
    }
    void TearDown() override {
        runtime.reset();
        fs::remove_all(dir);
    }

    // Whether a process of its own (as another saver instance is) gets the lock.
    static bool OtherProcessTakes(const std::string& path) {
        const pid_t child = fork();
        if (child == 0) {
            MusicLock lock;
            // _exit skips the exit handlers and the unflushed output that the child inherited from
            // the test program; the lock ends with the process.
            _exit(lock.TryTake(path) ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A child that crashed counts as one that did not get the lock.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    fs::path dir;
    std::optional<testing::ScopedEnv> runtime;
};

TEST_F(MusicLockTest, LivesInTheUsersPrivateDirectory) {
    EXPECT_EQ(MusicLockPath(), dir.string() + "/music.lock");
}

TEST_F(MusicLockTest, OnlyTheFirstHolderHasItUntilItLetsGo) {
    const std::string path = MusicLockPath();
    auto first = std::make_unique<MusicLock>();
    ASSERT_TRUE(first->TryTake(path));
    EXPECT_TRUE(first->Held());

    // Another open of the same file, in this process or another, is refused.
    MusicLock second;
    // POSIX record locks belong to the process and would let this through, so the lock must be
    // tied to the open file.
    EXPECT_FALSE(second.TryTake(path));
    EXPECT_FALSE(second.Held());
    EXPECT_FALSE(OtherProcessTakes(path));

    first.reset();
    EXPECT_TRUE(second.TryTake(path));
    EXPECT_TRUE(OtherProcessTakes(dir.string() + "/another.lock"));
}

TEST_F(MusicLockTest, TheKernelReleasesTheLockOfAProcessThatDies) {
    const std::string path = MusicLockPath();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        static MusicLock lock;  // never released by the program: the process just ends
        const char taken = lock.TryTake(path) ? 'y' : 'n';
        (void)!write(ready[1], &taken, 1);
        pause();
        _exit(0);
    }
    char taken = 0;
    // Waiting for the byte makes sure the child has tried the lock before the parent does.
    ASSERT_EQ(read(ready[0], &taken, 1), 1);
    EXPECT_EQ(taken, 'y');
    MusicLock mine;
    EXPECT_FALSE(mine.TryTake(path));

    kill(holder, SIGKILL);
    // Once waitpid returns, the kernel has closed the child's files, so the retry does not race
    // with its death.
    waitpid(holder, nullptr, 0);
    EXPECT_TRUE(mine.TryTake(path));
    close(ready[0]);
    close(ready[1]);
}

TEST_F(MusicLockTest, APlantedLinkIsNotTaken) {
    // The target does not exist, so following the link to open a new file would create it, which
    // the last check would notice.
    fs::create_symlink(dir / "elsewhere", MusicLockPath());
    MusicLock lock;
    EXPECT_FALSE(lock.TryTake(MusicLockPath()));
    EXPECT_FALSE(fs::exists(dir / "elsewhere"));
}

}  // namespace
}  // namespace morl
