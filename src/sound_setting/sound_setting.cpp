/*
 * Moves the SoundOn flag between memory and up to two profile files. Loading asks the override
 * first, then the user's own file, then the shared one; saving picks the file that the next load
 * will read the value from. The forms without arguments run the same steps on the default pair of
 * files. SoundOn and Override are plain globals with no locking.
 */
#include "sound_setting/sound_setting.h"

#include <filesystem>
#include <system_error>

#include "system/ini_file.h"
#include "system/user_profile.h"

namespace morl {

bool SoundOn = false;

namespace {
constexpr const char* SettingsFile = "control.ini";
constexpr const char* ProgramFolder = "Morl";
constexpr const char* Section = "morl";
constexpr const char* Key = "sound";
constexpr const char* Default = "on";

std::optional<bool> Override;

void WriteSound(const std::string& file_name) {
    TIniFile settings(file_name);
    settings.WriteString(Section, Key, SoundOn ? "on" : "off");
}
}  // namespace

SoundSettingFiles DefaultSoundSettingFiles() {
    return SoundSettingFiles{SettingsFile, UserProfileFile(ProgramFolder, SettingsFile)};
}

void LoadSoundSetting() { LoadSoundSetting(DefaultSoundSettingFiles()); }

void SaveSoundSetting() { SaveSoundSetting(DefaultSoundSettingFiles()); }

void LoadSoundSetting(const SoundSettingFiles& files) {
    if (Override) {
        SoundOn = *Override;
        return;
    }
    if (files.per_user) {
        const TIniFile own(*files.per_user);
        // An own file without the key does not count as "on"; the shared file decides then.
        if (own.ValueExists(Section, Key)) {
            SoundOn = own.ReadString(Section, Key, Default) == "on";
            return;
        }
    }
    const TIniFile settings(files.shared);
    SoundOn = settings.ReadString(Section, Key, Default) == "on";
}

void SaveSoundSetting(const SoundSettingFiles& files) {
    namespace fs = std::filesystem;
    std::error_code error;
    // An existing own file must take the write, since its key would hide a value stored in the
    // shared one. With the error code, a failed check counts as no file instead of throwing.
    if (files.per_user && fs::exists(fs::path(*files.per_user), error)) {
        try {
            WriteSound(*files.per_user);
        } catch (const EIniFileException&) {
            // Names the bare file, where the caught exception would show the per-user path.
            throw EIniFileException(std::string("Unable to write to ") + SettingsFile);
        }
        return;
    }
    try {
        WriteSound(files.shared);
        return;
    } catch (const EIniFileException&) {
        // With no second file to try, the shared file's own error goes to the caller.
        if (!files.per_user) throw;
    }
    // The shared file is closed to this user: the setting goes to the user's own file, which
    // every later load reads first.
    fs::create_directories(fs::path(*files.per_user).parent_path(), error);
    // A folder that could not be created is not reported above; it shows up here as a failed
    // write.
    try {
        WriteSound(*files.per_user);
    } catch (const EIniFileException&) {
        throw EIniFileException(std::string("Unable to write to ") + SettingsFile);
    }
}

void SetSoundOverride(std::optional<bool> sound) { Override = sound; }

std::optional<bool> SoundOverride() { return Override; }

}  // namespace morl
