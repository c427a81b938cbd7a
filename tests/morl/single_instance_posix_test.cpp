/*
 * Checks that SaverSemaphore tells a running saver from one that has gone, using a lock file. The
 * fixture points XDG_RUNTIME_DIR at a folder named after the process id, so a saver running on the
 * same machine does not disturb the tests. They hold, release and retake the lock within one
 * process, across fork and exec, and with no runtime folder set.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "morl/single_instance.h"
#include "scoped_env.h"

namespace morl {
namespace {

class SingleInstance : public ::testing::Test {
protected:
    SingleInstance() : folder_(std::filesystem::temp_directory_path() / ("morl-lock-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(folder_);
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    }
    ~SingleInstance() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path folder_;
    // Must follow folder_: members are initialised in declaration order, and this one reads it.
    testing::ScopedEnv runtime_{"XDG_RUNTIME_DIR", folder_.string()};
};

TEST_F(SingleInstance, TheSecondHolderSeesTheFirstUntilItLetsGo) {
    SaverSemaphore first;
    EXPECT_FALSE(first.AnotherInstanceRuns());
    EXPECT_TRUE(std::filesystem::exists(folder_ / "morl.lock"));
    {
        SaverSemaphore second;
        EXPECT_TRUE(second.AnotherInstanceRuns());
    }
    first.Close();
    SaverSemaphore third;
    EXPECT_FALSE(third.AnotherInstanceRuns());
}

TEST_F(SingleInstance, NoProgramStartedByTheHolderKeepsTheLock) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // execl runs no destructors, so nothing closes this object; the lock must go because the
        // new program does not inherit it.
        SaverSemaphore held;
        dup2(ready[1], 1);
        // The holder becomes another program, which says so once it runs and then waits.
        execl("/bin/sh", "sh", "-c", "echo started; read line", static_cast<char*>(nullptr));
        _exit(1);
    }
    // If the parent kept this write end, read would block forever instead of returning 0 when the
    // child dies before its echo.
    close(ready[1]);
    char line[16] = {};
    ASSERT_GT(read(ready[0], line, sizeof line), 0);
    SaverSemaphore meanwhile;
    EXPECT_FALSE(meanwhile.AnotherInstanceRuns());
    meanwhile.Close();
    kill(holder, SIGTERM);
    int status = 0;
    waitpid(holder, &status, 0);
    close(ready[0]);
}

TEST_F(SingleInstance, WithoutARuntimeFolderTheLockLivesInAPrivateFolderUnderTheTemporaryFolder) {
    testing::ScopedEnv no_runtime("XDG_RUNTIME_DIR", "");
    testing::ScopedEnv tmpdir("TMPDIR", folder_.string());
    SaverSemaphore first;
    SaverSemaphore second;
    EXPECT_FALSE(first.AnotherInstanceRuns());
    EXPECT_TRUE(second.AnotherInstanceRuns());
    EXPECT_TRUE(std::filesystem::exists(folder_ / ("morl-" + std::to_string(geteuid())) / "morl.lock"));
}

}  // namespace
}  // namespace morl
