/*
 * Checks that ReadOutputOption takes each --output and its value out of an argument list and
 * reports the name, the remaining arguments and any error.
 */
#include <gtest/gtest.h>

#include "morl/output_option.h"

namespace morl {
namespace {

// The last name given wins. A missing or empty name is an error, yet the option is still removed
// from the remaining arguments.
TEST(OutputOption, TakesTheNamedOutputOutOfTheArguments) {
    using Args = std::vector<std::string>;
    const struct {
        Args arguments;
        std::string output;
        Args remaining;
        bool error;
    } cases[] = {
        {{"morl", "/s"}, "", {"morl", "/s"}, false},
        {{"morl", "/s", "--output", "HDMI-A-1"}, "HDMI-A-1", {"morl", "/s"}, false},
        {{"morl", "-output", "DP-2", "/s"}, "DP-2", {"morl", "/s"}, false},
        {{"morl", "--output=eDP-1", "/s", "--output", "DP-3"}, "DP-3", {"morl", "/s"}, false},
        {{"morl", "/s", "--output"}, "", {"morl", "/s"}, true},
        {{"morl", "--output="}, "", {"morl"}, true},
        {{"--output", "x"}, "", {"--output", "x"}, false},  // the program's own path is no option
    };
    for (const auto& c : cases) {
        const OutputOption option = ReadOutputOption(c.arguments);
        EXPECT_EQ(option.output, c.output);
        EXPECT_EQ(option.remaining, c.remaining);
        // Only the presence of an error text is checked, not its wording.
        EXPECT_EQ(!option.error.empty(), c.error);
    }
}

}  // namespace
}  // namespace morl
