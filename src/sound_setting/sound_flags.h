#pragma once
#include <optional>
#include <string>
#include <vector>

namespace morl {

struct SoundFlags {
    std::optional<bool> sound;           // --sound: true, --no-sound: false, neither: nullopt
    std::vector<std::string> remaining;  // the other arguments, in their order
};

// Takes --sound and --no-sound out of the program's arguments; when both appear the last one
// counts, as a later option overrides an earlier one on a command line.
SoundFlags ReadSoundFlags(const std::vector<std::string>& arguments);

}  // namespace morl
