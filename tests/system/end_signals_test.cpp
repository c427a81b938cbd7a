// The end signals: a loop hears of them on a pipe, and a program held in a wait that no signal
// interrupts ends all the same, soon after.
#include "system/end_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace morl {
namespace {

// Whether the child ended by itself within the time, and how.
bool EndedWithin(pid_t child, std::chrono::milliseconds limit, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(child, &status, WNOHANG) == child) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(EndSignals, EachSignalReachesTheLoopThroughThePipe) {
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            EndSignals signals;
            if (!signals.Catch()) _exit(3);
            raise(number);
            pollfd ready{signals.ReadEnd(), POLLIN, 0};
            // The loop ends the program in time: no grace is needed.
            _exit(poll(&ready, 1, 1000) == 1 ? 7 : 4);
        }
        int status = 0;
        ASSERT_TRUE(EndedWithin(child, std::chrono::milliseconds(5000), status)) << number;
        ASSERT_TRUE(WIFEXITED(status)) << number;
        EXPECT_EQ(WEXITSTATUS(status), 7) << number;
    }
}

TEST(EndSignals, AProgramHeldWhereNoSignalReachesEndsWithZeroSoonAfter) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        EndSignals signals;
        if (!signals.Catch()) _exit(3);
        // As Xlib waits for the reply of a stopped X server: never looking at the pipe, and
        // going back to waiting whenever a signal interrupts.
        for (;;) pause();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the child catches first
    kill(child, SIGTERM);
    int status = 0;
    const bool ended = EndedWithin(child, std::chrono::milliseconds(5000), status);
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended) << "still held 5 s after SIGTERM";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace morl
