/*
 * Tests the command line used when an XScreenSaver-style daemon runs the program. ParseWindowId
 * turns text into a window number, and ReadHackCommand combines the options with the window named
 * by the environment into a mode, a window, a preview flag and an error. Arguments that hold none
 * of these options give HackMode::Off.
 */
#include "morl/hack_command_line.h"

#include <gtest/gtest.h>

namespace morl {
namespace {

TEST(WindowId, ReadsDecimalAndHexadecimalAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool valid;
        std::uint32_t id;
    };
    // The limits are those of 32 bits: 0xFFFFFFFF is accepted, while 0x100000000 and 4294967296,
    // the same number one above it, are refused. Zero is refused in both notations, and so are
    // signs, blanks and trailing letters.
    const Case cases[] = {
        {"4194311", true, 4194311}, {"0x400007", true, 0x400007}, {"0X1a2B", true, 0x1a2b},
        {"0xFFFFFFFF", true, 0xFFFFFFFFu}, {"0x100000000", false, 0}, {"0", false, 0},
        {"0x0", false, 0},        {"", false, 0},         {"0x", false, 0},
        {"12ab", false, 0},       {"-5", false, 0},       {" 12", false, 0},
        {"$12", false, 0},        {"4294967296", false, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t id = 0;
        EXPECT_EQ(ParseWindowId(c.text, id), c.valid) << c.text;
        // On refusal only the return value is checked, so nothing is promised here about what id
        // holds.
        if (c.valid) {
            EXPECT_EQ(id, c.id) << c.text;
        }
    }
}

TEST(HackCommand, ChoosesTheModeFromEitherSpellingOfTheOption) {
    struct Case {
        std::vector<std::string> arguments;
        const char* xscreensaver_window;
        HackMode mode;
        std::uint32_t window;
        bool error;
    };
    // A null window stands for the unset variable, which leaves root mode with window 0 and no
    // error. Root wins over the window id as the mode in either order, but the id still supplies
    // the window: with 0x600005 on the command line and 0x1 in the environment, the result is
    // 0x600005. A bad or missing number sets the error and window 0, yet the mode stays as chosen.
    const Case cases[] = {
        {{"morl", "-root"}, nullptr, HackMode::Root, 0, false},
        {{"morl", "--root"}, "0x2c00007", HackMode::Root, 0x2c00007, false},
        {{"morl", "-root"}, "46137351", HackMode::Root, 46137351, false},
        {{"morl", "-root"}, "junk", HackMode::Root, 0, true},
        {{"morl", "--window-id", "0x600005"}, nullptr, HackMode::WindowId, 0x600005, false},
        {{"morl", "-window-id", "6291461"}, "0x1", HackMode::WindowId, 6291461, false},
        {{"morl", "--window-id"}, nullptr, HackMode::WindowId, 0, true},
        // The settings application's preview: the daemon's command, --window-id added, and
        // $XSCREENSAVER_WINDOW naming the same window; the window of --window-id counts.
        {{"morl", "--root", "--window-id", "0x600005"}, "0x600005", HackMode::Root, 0x600005, false},
        {{"morl", "--root", "--sound", "--window-id", "0x600005"}, "0x1", HackMode::Root, 0x600005, false},
        {{"morl", "--window-id", "0x600005", "-root"}, nullptr, HackMode::Root, 0x600005, false},
        {{"morl", "--root", "--window-id", "zz"}, "0x600005", HackMode::Root, 0, true},
        {{"morl", "--window-id", "abc"}, nullptr, HackMode::WindowId, 0, true},
        {{"morl", "-window"}, nullptr, HackMode::Window, 0, false},
        {{"morl", "--window"}, nullptr, HackMode::Window, 0, false},
        // Behind another argument the option still counts, as daemons add options of their own.
        {{"morl", "-fps", "--root"}, nullptr, HackMode::Root, 0, false},
    };
    for (const Case& c : cases) {
        const HackCommand command = ReadHackCommand(c.arguments, c.xscreensaver_window);
        EXPECT_EQ(command.mode, c.mode) << c.arguments.back();
        EXPECT_EQ(command.window, c.window) << c.arguments.back();
        EXPECT_EQ(!command.error.empty(), c.error) << c.arguments.back();
    }
}

TEST(HackCommand, OnlyTheWindowIdMakesAPreview) {
    const struct {
        std::vector<std::string> arguments;
        bool preview;
    } cases[] = {
        {{"morl", "-root"}, false},
        {{"morl", "-window"}, false},
        {{"morl", "--window-id", "0x600005"}, true},
        {{"morl", "-root", "-window-id", "0x600005"}, true},
    };
    for (const auto& c : cases) {
        // The environment names a window in each case, so the flag can differ only through the
        // arguments.
        EXPECT_EQ(ReadHackCommand(c.arguments, "0x2c00007").preview, c.preview) << c.arguments.size();
    }
}

TEST(HackCommand, LeavesTheWindowsStyleCommandLineToItsOwnRules) {
    // Options match whole and by case, so "-rooted" and "-Root" do not count, nor does "ROOT"
    // without a dash. The window passed from the environment does not switch a mode on by itself.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"morl"}, {"morl", "/s"}, {"morl", "/p", "123"}, {"morl", "-c"},
                                               {"morl", "ROOT"}, {"morl", "-rooted"}, {"morl", "-Root"}}) {
        EXPECT_EQ(ReadHackCommand(arguments, "0x1234").mode, HackMode::Off) << arguments.back();
    }
}

}  // namespace
}  // namespace morl
