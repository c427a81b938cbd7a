// What a run of the Linux program decides before any window: what it needs of its desktop,
// which backend it must take, whether it keeps the single-instance rule, and whether it tries
// for the music lock.
#include "morl/linux_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morl {
namespace {

TEST(LinuxRun, EachCommandLineAndEnvironmentDecidesNeedBackendInstanceAndMusic) {
    const struct {
        std::vector<std::string> arguments;
        const char* morl_backend;  // MORL_BACKEND; nullptr: unset
        DesktopNeed need;
        const char* forced_backend;
        bool single_instance;
        bool takes_music_lock;
    } cases[] = {
        {{"morl", "/s"}, nullptr, DesktopNeed::Saver, "", true, true},
        {{"morl", "/s", "--no-sound"}, nullptr, DesktopNeed::Saver, "", true, false},
        {{"morl", "/s", "--sound"}, "x11", DesktopNeed::Saver, "x11", true, true},
        {{"morl", "/s"}, "", DesktopNeed::Saver, "", true, true},
        {{"morl"}, nullptr, DesktopNeed::Dialog, "", true, false},
        {{"morl", "/c:1234", "--sound"}, nullptr, DesktopNeed::Dialog, "", true, false},
        {{"morl", "/p", "1234"}, "wayland", DesktopNeed::ForeignWindows, "wayland", true, false},
        // A daemon runs one hack per monitor: none keeps the single instance, and only the
        // saver's picture itself (not a preview) tries for the music.
        {{"morl", "-root"}, nullptr, DesktopNeed::ForeignWindows, "", false, true},
        {{"morl", "--root", "--no-sound"}, nullptr, DesktopNeed::ForeignWindows, "", false, false},
        {{"morl", "--root", "--window-id", "0x600005"}, nullptr, DesktopNeed::ForeignWindows, "", false, false},
        {{"morl", "--window-id", "42"}, nullptr, DesktopNeed::ForeignWindows, "", false, false},
        {{"morl", "-window"}, nullptr, DesktopNeed::Saver, "", false, true},
        // A background exists only on Wayland and runs beside the saver, silent unless asked.
        {{"morl", "--background"}, nullptr, DesktopNeed::Saver, "wayland", false, false},
        {{"morl", "--background", "--sound"}, nullptr, DesktopNeed::Saver, "wayland", false, true},
        {{"morl", "--background"}, "x11", DesktopNeed::Saver, "x11", false, false},
    };
    for (const auto& c : cases) {
        std::string label;
        for (const std::string& argument : c.arguments) label += argument + " ";
        label += c.morl_backend ? std::string("MORL_BACKEND=") + c.morl_backend : "";
        const LinuxCommandLine line = ReadLinuxCommandLine(c.arguments, "0x600005");
        ASSERT_EQ(line.start, LinuxStart::Run) << label << line.error.message;
        const LinuxRun run = PlanLinuxRun(line, c.morl_backend);
        EXPECT_EQ(run.need, c.need) << label;
        EXPECT_EQ(run.forced_backend, c.forced_backend) << label;
        EXPECT_EQ(run.single_instance, c.single_instance) << label;
        EXPECT_EQ(run.takes_music_lock, c.takes_music_lock) << label;
    }
}

TEST(LinuxRun, OnlyTheFullScreenSaverEndsWhenTheDesktopLocks) {
    const struct {
        std::vector<std::string> arguments;
        bool ends_at_the_lock;
    } cases[] = {
        {{"morl", "/s"}, true},       {{"morl", "/s", "--output", "DP-1"}, true},
        {{"morl"}, false},            {{"morl", "/p", "1234"}, false},
        {{"morl", "-window"}, false}, {{"morl", "-root"}, false},
        {{"morl", "--background"}, false},
    };
    for (const auto& c : cases) {
        const LinuxCommandLine line = ReadLinuxCommandLine(c.arguments, nullptr);
        ASSERT_EQ(line.start, LinuxStart::Run) << c.arguments.back() << line.error.message;
        EXPECT_EQ(PlanLinuxRun(line, nullptr).ends_at_the_lock, c.ends_at_the_lock) << c.arguments.back();
    }
}

}  // namespace
}  // namespace morl
