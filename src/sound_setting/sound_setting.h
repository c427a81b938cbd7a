#pragma once

namespace morl {

// The sound setting, program-wide: whether the music plays while the saver runs. False until
// the setting is first loaded.
extern bool SoundOn;

// Sets SoundOn from key "sound" of section "morl" in control.ini: true exactly when the value
// is "on" (which is also the default for a missing file, section or key).
void LoadSoundSetting();

// Writes SoundOn to control.ini as "on" or "off". Raises "Unable to write to control.ini"
// when the file cannot be written; SoundOn and the file then keep their state.
void SaveSoundSetting();

}  // namespace morl
