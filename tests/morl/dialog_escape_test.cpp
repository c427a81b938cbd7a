/*
 * Runs the configuration dialog on an offscreen platform and checks what Escape does to it. Input
 * is posted to the platform's queue and handled by ProcessMessages before each helper returns, so
 * a test can check the result straight away. Escape must reach the window it was sent to: the
 * dialog closes without saving, while the saver started by Test closes alone.
 */
#include "morl/dialog_escape.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "forms/offscreen/offscreen_platform.h"
#include "morl/program.h"
#include "morl_cfg/configscreen.h"
#include "morl_cfg/settings_fixture.h"
#include "morl_main/form1.h"

namespace morl {
namespace {

constexpr std::uintptr_t VkEscape = 0x1B;

// Configuration mode, headless, with Escape given to the dialog as the Linux program does.
class DialogEscape : public testing::SettingsFixture {
protected:
    // The settings file is written before configuration mode starts, and the program state is
    // reset first so nothing carries over from an earlier test.
    void SetUp() override {
        SettingsFixture::SetUp();
        std::ofstream("morl.txt") << "readme\n";
        WriteSettings("[morl]\nsound=on\n");
        ResetProgramState();
        platform = std::make_unique<OffscreenPlatform>(1024, 768);
        application = std::make_unique<TApplication>(*platform);
        StartConfigurationMode(*application);
        LetEscapeCancelTheDialog(*application);
        configscreen->Show();
        application->ProcessMessages();
    }
    void TearDown() override {
        // The application was built on a reference to the platform, so it has to go first.
        application.reset();
        platform.reset();
        ResetProgramState();
        SettingsFixture::TearDown();
    }
    void Key(WindowHandle window, std::uintptr_t key) {
        TMsg msg;
        msg.hwnd = window;
        msg.message = wm::KeyDown;
        msg.wParam = key;
        platform->Post(msg);
        application->ProcessMessages();
    }
    void Click(std::int32_t x, std::int32_t y) {
        platform->PostMouse(configscreen->Handle(), wm::LButtonDown, x, y);
        platform->PostMouse(configscreen->Handle(), wm::LButtonUp, x, y);
        application->ProcessMessages();
    }

    std::unique_ptr<OffscreenPlatform> platform;
    std::unique_ptr<TApplication> application;
};

TEST_F(DialogEscape, EscapeClosesWithoutSavingAndOtherKeysDoNot) {
    // The unsaved change gives the last check its force: had Escape saved, the file would read
    // sound=off.
    Click(150, 170);  // Sound: on to off, not saved yet
    Key(configscreen->Handle(), 'A');
    Key(configscreen->Handle(), 0x0D);  // Return
    EXPECT_FALSE(application->Terminated());
    Key(configscreen->Handle(), VkEscape);
    EXPECT_TRUE(application->Terminated());
    EXPECT_EQ(ReadSettings(), "[morl]\nsound=on\n");
}

TEST_F(DialogEscape, EscapeOverTheSaverEndsOnlyTheSaverAndThenTheDialogAgain) {
    // The second round shows that the dialog still takes clicks and can start the saver again
    // after Escape closed it.
    for (int round = 0; round < 2; ++round) {
        Click(80, 210);  // Test
        ASSERT_TRUE(Form1->Visible()) << round;
        Key(Form1->Handle(), VkEscape);
        EXPECT_FALSE(Form1->Visible()) << round;
        EXPECT_FALSE(application->Terminated()) << round;
        EXPECT_TRUE(configscreen->Visible()) << round;
    }
    Key(configscreen->Handle(), VkEscape);
    EXPECT_TRUE(application->Terminated());
}

}  // namespace
}  // namespace morl
