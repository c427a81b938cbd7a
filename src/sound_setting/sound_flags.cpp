/*
 * Sorts the arguments in one pass: an exact match overwrites the flag, so "--sound --no-sound"
 * ends as false; "--sound=1" stays in remaining.
 */
#include "sound_setting/sound_flags.h"

namespace morl {

SoundFlags ReadSoundFlags(const std::vector<std::string>& arguments) {
    SoundFlags flags;
    for (const std::string& argument : arguments) {
        if (argument == "--sound") flags.sound = true;
        else if (argument == "--no-sound") flags.sound = false;
        else flags.remaining.push_back(argument);
    }
    return flags;
}

}  // namespace morl
