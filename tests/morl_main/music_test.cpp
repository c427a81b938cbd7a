/*
 * Drives the saver's music against a scripted media device and compares the commands it logged
 * with those expected. Start() writes the sound setting and creates the program, Show() writes,
 * opens and deletes the music file, and ticks and notifications then start or restart the piece.
 * TakeLog() empties the log as it reads it, so each expectation covers only what happened since
 * the call before. Other tests make the folder, the write or the open fail and check whether the
 * run goes silent or reports an error.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/application.h"
#include "forms/offscreen/offscreen_platform.h"
#include "morl_cfg/settings_fixture.h"
#include "morl/program.h"
#include "morl_cfg/configscreen.h"
#include "morl_main/form1.h"
#include "plasma/plasma_engine.h"
#include "rtl/random.h"

namespace morl {
namespace {

namespace fs = std::filesystem;

// The saver window with its scripted media device, a private temporary directory and a
// private control.ini.
class Music : public testing::SettingsFixture {
protected:
    // The base class goes first, as root comes from it. The variable must point at temp before the
    // window is shown, because the show puts the music file there.
    void SetUp() override {
        SettingsFixture::SetUp();
        temp = root / "temp";
        fs::create_directories(temp);
        fs::permissions(temp, fs::perms::owner_all, fs::perm_options::replace);  // private, as the music needs
        temp_env.emplace("XDG_RUNTIME_DIR", temp.string());
    }
    // The application goes before the platform it was built on, and the program-wide objects are
    // reset after both.
    void TearDown() override {
        application.reset();
        platform.reset();
        ResetProgramState();
        temp_env.reset();
        SettingsFixture::TearDown();
    }
    // Saver mode (Form1 the main window) or configuration mode (the dialog first).
    void Start(const char* sound, bool configuration_mode = false) {
        // The settings have to be on disk before the program starts, and the platform has to exist
        // before the application that is built on it.
        WriteSettings(std::string("[morl]\nsound=") + sound + "\n");
        std::ofstream("morl.txt") << "readme\n";  // the dialog shows it
        ResetProgramState();
        platform = std::make_unique<OffscreenPlatform>(640, 480);
        application = std::make_unique<TApplication>(*platform);
        if (configuration_mode) {
            StartConfigurationMode(*application);
        } else {
            StartSaverMode(*application);
        }
        dialog = configscreen;
    }
    void Show() {
        Form1->Show();
        application->ProcessMessages();
    }
    // 25 ms is the interval of Timer1, so one call amounts to one timer tick.
    void Tick() {
        platform->AdvanceClock(25);
        application->ProcessMessages();
    }
    // Posts the message alone and leaves the mode of the scripted device as it was. The tests call
    // it after the first play.
    void Notify(std::uint32_t code) {
        TMsg msg;
        msg.hwnd = platform->mci.notify_window;
        msg.message = mci::NotifyMessage;
        msg.wParam = code;
        platform->Post(msg);
        application->ProcessMessages();
    }
    std::vector<std::string> TakeLog() {
        std::vector<std::string> log(platform->mci.log.begin(), platform->mci.log.end());
        platform->mci.log.clear();
        return log;
    }
    std::string MusicFile() const { return (temp / "tmp.mid").string(); }

    fs::path temp;
    std::optional<testing::ScopedEnv> temp_env;
    std::unique_ptr<OffscreenPlatform> platform;
    std::unique_ptr<TApplication> application;
    TForm* dialog = nullptr;
};

TEST_F(Music, SoundOffNeverTouchesThePlayerButStillWritesTestsAndDeletesTheFile) {
    Start("off");
    // Without a left-over file the check below would pass even if the show never deleted anything.
    std::ofstream(MusicFile()) << "left over";
    Show();
    Tick();
    Tick();
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_FALSE(fs::exists(MusicFile()));
    EXPECT_TRUE(Form1->Timer1->Enabled());
}

TEST_F(Music, SoundOnOpensTheFileDeletesItAndPlaysAtTheFirstTick) {
    Start("on");
    Show();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"open " + MusicFile()});
    EXPECT_FALSE(fs::exists(MusicFile()));
    // The show opens the piece but does not play it. The tick asks for the mode, finds the player
    // not playing and starts it; later ticks go on asking and leave a playing device alone.
    Tick();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"status mode", "play notify"}));
    Tick();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"status mode"});  // playing: nothing more
}

TEST_F(Music, APieceThatEndsStartsAgainFromTheBeginningAtOnce) {
    Start("on");
    Show();
    Tick();
    TakeLog();
    // No Tick() follows: the restart comes from the end notification, so no "status mode" stands
    // before the commands.
    platform->FinishPiece();
    application->ProcessMessages();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"seek start", "play notify"}));
}

TEST_F(Music, SupersededAbortedAndFailedNotificationsRestartNothing) {
    Start("on");
    Show();
    Tick();
    for (std::uint32_t code : {mci::NotifySuperseded, mci::NotifyAborted, mci::NotifyFailure}) {
        TakeLog();
        Notify(code);
        EXPECT_TRUE(TakeLog().empty()) << code;
    }
    // Here the piece has not really run to its end, so the play comes without the "seek start"
    // that follows FinishPiece().
    Notify(mci::NotifySuccessful);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"play notify"});
}

TEST_F(Music, ATickRestartsAStoppedPlayerOnlyWhenTheModeQuerySucceeded) {
    Start("on");
    Show();
    Tick();
    platform->mci.mode = mci::ModeStop;
    // The device has stopped, but a failed query says nothing reliable about the mode, so the tick
    // must not act on it. With the result back at 0 the same mode leads to a restart.
    platform->mci.status_result = 346;  // the query fails
    TakeLog();
    Tick();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"status mode"});
    platform->mci.status_result = 0;
    Tick();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"status mode", "play notify"}));
}

TEST_F(Music, WhileTheDisplayIsOffTicksStillRestartAStoppedPlayer) {
    Start("on");
    Show();
    Tick();
    // Only the drawing pauses while the display is off; the tick still looks after the player.
    platform->SetDisplayOff(true);
    platform->mci.mode = mci::ModeStop;
    TakeLog();
    Tick();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"status mode", "play notify"}));
}

TEST_F(Music, HidingStopsTheMusicAndTheStopRestartsNothing) {
    // In configuration mode the dialog is the main window, so closing Form1 hides it instead of
    // ending the program, and a second show is possible.
    Start("on", /*configuration_mode=*/true);
    dialog->Show();
    Show();
    Tick();
    TakeLog();
    Form1->Close();  // a secondary window hides
    application->ProcessMessages();
    // A lone "stop" means that the notification it causes led to no new play. The cursor counter
    // went to -1 at the show and is back at 0.
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"stop"});
    EXPECT_EQ(platform->CursorCounter(), 0);
    EXPECT_FALSE(Form1->Timer1->Enabled());

    Show();  // a second test writes, opens and deletes afresh
    // Hiding stops the player but leaves it open, so the next show closes it before opening the
    // new file.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"close", "open " + MusicFile()}));
    EXPECT_FALSE(fs::exists(MusicFile()));
    Tick();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"status mode", "play notify"}));
}

TEST_F(Music, ALongRunKeepsOnlyTheLatestCommandsOfTheScriptedDevice) {
    Start("on");
    Show();
    // Each tick logs at least its "status mode", so this many ticks produce more commands than the
    // log may hold. The oldest must give way and the newest stay last.
    for (std::size_t tick = 0; tick < MciScript::LogLimit + 200; ++tick) Tick();
    EXPECT_EQ(platform->mci.log.size(), MciScript::LogLimit);
    EXPECT_EQ(platform->mci.log.back(), "status mode");
}

TEST_F(Music, WithoutAPrivateFolderTheRunIsSilentAndTouchesNothingInTheCurrentFolder) {
    Start("on");
    // Neither the runtime folder, nor a private one in the temporary folder, nor the cache
    // folder can be had.
    std::ofstream(root / "a-file") << "not a folder";
    // emplace() first destroys the ScopedEnv from SetUp(), which restores the original value, and
    // the new one then saves that, so TearDown() still puts the right value back.
    temp_env.emplace("XDG_RUNTIME_DIR", (root / "no-such-folder").string());
    // A folder cannot be created below a regular file, whatever rights the process has, so these
    // two places fail for root too.
    const testing::ScopedEnv no_tmpdir("TMPDIR", (root / "a-file").string());
    const testing::ScopedEnv no_cache("XDG_CACHE_HOME", (root / "a-file" / "cache").string());
    // A file of the user's where the program was started, named as the music file is.
    const fs::path users_own = fs::current_path() / "tmp.mid";
    std::ofstream(users_own) << "the user's own";
    Show();
    Tick();
    // Hiding and showing again checks that neither step turns the sound back on or touches the
    // tmp.mid in the current folder.
    Form1->Hide();
    Show();
    EXPECT_FALSE(SoundOn);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_TRUE(platform->error_boxes.empty());
    EXPECT_TRUE(Form1->Timer1->Enabled());
    // The silence holds for this run only: SoundOn changes in memory while the stored setting
    // stays on.
    EXPECT_EQ(ReadSettings(), "[morl]\nsound=on\n");
    std::ifstream kept(users_own);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the user's own");
}

TEST_F(Music, AFileSizeLimitThatCutsThePieceShortSilencesTheRunAndTakesThePartAway) {
    Start("on");
    // As under "ulimit -f": a write past the limit fails (the program ignores SIGXFSZ).
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // Only the soft limit is lowered, since an unprivileged process could not raise the hard limit
    // again. 4096 bytes let the file be created and partly written before a write fails.
    rlimit limit = old_limit;
    limit.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    Show();
    // Limit and handler go back before the checks, so that nothing the test writes later is cut
    // short.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    Tick();
    EXPECT_FALSE(SoundOn);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_TRUE(platform->error_boxes.empty());
    EXPECT_TRUE(Form1->Timer1->Enabled());
    EXPECT_FALSE(fs::exists(MusicFile()));
    EXPECT_EQ(ReadSettings(), "[morl]\nsound=on\n");
}

TEST_F(Music, ALinkPlantedInPlaceOfTheFileIsNeverFollowed) {
    Start("on");
    std::ofstream(root / "precious") << "keep me";
    // The link stands exactly where the show creates its file. Following it would overwrite "keep
    // me"; refusing it makes the creation fail, and the run goes silent.
    fs::create_symlink(root / "precious", MusicFile());
    Show();
    Tick();
    EXPECT_FALSE(SoundOn);  // as for any file that cannot be created
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_TRUE(platform->error_boxes.empty());
    std::ifstream target(root / "precious");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}), "keep me");
    EXPECT_FALSE(fs::exists(fs::symlink_status(MusicFile())));  // the show's delete takes the link away
}

TEST_F(Music, AnOpenThatFailsIsReportedAndAbandonsTheRestOfTheShow) {
    Start("on");
    platform->mci.open_result = 275;
    Show();
    // A file that cannot be written silences the run without a word, but a failed open puts up an
    // error box. The state left behind shows the order of the show: the window is already visible,
    // while deleting the file, hiding the cursor, setting the message filter and starting the
    // timer come after the open and are not reached.
    ASSERT_EQ(platform->error_boxes.size(), 1u);
    EXPECT_EQ(platform->error_boxes[0].text, "MCI error 275.");
    EXPECT_TRUE(fs::exists(MusicFile()));  // the delete was skipped
    EXPECT_TRUE(Form1->Visible());
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_EQ(platform->CursorCounter(), 0);
    EXPECT_FALSE(application->OnMessage);
}

TEST_F(Music, HidingWithAPlayerThatNeverOpenedStillEndsTheHide) {
    Start("on", /*configuration_mode=*/true);
    platform->mci.open_result = 275;
    dialog->Show();
    Show();
    // The hide must get past the unopened player without a second error box. Breaking off there
    // would leave the cursor counter at 0 instead of 1.
    Form1->Close();
    application->ProcessMessages();
    EXPECT_FALSE(Form1->Visible());
    EXPECT_EQ(platform->CursorCounter(), 1);  // never hidden at this show, shown once at hide
    EXPECT_EQ(platform->error_boxes.size(), 1u);
}

}  // namespace
}  // namespace morl
