#pragma once
#include <optional>
#include <string>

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

// Where the setting lives: the shared control.ini (a bare name, in the system's place for
// profile files) and, where the system has one, a control.ini of the user's own. On Windows
// the shared one sits in the Windows folder, which a standard user may not write.
struct SoundSettingFiles {
    std::string shared;
    std::optional<std::string> per_user;
};
SoundSettingFiles DefaultSoundSettingFiles();

// The user's own file wins when it holds the key; otherwise the shared file is read.
void LoadSoundSetting(const SoundSettingFiles& files);
// Writes to the user's own file when it exists; otherwise to the shared file and, when that
// fails, to the user's own (creating its folder). Raises only when the last attempt fails.
void SaveSoundSetting(const SoundSettingFiles& files);

// Sound on or off for this run only, whatever the file says (the command line's --sound or
// --no-sound, or another instance already playing); std::nullopt follows the file again.
// SaveSoundSetting is not affected: the dialog still stores what the user chose.
void SetSoundOverride(std::optional<bool> sound);
std::optional<bool> SoundOverride();

}  // namespace morl
