#include "sound_setting/sound_setting.h"

#include "forms/ini_file.h"

namespace morl {

bool SoundOn = false;

namespace {
constexpr const char* SettingsFile = "control.ini";
constexpr const char* Section = "morl";
constexpr const char* Key = "sound";

std::optional<bool> Override;
}  // namespace

void LoadSoundSetting() {
    if (Override) {
        SoundOn = *Override;
        return;
    }
    const TIniFile settings(SettingsFile);
    SoundOn = settings.ReadString(Section, Key, "on") == "on";
}

void SaveSoundSetting() {
    TIniFile settings(SettingsFile);
    settings.WriteString(Section, Key, SoundOn ? "on" : "off");
}

void SetSoundOverride(std::optional<bool> sound) { Override = sound; }

std::optional<bool> SoundOverride() { return Override; }

}  // namespace morl
