/*
 * Checks how the sound switch travels between the global SoundOn and the [morl] section of an ini
 * file. LoadSoundSetting and SaveSoundSetting run against real files: first a single settings
 * file, then a shared file paired with the user's own, and last a settings file with an override
 * in force. Since SoundOn outlives a load, tests tend to set it to the opposite value first, and
 * file contents are compared with their line endings.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <optional>

#include "system/ini_file.h"
#include "sound_setting/sound_setting.h"
#include "morl_cfg/settings_fixture.h"

namespace morl {
namespace {

using SoundSetting = testing::SettingsFixture;

TEST_F(SoundSetting, LoadIsTrueExactlyForTheValueOn) {
    // A missing file, section or key means on, while a key that is present means on only if its
    // value is exactly on. Section and key names ignore case; the value does not, so ON counts as
    // off.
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
        // Primed with the opposite, so a load that sets nothing fails the case.
        SoundOn = !c.sound_on;
        LoadSoundSetting();
        EXPECT_EQ(SoundOn, c.sound_on) << c.name;
    }
}

TEST_F(SoundSetting, SaveThenLoadGivesTheSavedValueAndLeavesTheRestByteForByte) {
    // The file uses CR LF, and the section added by the save must follow suit. [Sounds] and its
    // beep key are near misses that must stay as they are.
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
    // With no file to take line endings from, plain LF is written.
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
    // The choice in memory outlives the failed write.
    EXPECT_FALSE(SoundOn);
    EXPECT_EQ(ReadSettings(), "[morl]\nsound=on\n[keep]\nthis=1\n");
    // One entry in the directory means that no half-written helper file was left beside the old
    // one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(SettingsPath().parent_path()), {}), 1);
}

// Where the system's shared control.ini may be closed to the user (Windows), the setting goes to
// the user's own file and is read back from there.
class SoundSettingTwoFiles : public testing::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        files.shared = (root / "windows" / "control.ini").string();
        // user/Morl is left uncreated, so a test can tell from its existence whether a save went
        // to the user's own file.
        files.per_user = (root / "user" / "Morl" / "control.ini").string();
        std::filesystem::create_directories(root / "windows");
        std::filesystem::create_directories(root / "user");
    }
    void TearDown() override {
        // Closed directories are opened before the fixture cleans up, since entries in them could
        // not be deleted otherwise.
        for (const auto& dir : closed) Open(dir);
        SettingsFixture::TearDown();
    }
    static std::string Read(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    // Creates the parent directory too, so writing the user's own file also makes user/Morl.
    static void Write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // Closes a directory to new files: immutable as root (whom permissions do not stop).
    bool Close(const std::filesystem::path& dir) {
        // chattr fails on file systems without that attribute; the false result then lets the test
        // skip itself.
        const bool done = geteuid() == 0 ? std::system(("chattr +i '" + dir.string() + "' 2>/dev/null").c_str()) == 0
                                         : ::chmod(dir.c_str(), 0555) == 0;
        // Recorded only on success, so TearDown reopens just what was closed.
        if (done) closed.push_back(dir);
        return done;
    }
    // May run twice on one directory: once in a test and again in TearDown, because the list keeps
    // its entry.
    static void Open(const std::filesystem::path& dir) {
        if (geteuid() == 0) {
            // Best effort: a folder that stays immutable only leaves a scratch folder behind.
            [[maybe_unused]] const int status = std::system(("chattr -i '" + dir.string() + "' 2>/dev/null").c_str());
        } else {
            ::chmod(dir.c_str(), 0755);
        }
    }
    // Flips SoundOn first, so a load that does nothing returns the opposite of the value held
    // before.
    bool Loaded() {
        SoundOn = !SoundOn;
        LoadSoundSetting(files);
        return SoundOn;
    }

    SoundSettingFiles files;
    std::vector<std::filesystem::path> closed;
};

TEST_F(SoundSettingTwoFiles, TheUsersOwnFileIsReadWhenItHoldsTheKey) {
    // The key decides, not the file: an own file without it defers to the shared one, while an own
    // key with an empty value counts as present and means off.
    const struct {
        const char* name;
        const char* shared;
        const char* per_user;  // nullptr: no such file
        bool sound_on;
    } cases[] = {
        {"no own file", "[morl]\nsound=off\n", nullptr, false},
        {"own file with the key", "[morl]\nsound=off\n", "[morl]\nsound=on\n", true},
        {"own file says off", "[morl]\nsound=on\n", "[MORL]\nSound=off\n", false},
        {"own file without the key", "[morl]\nsound=off\n", "[morl]\nmusic=on\n", false},
        {"own key empty", "[morl]\nsound=on\n", "[morl]\nsound=\n", false},
    };
    for (const auto& c : cases) {
        // Removes the previous case's file, so nullptr really means that there is none.
        std::filesystem::remove(*files.per_user);
        Write(files.shared, c.shared);
        if (c.per_user) Write(*files.per_user, c.per_user);
        EXPECT_EQ(Loaded(), c.sound_on) << c.name;
    }
}

TEST_F(SoundSettingTwoFiles, AWritableSharedFileTakesTheSaveAndNoOwnFileIsMade) {
    Write(files.shared, "[other]\nx=1\n");
    SoundOn = false;
    SaveSoundSetting(files);
    EXPECT_EQ(Read(files.shared), "[other]\nx=1\n[morl]\nsound=off\n");
    EXPECT_FALSE(std::filesystem::exists(root / "user" / "Morl"));
    EXPECT_FALSE(Loaded());
}

TEST_F(SoundSettingTwoFiles, AClosedSharedFileSendsTheSaveToTheUsersOwnWhichTheNextLoadReads) {
    Write(files.shared, "[morl]\nsound=on\n");
    if (!Close(root / "windows")) GTEST_SKIP() << "this system cannot close a directory";
    SoundOn = false;
    SaveSoundSetting(files);  // no error
    // The shared file still says on, so the load below can get off only from the user's own file.
    EXPECT_EQ(Read(files.shared), "[morl]\nsound=on\n");
    EXPECT_EQ(Read(*files.per_user), "[morl]\nsound=off\n");
    EXPECT_FALSE(Loaded());

    // From now on the own file exists and takes every save, whatever the shared one allows.
    Open(root / "windows");
    SoundOn = true;
    SaveSoundSetting(files);
    EXPECT_EQ(Read(*files.per_user), "[morl]\nsound=on\n");
    EXPECT_EQ(Read(files.shared), "[morl]\nsound=on\n");
    EXPECT_TRUE(Loaded());
}

TEST_F(SoundSettingTwoFiles, WhenBothPlacesAreClosedTheSaveFailsWithTheSharedFilesName) {
    Write(files.shared, "[morl]\nsound=on\n");
    // If the second Close fails, the first directory is already on the list and TearDown reopens
    // it.
    if (!Close(root / "windows") || !Close(root / "user")) GTEST_SKIP() << "this system cannot close a directory";
    SoundOn = false;
    try {
        SaveSoundSetting(files);
        ADD_FAILURE() << "the write did not fail";
    } catch (const EIniFileException& error) {
        EXPECT_STREQ(error.what(), "Unable to write to control.ini");
    }
    EXPECT_EQ(Read(files.shared), "[morl]\nsound=on\n");
    EXPECT_FALSE(std::filesystem::exists(root / "user" / "Morl"));
}

}  // namespace
}  // namespace morl

namespace morl {
namespace {

// The override stands for --sound/--no-sound or an instance that must stay quiet this run.
class SoundOverrideTest : public testing::SettingsFixture {
protected:
    void TearDown() override {
        // The override would carry over into the next test, so it is cleared here; nullopt means
        // no override.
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
    // The override says off and the choice says on: the file must get on, which shows that a save
    // takes SoundOn and ignores the override.
    SoundOn = true;
    SaveSoundSetting();
    EXPECT_EQ(ReadSettings(), "[morl]\nsound=on\n");
    EXPECT_EQ(SoundOverride(), std::optional<bool>(false));
}

}  // namespace
}  // namespace morl
