/*
 * Drives the configuration dialog headless with posted mouse and text messages, then checks
 * captions, colours, pixels, the settings file and whether the program ended. A test usually
 * writes control.ini first and then calls ShowDialog, because showing the dialog is what reads the
 * setting. Move and Click post to the dialog's window and pump the queue, so their effects can be
 * checked as soon as they return. The dialog, saver window, sound flag and background bitmap are
 * reached through program-wide names, which is why the fixture resets the program state around
 * every run. Tests that need several fresh starts call TearDown and SetUp themselves, in that
 * order, and leave the last start for the framework to tear down.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <memory>
#include <vector>

#include "forms/application.h"
#include "forms/offscreen/offscreen_platform.h"
#include "forms/offscreen/offscreen_window.h"
#include "forms/window_role.h"
#include "morl/program.h"
#include "morl_cfg/configscreen.h"
#include "sound_setting/sound_setting.h"
#include "morl_main/form1.h"
#include "plasma/plasma_engine.h"
#include "rtl/random.h"
#include "settings_fixture.h"
#include "exit_code_within.h"

namespace morl {
namespace {

// Configuration mode, headless: the dialog is created first and is the main window, the
// saver window after it.
class Dialog : public testing::SettingsFixture {
protected:
    // The base class goes first: it makes the private working directory current, so the relative
    // morl.txt lands there and not in the caller's directory. The temporary stream closes at the
    // end of its statement, so the readme is complete before the program starts.
    void SetUp() override {
        SettingsFixture::SetUp();
        std::ofstream("morl.txt") << "Morl readme\nsecond line\n";
        ResetProgramState();
        platform = std::make_unique<OffscreenPlatform>(1024, 768);
        application = std::make_unique<TApplication>(*platform);
        StartConfigurationMode(*application);
    }
    // Undoes SetUp in reverse. The application holds on to the platform it was built with, so it
    // goes first; the base class goes last because it deletes the directory the program was
    // working in.
    void TearDown() override {
        application.reset();
        platform.reset();
        ResetProgramState();
        SettingsFixture::TearDown();
    }
    void ShowDialog() {
        configscreen->Show();
        application->ProcessMessages();
    }
    void Move(std::int32_t x, std::int32_t y) {
        platform->PostMouse(configscreen->Handle(), wm::MouseMove, x, y);
        application->ProcessMessages();
    }
    // Posts no move of its own, so a test that wants the label lit must call Move first.
    void Click(std::int32_t x, std::int32_t y) {
        platform->PostMouse(configscreen->Handle(), wm::LButtonDown, x, y);
        platform->PostMouse(configscreen->Handle(), wm::LButtonUp, x, y);
        application->ProcessMessages();
    }
    // The flush makes cairo finish pending drawing before the memory is read. The stride is in
    // bytes, so the row is found on the byte pointer and only then read as 32-bit pixels; the mask
    // drops the top byte, leaving 0xRRGGBB.
    std::uint32_t SurfacePixel(std::int32_t x, std::int32_t y) const {
        cairo_surface_t* surface = platform->FindWindow(configscreen->Handle())->Surface();
        cairo_surface_flush(surface);
        const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
    }
    // The Sound caption is a stack of five labels, four of them beneath Label40. Tests compare all
    // five, since a label left with the old text would show through behind the new one.
    std::vector<std::string> SoundTexts() const {
        std::vector<std::string> texts;
        for (int n : {36, 37, 38, 39, 40}) texts.push_back(configscreen->Label[n]->Caption());
        return texts;
    }

    // Declared before the application, so that even without TearDown the application would be
    // destroyed first.
    std::unique_ptr<OffscreenPlatform> platform;
    std::unique_ptr<TApplication> application;
};

// Packs a colour the way SurfacePixel returns it: Rgb(128, 120, 104) is 0x807868.
constexpr std::uint32_t Rgb(int red, int green, int blue) {
    return static_cast<std::uint32_t>((red << 16) | (green << 8) | blue);
}

TEST_F(Dialog, FormDataGivesFiftyLabelsInTheirCreationOrderAndTheMemo) {
    const auto& labels = configscreen->Labels();
    ASSERT_EQ(labels.size(), 50u);
    // Labels() runs in creation order while Label[] is indexed by number: labels[0] is Label[35]
    // and labels[12] is Label[2]. The loop compares addresses, so both must lead to the same
    // objects.
    const int order[] = {35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 2,  1,  3,  20, 19,
                         18, 17, 16, 15, 14, 13, 12, 5,  4,  6,  8,  11, 10, 9,  7,  21, 22,
                         23, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50};
    for (std::size_t k = 0; k < 50; ++k) EXPECT_EQ(labels[k].get(), configscreen->Label[order[k]]) << k;

    const TLabel& sound = *configscreen->Label40;
    EXPECT_EQ(sound.BoundsRect(), (TRect{108, 156, 252, 184}));
    EXPECT_EQ(sound.Font.Name, "Comic Sans MS");
    EXPECT_EQ(sound.Font.PixelHeight, 24);
    EXPECT_TRUE(sound.Font.Style.Bold && sound.Font.Style.Italic);
    EXPECT_TRUE(sound.Transparent);
    EXPECT_EQ(configscreen->Label[36]->BoundsRect(), (TRect{110, 158, 254, 186}));  // (+2, +2)
    EXPECT_EQ(configscreen->Label[8]->BoundsRect(), (TRect{3, 3, 363, 59}));        // the title's (+3, +3)
    EXPECT_EQ(configscreen->Label[8]->Font.Color, 0x80000008u);                   // window-text colour
    EXPECT_EQ(configscreen->Label[41]->Font.Color, RgbColor(0, 0, 0));
    EXPECT_EQ(configscreen->Label[7]->Font.PixelHeight, 35);
    EXPECT_EQ(configscreen->Label[50]->Caption(), "Done");

    const TMemo& memo = *configscreen->Memo1;
    // The memo starts at row 248, below the folded client height of 240, and ends at 368, within
    // the unfolded 400. Moving it up would make it show in the folded dialog.
    EXPECT_EQ((TRect{memo.Left, memo.Top, memo.Left + memo.Width, memo.Top + memo.Height}), (TRect{16, 248, 344, 368}));
    EXPECT_EQ(memo.Font.Name, "Courier New");
    EXPECT_EQ(memo.Font.PixelHeight, 12);
    EXPECT_TRUE(memo.VerticalScrollBar && memo.WordWrap && !memo.ReadOnly);

    EXPECT_EQ(configscreen->Caption(), "Morl Saver v1.1b");
    EXPECT_EQ(configscreen->ClientWidth(), 360);
    EXPECT_EQ(configscreen->ClientHeight(), 240);
    EXPECT_EQ(configscreen->Left(), 288);
    EXPECT_EQ(configscreen->Top(), 167);
    EXPECT_EQ(configscreen->BorderStyle, TBorderStyle::bsSingle);
    EXPECT_EQ(WindowRole(*configscreen), TWindowRole::Ordinary);
    EXPECT_EQ(application->MainForm(), configscreen);
}

TEST_F(Dialog, BackgroundComesFromPaletteEntries64To192AndRepeatsWhenUnfolded) {
    // The expected entries fit 64 + 64 sin(πx/360) + 64 sin(πy/240), rounded: at (90, 60) that is
    // 64 + 45.25 + 45.25 = 154.51, so 155. The corner gives 64 and the centre 192.
    const struct {
        int x, y, entry;
    } checks[] = {{0, 0, 64}, {180, 0, 128}, {0, 120, 128}, {180, 120, 192}, {90, 0, 109}, {90, 60, 155}, {359, 239, 65}};
    for (const auto& c : checks) EXPECT_EQ(BackgroundEntry(c.x, c.y), c.entry) << c.x << "," << c.y;

    ShowDialog();
    const std::uint8_t* top_left = ConfigBitmap->ScanLine(0);
    EXPECT_EQ(top_left[0], 104);  // blue, green, red of entry 64: (128, 120, 104)
    EXPECT_EQ(top_left[1], 120);
    EXPECT_EQ(top_left[2], 128);
    // Three bytes a pixel, so pixel 180 begins at byte 540 of the row.
    const std::uint8_t* middle = ConfigBitmap->ScanLine(120) + 3 * 180;
    EXPECT_EQ(middle[2], 126);  // entry 192: (126, 118, 102)

    configscreen->Label45Click(configscreen->Label45);
    application->ProcessMessages();
    EXPECT_EQ(configscreen->ClientHeight(), 400);
    // Unfolding adds rows 240 to 399, which must repeat rows 0 to 159; r covers both ends of that
    // range.
    for (int r : {0, 5, 100, 159}) {
        for (int x : {0, 3, 180, 359}) {
            // Skips points where a label or the memo lies over the unfolded part. The upper point
            // is not filtered, so a new sample must not hit drawn text there.
            if (configscreen->LabelAt(TPoint{x, 240 + r}) || configscreen->MemoAt(TPoint{x, 240 + r})) continue;
            EXPECT_EQ(SurfacePixel(x, 240 + r), SurfacePixel(x, r)) << x << "," << r;
        }
    }
    // Two equal halves could both be wrong, so one pixel is also held against the palette: row 245
    // is row 5 of the repeat.
    EXPECT_EQ(SurfacePixel(2, 245), Rgb(Plasma.Palette[BackgroundEntry(2, 5)].red,
                                        Plasma.Palette[BackgroundEntry(2, 5)].green,
                                        Plasma.Palette[BackgroundEntry(2, 5)].blue));
}

TEST_F(Dialog, ShowingReadsTheSettingIntoTheSoundStack) {
    WriteSettings("[morl]\nsound=on\n");
    ShowDialog();
    EXPECT_EQ(SoundTexts(), std::vector<std::string>(5, "Sound On"));
    EXPECT_EQ(configscreen->Label40->Font.Color, CaptionWhite);
    configscreen->Close();

    // "yes" stands for any unknown word: it must count as off, just like "off" itself.
    for (const char* stored : {"off", "yes"}) {
        TearDown();
        SetUp();
        // Has to follow SetUp, which starts from an empty directory, and precede ShowDialog, which
        // reads the file.
        WriteSettings(std::string("[morl]\nsound=") + stored + "\n");
        ShowDialog();
        EXPECT_EQ(SoundTexts(), std::vector<std::string>(5, "Sound Off")) << stored;
        EXPECT_EQ(configscreen->Label40->Font.Color, CaptionSoundOff) << stored;
        // The colour change is for the top label; the shadow beneath stays black.
        EXPECT_EQ(configscreen->Label[36]->Font.Color, RgbColor(0, 0, 0));
    }
}

// The colour a label returns to depends on the label: Cancel goes back to white, but Sound, while
// switched off, goes back to its own off colour.
TEST_F(Dialog, HoverLightsOnlyTheTopLabelUnderTheMouse) {
    WriteSettings("[morl]\nsound=off\n");
    ShowDialog();
    TLabel* cancel = configscreen->Label4;
    Move(180, 210);  // Cancel's top label
    EXPECT_EQ(cancel->Font.Color, CaptionHover);
    const int invalidations = platform->invalidations;
    Move(181, 211);  // still over it: nothing changes, nothing repaints
    EXPECT_EQ(platform->invalidations, invalidations);

    Move(180, 30);  // the title has no binding: Cancel stays lit
    EXPECT_EQ(cancel->Font.Color, CaptionHover);
    Move(221, 223);  // Cancel's (+2, +2) shadow fringe: lights nothing, returns Cancel to rest
    EXPECT_EQ(cancel->Font.Color, CaptionWhite);

    Move(150, 170);  // Sound
    EXPECT_EQ(configscreen->Label40->Font.Color, CaptionHover);
    Move(5, 235);    // the bare dialog
    EXPECT_EQ(configscreen->Label40->Font.Color, CaptionSoundOff);
    for (int n : {4, 5, 6, 45, 50}) EXPECT_EQ(configscreen->Label[n]->Font.Color, CaptionWhite) << n;
}

TEST_F(Dialog, SoundSwitchTogglesTextsAndOnlyOkOrTestWriteTheFile) {
    WriteSettings("[morl]\nsound=on\n");
    ShowDialog();
    Move(150, 170);
    Click(150, 170);
    EXPECT_FALSE(SoundOn);
    EXPECT_EQ(SoundTexts(), std::vector<std::string>(5, "Sound Off"));
    EXPECT_EQ(configscreen->Label40->Font.Color, CaptionHover);  // lit while the mouse is on it
    Move(5, 235);
    EXPECT_EQ(configscreen->Label40->Font.Color, CaptionSoundOff);
    Click(150, 170);
    EXPECT_EQ(SoundTexts(), std::vector<std::string>(5, "Sound On"));
    // The third click leaves the switch off while the file still says on, so a Cancel that saved
    // would be caught by the next read.
    Click(150, 170);
    EXPECT_EQ(ReadSettings(), "[morl]\nsound=on\n");  // toggled, not saved

    Click(180, 210);  // Cancel
    EXPECT_TRUE(application->Terminated());
    EXPECT_EQ(ReadSettings(), "[morl]\nsound=on\n");
    EXPECT_EQ(ConfigBitmap, nullptr);  // released at closing
}

TEST_F(Dialog, OkSavesAndCloses) {
    WriteSettings("[morl]\nsound=on\n");
    ShowDialog();
    Click(150, 170);
    Click(280, 210);  // OK
    EXPECT_EQ(ReadSettings(), "[morl]\nsound=off\n");
    EXPECT_TRUE(application->Terminated());
}

TEST_F(Dialog, TestSavesShowsTheSaverAndTheDialogWorksAfterItHides) {
    WriteSettings("[morl]\nsound=on\n");
    ShowDialog();
    Click(150, 170);
    Click(80, 210);  // Test
    EXPECT_EQ(ReadSettings(), "[morl]\nsound=off\n");
    EXPECT_TRUE(Form1->Visible());
    EXPECT_FALSE(SoundOn);  // the saver read the saved value back
    EXPECT_EQ(platform->CursorCounter(), -1);

    // In configuration mode input hides the saver instead of ending the program. The move must end
    // well away from where the cursor was when the saver appeared, as small moves are ignored.
    platform->PostMouse(Form1->Handle(), wm::MouseMove, 600, 600);
    application->ProcessMessages();
    EXPECT_FALSE(Form1->Visible());
    EXPECT_FALSE(application->Terminated());
    EXPECT_EQ(platform->CursorCounter(), 0);

    Click(180, 210);  // the dialog still answers: Cancel ends the program
    EXPECT_TRUE(application->Terminated());
    EXPECT_EQ(ReadSettings(), "[morl]\nsound=off\n");
}

// A click beside a top label can land on a label beneath it, which has its own action. Label40
// starts at row 156, so a click at (150, 155) misses it and closes the dialog instead of switching
// the sound.
TEST_F(Dialog, ClicksInTheShadowFringes) {
    const struct {
        const char* name;
        int x, y;
        bool closes;
        bool shows_saver;
    } cases[] = {
        {"View readme, left fringe", 99, 138, true, false},
        {"View readme, right fringe", 261, 138, true, false},
        {"Sound, top fringe", 150, 155, true, false},
        {"Done fringe", 0, 0, true, false},  // tried unfolded below
        {"Test, bottom fringe", 80, 225, false, true},
        {"Cancel, left fringe", 139, 210, true, false},
        {"OK, right fringe", 321, 210, true, false},
    };
    // Most cases end the program, so each one gets a fresh start.
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        WriteSettings("[morl]\nsound=on\n");
        ShowDialog();
        int x = c.x;
        int y = c.y;
        // Done lies below row 240 and can be reached only after unfolding, so this case first
        // opens the readme and then sets its own point.
        if (std::string(c.name) == "Done fringe") {
            Click(180, 138);  // View readme unfolds
            ASSERT_EQ(configscreen->ClientHeight(), 400);
            x = 221;
            y = 390;
        }
        Click(x, y);
        EXPECT_EQ(application->Terminated(), c.closes) << c.name;
        EXPECT_EQ(Form1->Visible(), c.shows_saver) << c.name;
    }
}

TEST_F(Dialog, ReadmeUnfoldsAndFoldsAndTypingGoesToTheMemo) {
    ShowDialog();
    EXPECT_EQ(configscreen->Memo1->Text(), "Morl readme\nsecond line\n");
    EXPECT_TRUE(configscreen->Memo1->Focused());
    platform->PostText("hi");  // folded: the memo is out of sight but has the focus
    application->ProcessMessages();
    EXPECT_EQ(configscreen->Memo1->Text(), "Morl readme\nsecond line\nhi");

    Click(180, 138);
    EXPECT_EQ(configscreen->ClientHeight(), 400);
    EXPECT_EQ(configscreen->Left(), 288);
    Click(180, 138);  // again: only repaints
    EXPECT_EQ(configscreen->ClientHeight(), 400);
    Click(180, 386);  // Done
    EXPECT_EQ(configscreen->ClientHeight(), 240);
    // The typed "hi" survives unfolding and folding: neither loads the readme again.
    EXPECT_EQ(configscreen->Memo1->Text(), "Morl readme\nsecond line\nhi");
    EXPECT_FALSE(application->Terminated());
}

TEST_F(Dialog, AMissingReadmeGivesOneErrorBoxBeforeTheDialogAndAnEmptyMemo) {
    std::filesystem::remove("morl.txt");
    // Starts true, so that only a box raised while the dialog is still hidden can clear it. The
    // callback refers to this local, so no box may come after the test body ends.
    bool visible_at_box = true;
    platform->on_error_box = [&](const OffscreenPlatform::ErrorBox&) {
        visible_at_box = platform->FindWindow(configscreen->Handle())->IsVisible();
    };
    ShowDialog();
    ASSERT_EQ(platform->error_boxes.size(), 1u);
    EXPECT_EQ(platform->error_boxes[0].text, "Cannot open file morl.txt.");
    EXPECT_EQ(platform->error_boxes[0].caption, "Morl");
    EXPECT_FALSE(visible_at_box);
    EXPECT_TRUE(platform->FindWindow(configscreen->Handle())->IsVisible());
    EXPECT_EQ(configscreen->Memo1->Text(), "");
    EXPECT_EQ(ConfigBitmap->ScanLine(0)[2], 128);  // the background was filled before the load failed
    // No control.ini was written, and one click gives "Sound Off": without a file the sound starts
    // on. It also shows that the dialog works after the failed load.
    Click(150, 170);
    EXPECT_EQ(SoundTexts(), std::vector<std::string>(5, "Sound Off"));
}

// On Linux a directory can be opened for reading and fails only at the read, so a successful open
// does not prove there is a readme.
TEST_F(Dialog, AReadmeThatIsADirectoryIsReportedLikeAMissingOne) {
    std::filesystem::remove("morl.txt");
    std::filesystem::create_directory("morl.txt");
    ShowDialog();
    ASSERT_EQ(platform->error_boxes.size(), 1u);
    EXPECT_EQ(platform->error_boxes[0].text, "Cannot open file morl.txt.");
    EXPECT_EQ(configscreen->Memo1->Text(), "");
}

// Opening a FIFO for reading waits for a writer, and /dev/zero never reaches an end, so a plain
// load would hang. The check therefore runs under a time limit.
TEST_F(Dialog, AReadmeThatIsNoRegularFileIsReportedAtOnceLikeAMissingOne) {
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"a FIFO without a writer", [] { ASSERT_EQ(mkfifo("morl.txt", 0644), 0); }},
        {"a link to an endless device", [] { std::filesystem::create_symlink("/dev/zero", "morl.txt"); }},
    };
    for (const auto& c : cases) {
        // Removes the link or FIFO itself, never the link's target, so the second case can reuse
        // the name.
        std::filesystem::remove("morl.txt");
        c.make();
        // The body's 0 or 1 comes back as the code; a negative code means it did not finish within
        // the five seconds.
        const int code = testing::ExitCodeWithin(
            [&] {
                ShowDialog();
                const bool reported = platform->error_boxes.size() == 1 &&
                                      platform->error_boxes[0].text == "Cannot open file morl.txt.";
                return reported && configscreen->Memo1->Text().empty() ? 0 : 1;
            },
            std::chrono::seconds(5));
        EXPECT_EQ(code, 0) << c.what << (code < 0 ? ": the dialog never appeared" : ": not reported as missing");
    }
}

TEST_F(Dialog, AHugeReadmeShowsItsFirstFourMegabytes) {
    const std::string line = "The plasma drifts in cream and beige; two rings pulse about the centre.\n";
    std::string text;
    while (text.size() < 5 * 1024 * 1024) text += line;
    // Binary mode keeps the bytes as they are, since the limit counts bytes and takes no account
    // of line ends.
    std::ofstream("morl.txt", std::ios::binary) << text;
    ShowDialog();
    EXPECT_TRUE(platform->error_boxes.empty());
    const std::string shown = configscreen->Memo1->Text();
    EXPECT_EQ(shown.size(), TMemo::TLines::MaxLoadBytes);
    EXPECT_EQ(shown, text.substr(0, TMemo::TLines::MaxLoadBytes));
}

TEST_F(Dialog, AnUnwritableSettingsFileKeepsTheDialogOpen) {
    WriteSettings("[morl]\nsound=on\n");
    ShowDialog();
    // Comes after WriteSettings, which could not create the file in a locked directory. The base
    // TearDown unlocks it again, also after a failed assertion.
    if (!MakeUnwritable()) GTEST_SKIP() << "this system cannot make a directory unwritable";
    Click(150, 170);
    Click(280, 210);  // OK
    ASSERT_EQ(platform->error_boxes.size(), 1u);
    EXPECT_EQ(platform->error_boxes[0].text, "Unable to write to control.ini.");
    EXPECT_FALSE(application->Terminated());
    // Test saves before it shows the saver, so the failed save gives a second box and no saver.
    // The switch keeps its unsaved state, and the old file must remain whole, not emptied by the
    // attempt.
    Click(80, 210);  // Test
    EXPECT_EQ(platform->error_boxes.size(), 2u);
    EXPECT_FALSE(Form1->Visible());
    EXPECT_FALSE(SoundOn);
    EXPECT_EQ(SoundTexts(), std::vector<std::string>(5, "Sound Off"));
    EXPECT_EQ(ReadSettings(), "[morl]\nsound=on\n");
}

}  // namespace
}  // namespace morl
