/*
 * Runs the program block without a desktop and checks what each mode creates, in which role, and
 * what a reset leaves behind. FakeSystem answers the block's questions about the system and
 * records what it was asked to do. The windows, bitmaps and sound flags are program-wide objects,
 * so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/offscreen/offscreen_platform.h"
#include "morl/program.h"
#include "morl_cfg/configscreen.h"
#include "morl_main/form1.h"
#include "morl_cfg/settings_fixture.h"
#include "plasma/plasma_engine.h"
#include "rtl/random.h"
#include "sound_setting/sound_setting.h"

namespace morl {
namespace {

// The system under the program block, headless: a single-instance marker that a test can say
// is taken, the offscreen window system, and a preview mode that only records its argument.
class FakeSystem : public ProgramSystem {
public:
    bool another_instance = false;
    int marker_closes = 0;
    // Set as soon as the window system is asked for, so a test can prove that a mode ended before
    // it needed one.
    bool windows_brought_up = false;
    // Empty until preview mode is entered, which tells "not called" from "called with an empty
    // argument".
    std::optional<std::string> preview_argument;
    OffscreenPlatform platform{640, 480};

    bool AnotherInstanceRuns() override { return another_instance; }
    void CloseInstanceMarker() override { ++marker_closes; }
    Platform& WindowSystem() override {
        windows_brought_up = true;
        return platform;
    }
    int RunPreviewMode(const std::string& argument2) override {
        preview_argument = argument2;
        return 0;
    }
};

class Program : public testing::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // Comes after the base fixture's setup; TearDown goes the other way round, so both resets
        // run while that fixture is in place.
        ResetProgramState();
    }
    void TearDown() override {
        ResetProgramState();
        SettingsFixture::TearDown();
    }
    FakeSystem system;
};

TEST_F(Program, ASecondInstanceEndsAtOnceInEveryMode) {
    system.another_instance = true;
    for (const char* mode : {"/s", "/c", "/p", ""}) {
        EXPECT_EQ(ProgramBlock({"morl", mode, "123"}, system), 0) << mode;
    }
    // One close for each of the four modes: a second instance gives its marker back before it
    // ends.
    EXPECT_EQ(system.marker_closes, 4);
    EXPECT_FALSE(system.windows_brought_up);
    EXPECT_FALSE(system.preview_argument);
    EXPECT_EQ(Form1, nullptr);
}

TEST_F(Program, PreviewModeGetsArgument2InUpperCaseAndCreatesNoWindow) {
    EXPECT_EQ(ProgramBlock({"morl", "/p", "0xab"}, system), 0);
    // The whole argument is converted, the prefix included: "0xab" arrives as "0XAB".
    EXPECT_EQ(system.preview_argument, "0XAB");
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(configscreen, nullptr);
}

TEST_F(Program, SaverModeRunsTheSaverWindowAsMainWindowUntilInputClosesIt) {
    // A key already waiting ends the run as soon as the loop starts.
    TMsg key;
    key.message = wm::KeyDown;
    system.platform.Post(key);
    EXPECT_EQ(ProgramBlock({"morl", "/s"}, system), 0);
    EXPECT_EQ(system.marker_closes, 0);  // held until the process ends
}

TEST_F(Program, EachModeCreatesBothWindowsInItsOwnOrderAndConnectsTheTestCommand) {
    for (bool saver : {true, false}) {
        ResetProgramState();
        // A new platform and application for each mode, so that the main window of the first pass
        // cannot carry over into the second.
        OffscreenPlatform platform(640, 480);
        TApplication application(platform);
        if (saver) {
            StartSaverMode(application);
        } else {
            StartConfigurationMode(application);
        }
        ASSERT_NE(Form1, nullptr);
        ASSERT_NE(configscreen, nullptr);
        // The two pointers have different types; the cast gives the conditional expression a
        // common one.
        EXPECT_EQ(application.MainForm(), saver ? static_cast<TForm*>(Form1) : configscreen);
        EXPECT_EQ(application.Title, saver ? "Lorvane" : "Morl");
        EXPECT_FALSE(Form1->Visible());
        EXPECT_FALSE(configscreen->Visible());
        EXPECT_EQ(configscreen->SaverWindow, Form1);
        EXPECT_NE(Form1->PlasmaBitmap, nullptr);  // Form1's creation handler has run
    }
}

TEST_F(Program, ResetReturnsEveryProgramWideObjectToItsStartState) {
    {
        // The inner block destroys the application and platform before the reset, so the reset has
        // to work without them.
        OffscreenPlatform platform(640, 480);
        TApplication application(platform);
        StartConfigurationMode(application);
        configscreen->Show();
        Form1->PlasmaBitmap->SetSize(4, 4);
        SoundOn = true;
        SetSoundOverride(true);
    }
    ResetProgramState();
    EXPECT_EQ(RandomState.RandSeed, 0u);
    EXPECT_EQ(Plasma.Level, 0);
    EXPECT_EQ(Plasma.PhaseA, 0);
    EXPECT_EQ(Plasma.Palette[100].red, 0);
    EXPECT_FALSE(SoundOn);
    EXPECT_FALSE(SoundOverride());
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(configscreen, nullptr);
    EXPECT_EQ(ConfigBitmap, nullptr);
}

}  // namespace
}  // namespace morl
