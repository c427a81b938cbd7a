#include <gtest/gtest.h>

#include <optional>

#include "forms/ini_file.h"
#include "sound_setting/sound_setting.h"
#include "morl_cfg/settings_fixture.h"

namespace morl {
namespace {

using SoundSetting = testing::SettingsFixture;

TEST_F(SoundSetting, LoadIsTrueExactlyForTheValueOn) {
    const struct {
        const char* name;
        const char* file;  // nullptr: no file at all
        bool sound_on;
    } cases[] = {
        {"missing file", nullptr, true},
        {"missing section", "[other]\nsound=off\n", true},
        {"missing key", "[morl]\nmusic=off\n", true},
        {"on", "[morl]\nsound=on\n", true},
        {"off", "[morl]\nsound=off\n", false},
        {"ON", "[morl]\nsound=ON\n", false},
        {"On", "[morl]\nsound=On\n", false},
        {"yes", "[morl]\nsound=yes\n", false},
        {"1", "[morl]\nsound=1\n", false},
        {"empty value", "[morl]\nsound=\n", false},
        {"names in other case", "[MORL]\r\nSound=on\r\n", true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(SettingsPath());
        if (c.file) WriteSettings(c.file);
        SoundOn = !c.sound_on;
        LoadSoundSetting();
        EXPECT_EQ(SoundOn, c.sound_on) << c.name;
    }
}

TEST_F(SoundSetting, SaveThenLoadGivesTheSavedValueAndLeavesTheRestByteForByte) {
    const std::string others = "; desktop settings\r\n[Desktop]\r\nWallpaper=none\r\n\r\n[Sounds]\r\nbeep = yes\r\n";
    WriteSettings(others);
    SoundOn = false;
    SaveSoundSetting();
    EXPECT_EQ(ReadSettings(), others + "[morl]\r\nsound=off\r\n");  // the section is created
    SoundOn = true;
    LoadSoundSetting();
    EXPECT_FALSE(SoundOn);

    SoundOn = true;
    SaveSoundSetting();
    EXPECT_EQ(ReadSettings(), others + "[morl]\r\nsound=on\r\n");
    LoadSoundSetting();
    EXPECT_TRUE(SoundOn);

    // Toggling without saving leaves the file as it is; the next load brings the stored value back.
    SoundOn = false;
    EXPECT_EQ(ReadSettings(), others + "[morl]\r\nsound=on\r\n");
    LoadSoundSetting();
    EXPECT_TRUE(SoundOn);
}

TEST_F(SoundSetting, SavingCreatesTheFileAndItsDirectory) {
    SoundOn = true;
    SaveSoundSetting();
    EXPECT_EQ(ReadSettings(), "[morl]\nsound=on\n");
}

TEST_F(SoundSetting, AFailedWriteRaisesAndKeepsTheOldFileWhole) {
    WriteSettings("[morl]\nsound=on\n[keep]\nthis=1\n");
    if (!MakeUnwritable()) GTEST_SKIP() << "this system cannot make a directory unwritable";
    SoundOn = false;
    try {
        SaveSoundSetting();
        ADD_FAILURE() << "the write did not fail";
    } catch (const EIniFileException& error) {
        EXPECT_STREQ(error.what(), "Unable to write to control.ini");
    }
    EXPECT_FALSE(SoundOn);
    EXPECT_EQ(ReadSettings(), "[morl]\nsound=on\n[keep]\nthis=1\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(SettingsPath().parent_path()), {}), 1);
}

}  // namespace
}  // namespace morl

namespace morl {
namespace {

// The override stands for --sound/--no-sound or an instance that must stay quiet this run.
class SoundOverrideTest : public testing::SettingsFixture {
protected:
    void TearDown() override {
        SetSoundOverride(std::nullopt);
        SettingsFixture::TearDown();
    }
};

TEST_F(SoundOverrideTest, LoadGivesTheOverrideAndSaveStillWritesTheUsersChoice) {
    const struct {
        const char* file;
        std::optional<bool> override_value;
        bool loaded;
    } cases[] = {
        {"[morl]\nsound=on\n", false, false},
        {"[morl]\nsound=off\n", true, true},
        {"[morl]\nsound=off\n", std::nullopt, false},
        {"[morl]\nsound=on\n", std::nullopt, true},
    };
    for (const auto& c : cases) {
        WriteSettings(c.file);
        SetSoundOverride(c.override_value);
        SoundOn = !c.loaded;
        LoadSoundSetting();
        EXPECT_EQ(SoundOn, c.loaded) << c.file;
        EXPECT_EQ(ReadSettings(), c.file);  // loading never writes
    }

    // The dialog's choice is stored as it is, override or not, and the override stays.
    WriteSettings("[morl]\nsound=off\n");
    SetSoundOverride(false);
    SoundOn = true;
    SaveSoundSetting();
    EXPECT_EQ(ReadSettings(), "[morl]\nsound=on\n");
    EXPECT_EQ(SoundOverride(), std::optional<bool>(false));
}

}  // namespace
}  // namespace morl
