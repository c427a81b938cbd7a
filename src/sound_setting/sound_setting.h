#pragma once
#include <optional>

namespace morl {

// The sound setting, program-wide: whether the music plays while the saver runs. False until
// the setting is first loaded.
extern bool SoundOn;

// Sets SoundOn from key "sound" of section "morl" in control.ini: true exactly when the value
// is "on" (which is also the default for a missing file, section or key). While an override
// is set, SoundOn takes the override instead and the file is not read.
void LoadSoundSetting();

// Writes SoundOn to control.ini as "on" or "off". Raises "Unable to write to control.ini"
// when the file cannot be written; SoundOn and the file then keep their state.
void SaveSoundSetting();

// Sound on or off for this run only, whatever the file says (the command line's --sound or
// --no-sound, or another instance already playing); std::nullopt follows the file again.
// SaveSoundSetting is not affected: the dialog still stores what the user chose.
void SetSoundOverride(std::optional<bool> sound);
std::optional<bool> SoundOverride();

}  // namespace morl
