/*
 * Checks that ReadSoundFlags splits an argument list into a sound choice, empty when no flag was
 * given, and the remaining arguments in their old order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sound_setting/sound_flags.h"

namespace morl {
namespace {

TEST(SoundFlags, TakesTheSoundFlagsOutAndTheLastOneCounts) {
    using Args = std::vector<std::string>;
    // Flags match whole and in lower case, so --sound=off passes through as an ordinary argument.
    // With --sound /p 1234 --no-sound the later flag wins and /p 1234 remains.
    const struct {
        Args arguments;
        std::optional<bool> sound;
        Args remaining;
    } cases[] = {
        {{}, std::nullopt, {}},
        {{"/s"}, std::nullopt, {"/s"}},
        {{"/s", "--sound"}, true, {"/s"}},
        {{"--no-sound", "-root"}, false, {"-root"}},
        {{"--sound", "/p", "1234", "--no-sound"}, false, {"/p", "1234"}},
        {{"--no-sound", "--sound"}, true, {}},
        {{"--Sound", "--sound=off", "-sound"}, std::nullopt, {"--Sound", "--sound=off", "-sound"}},
    };
    for (const auto& c : cases) {
        const SoundFlags flags = ReadSoundFlags(c.arguments);
        EXPECT_EQ(flags.sound, c.sound) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(flags.remaining, c.remaining) << ::testing::PrintToString(c.arguments);
    }
}

}  // namespace
}  // namespace morl
