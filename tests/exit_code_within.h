#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace morl::testing {

// Runs what might hang in a child process: its exit code, or -1 when it had not ended within
// the limit (it is killed then), so a hang fails the test instead of holding the suite.
inline int ExitCodeWithin(const std::function<int()>& run, std::chrono::milliseconds limit) {
    const pid_t child = fork();
    if (child == 0) _exit(run());
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace morl::testing
