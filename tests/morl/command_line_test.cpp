/*
 * Tests how the screen saver's arguments turn into a run mode and two stored strings. The mode
 * comes from the start of argument 1 alone, and both arguments are kept in upper case whatever the
 * mode.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morl/command_line.h"

namespace morl {
namespace {

TEST(CommandLine, ModeFromTheFirstOneOrTwoCharactersOfArgument1) {
    // After a leading slash or dash the second character decides, otherwise the first, in either
    // case: "/c:1234" and "config" both give C. A missing or empty argument means configuration,
    // and whatever is neither C nor P means the saver, so "Settings" and a bare "/" land there.
    const struct {
        std::vector<std::string> arguments;
        std::uint8_t mode;
    } cases[] = {
        {{"morl.scr"}, rmConfiguration},
        {{"morl.scr", ""}, rmConfiguration},
        {{"morl.scr", "/c"}, rmConfiguration},
        {{"morl.scr", "-c"}, rmConfiguration},
        {{"morl.scr", "c"}, rmConfiguration},
        {{"morl.scr", "config"}, rmConfiguration},
        {{"morl.scr", "/c:1234"}, rmConfiguration},
        {{"morl.scr", "/p", "1234"}, rmPreview},
        {{"morl.scr", "-P", "1234"}, rmPreview},
        {{"morl.scr", "p"}, rmPreview},
        {{"morl.scr", "Preview", "1234"}, rmPreview},
        {{"morl.scr", "/s"}, rmSaver},
        {{"morl.scr", "-s"}, rmSaver},
        {{"morl.scr", "s"}, rmSaver},
        {{"morl.scr", "/a"}, rmSaver},
        {{"morl.scr", "a"}, rmSaver},
        {{"morl.scr", "/"}, rmSaver},
        {{"morl.scr", "-"}, rmSaver},
        {{"morl.scr", "x"}, rmSaver},
        {{"morl.scr", "Settings"}, rmSaver},
        {{"morl.scr", " /c"}, rmSaver},   // a leading blank is not skipped
        {{"morl.scr", "\xe7"}, rmSaver},  // letters outside a..z are not converted
    };
    for (const auto& c : cases) {
        const CommandLine line = ReadCommandLine(c.arguments);
        EXPECT_EQ(line.RunMode, c.mode) << (c.arguments.size() > 1 ? c.arguments[1] : "(none)");
    }
}

TEST(CommandLine, BothArgumentsAreKeptUpperCased) {
    const CommandLine line = ReadCommandLine({"morl.scr", "/p", "abc"});
    EXPECT_EQ(line.Argument1, "/P");
    EXPECT_EQ(line.Argument2, "ABC");
    // Absent arguments read as empty strings.
    const CommandLine bare = ReadCommandLine({"morl.scr"});
    EXPECT_EQ(bare.Argument1, "");
    EXPECT_EQ(bare.Argument2, "");
}

}  // namespace
}  // namespace morl
