// The watcher's saver as a real child process: asked to end, it ends, and one that cannot
// (stopped, or deaf to SIGTERM) is killed once its grace is over.
#include "morl/linux/saver_child.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

namespace morl {
namespace {

using namespace std::chrono_literals;

// The state letter from /proc/PID/stat, as S in "123 (sh) S 1 ...". The name in parentheses may
// itself hold ")", so the last one is sought and the letter stands two characters after it. A
// process that is gone has no such file and gives '?', while a zombie still has one.
char StateOf(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    return end == std::string::npos || end + 2 >= text.size() ? '?' : text[end + 2];
}

TEST(SaverChild, ASaverAskedToEndEndsAndOneThatDoesNotIsKilledAfterItsGrace) {
    const struct {
        const char* what;
        const char* script;  // writes its pid to $1 first
        char state;          // what it is in once it has written it
    } cases[] = {
        {"a saver that ends on SIGTERM", "echo $$ > \"$1\"; exec sleep 600", 'S'},
        {"a stopped saver", "echo $$ > \"$1\"; kill -STOP $$; exec sleep 600", 'T'},
        {"a saver deaf to SIGTERM", "trap '' TERM; echo $$ > \"$1\"; while :; do sleep 1; done", 'S'},
    };
    for (const auto& c : cases) {
        gchar* folder = g_dir_make_tmp("morl-saver-XXXXXX", nullptr);
        ASSERT_NE(folder, nullptr);
        const std::string pid_file = std::string(folder) + "/pid";
        bool ended = false;
        SaverChild saver({"/bin/sh", "-c", c.script, "sh", pid_file}, [&ended] { ended = true; });
        ASSERT_TRUE(saver.Start()) << c.what;
        int pid = 0;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // The pid stays 0 until the script has written it, as a failed read leaves it alone.
        // Waiting for the state too keeps Stop() from coming before the stopped script has stopped
        // itself.
        while ((pid == 0 || StateOf(pid) != c.state) && std::chrono::steady_clock::now() < deadline) {
            g_main_context_iteration(nullptr, FALSE);
            g_usleep(5000);
            std::ifstream(pid_file) >> pid;
        }
        ASSERT_NE(pid, 0) << c.what;
        ASSERT_EQ(StateOf(pid), c.state) << c.what;

        saver.Stop();
        const auto limit = std::chrono::steady_clock::now() + SaverEndGrace + 10s;
        while (!ended && std::chrono::steady_clock::now() < limit) {
            // Sources of the default main context run only while it is iterated. FALSE keeps the
            // call from blocking, so the limit is still looked at.
            g_main_context_iteration(nullptr, FALSE);
            g_usleep(5000);
        }
        EXPECT_TRUE(ended) << c.what << " was still there after its grace";
        if (!ended) kill(pid, SIGKILL);
        // '?' needs the /proc entry to be gone: a child killed but never waited for would still
        // show Z.
        EXPECT_EQ(StateOf(pid), '?') << c.what << " was not reaped";
        unlink(pid_file.c_str());
        rmdir(folder);
        g_free(folder);
    }
}

}  // namespace
}  // namespace morl
