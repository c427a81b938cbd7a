/*
 * Follows the saver window from creation through show, ticks and input to its end on an offscreen
 * platform. Creation records the screen and fills the palette, while the show prepares the plasma,
 * rings, cursor, message filter and timer. AppMessage() closes the window on larger mouse moves,
 * key presses and activation; a click closes it by another way. Closing ends the program when
 * Form1 is the main window and only hides it when the dialog is, and then it can be shown again.
 */
#include <gtest/gtest.h>

#include "forms/form.h"
#include "forms/window_role.h"
#include "saver_fixture.h"

namespace morl {
namespace {

using testing::SaverFixture;

class SaverWindow : public SaverFixture {};

TEST_F(SaverWindow, CreationRecordsTheScreenFillsThePaletteAndSetsLevel) {
    StartProgram(1366, 768);
    EXPECT_EQ(Form1->ScreenW, 1366);
    EXPECT_EQ(Form1->ScreenH, 768);
    EXPECT_EQ(Plasma.Palette[127].red, 254);
    EXPECT_EQ(Plasma.Level, 128);
    EXPECT_EQ(Plasma.LevelStep, 1);
    EXPECT_EQ(Form1->Canvas.Font.Name, "Arial");
    EXPECT_EQ(Form1->Canvas.Brush.Style, TBrushStyle::bsClear);
    EXPECT_EQ(Form1->BorderStyle, TBorderStyle::bsNone);
    EXPECT_EQ(Form1->WindowState, TWindowState::wsMaximized);
    EXPECT_EQ(WindowRole(*Form1), TWindowRole::Saver);
    EXPECT_EQ(Form1->Color, clBtnFace);
    EXPECT_FALSE(Form1->Visible());
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_EQ(Form1->Timer1->Interval(), 25u);
    EXPECT_FALSE(application->OnMessage);
    // The exact start phases expected after the first show depend on this: a draw during creation
    // would shift them all.
    EXPECT_EQ(RandomState.RandSeed, 0u);  // creation draws nothing
}

TEST_F(SaverWindow, ShowPreparesPlasmaRingsCursorFilterAndTimer) {
    StartProgram(1366, 768);
    // The cursor is placed before the show, which records the position as StartCursor, the point
    // later moves are measured from.
    platform->SetCursorPos(TPoint{400, 300});
    ShowAndPaint();
    // The bitmap is a quarter of the screen each way, rounded down: 1366 / 4 is 341. Max is the
    // last index and Mid is half the size, so 192 rows give MaxY 191 and MidY 96, not 95.
    EXPECT_EQ(Form1->PlasmaBitmap->Width(), 341);
    EXPECT_EQ(Form1->PlasmaBitmap->Height(), 192);
    EXPECT_EQ(Form1->PlasmaBitmap->PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(Plasma.MaxX, 340);
    EXPECT_EQ(Plasma.MidX, 170);
    EXPECT_EQ(Plasma.MaxY, 191);
    EXPECT_EQ(Plasma.MidY, 96);
    EXPECT_EQ(Plasma.PhaseA, 64);
    EXPECT_EQ(Plasma.PhaseB, 182);
    EXPECT_EQ(Plasma.PhaseC, 167);
    EXPECT_EQ(Plasma.PhaseD, 288);
    EXPECT_EQ(Plasma.WaveTable[20], 64);  // amplitude 32
    EXPECT_EQ(Form1->RingPhase, 8);
    EXPECT_EQ(Form1->RingStep, 2);
    EXPECT_EQ(Form1->StartCursor, (TPoint{400, 300}));
    EXPECT_TRUE(application->OnMessage);
    // The counter starts at 0 and the cursor is hidden below zero, so a hide must be matched by
    // one show.
    EXPECT_EQ(platform->CursorCounter(), -1);
    EXPECT_TRUE(Form1->Timer1->Enabled());

    // Five draws: four start phases and one discarded.
    RandomGenerator expected;
    for (int i = 0; i < 5; ++i) expected.Random(90);
    EXPECT_EQ(RandomState.RandSeed, expected.RandSeed);
}

TEST_F(SaverWindow, APlasmaOverAVeryLargeScreenIsNoLargerThanTheWaveTableCovers) {
    // One side at a time goes past its cap. A quarter of 40000 would be 10000, but the width stays
    // at MaxPlasmaWidth, while the short side is 8 / 4 = 2 as usual.
    const struct {
        std::int32_t screen_width, screen_height;
        std::int32_t width, height;
    } screens[] = {{40000, 8, MaxPlasmaWidth, 2}, {8, 28000, 2, MaxPlasmaHeight}};
    for (const auto& screen : screens) {
        StartProgram(screen.screen_width, screen.screen_height);
        ShowAndPaint();
        EXPECT_EQ(Form1->PlasmaBitmap->Width(), screen.width) << screen.screen_width << "x" << screen.screen_height;
        EXPECT_EQ(Form1->PlasmaBitmap->Height(), screen.height) << screen.screen_width << "x" << screen.screen_height;
        EXPECT_EQ(Plasma.MaxX, screen.width - 1);
        EXPECT_EQ(Plasma.MaxY, screen.height - 1);
        // Draws a frame at the capped size, where the coordinates are at their largest.
        Tick();
    }
}

TEST_F(SaverWindow, FilterClosesOnMovesBeyondFivePixelsKeysAndActivation) {
    StartProgram(640, 480);
    platform->SetCursorPos(TPoint{100, 200});
    ShowAndPaint();
    // Each axis is judged by itself: (105, 205) is about seven pixels from (100, 200) in a
    // straight line and does not close, while (94, 205) does, because x alone is six away.
    const struct {
        std::uint32_t message;
        std::intptr_t lParam;
        bool closes;
    } cases[] = {
        {wm::MouseMove, MakeMouseLParam(100, 200), false},  // the move that comes with showing
        {wm::MouseMove, MakeMouseLParam(105, 205), false},
        {wm::MouseMove, MakeMouseLParam(95, 195), false},
        {wm::MouseMove, MakeMouseLParam(106, 200), true},
        {wm::MouseMove, MakeMouseLParam(100, 194), true},
        {wm::MouseMove, MakeMouseLParam(94, 205), true},
        // Coordinates are unsigned 16-bit: -1 reads as 65535, far from the start.
        {wm::MouseMove, static_cast<std::intptr_t>(0xFFFF00C8), true},
        {wm::KeyDown, 0, true},
        {wm::Activate, 0, true},
        {wm::ActivateApp, 0, true},
        {wm::NcActivate, 0, true},
        {wm::SysKeyDown, 0, false},
        {wm::LButtonDown, 0, false},
        {wm::LButtonUp, 0, false},
        {wm::RButtonDown, 0, false},
        {wm::Timer, 1, false},
        {wm::KeyUp, 0, false},
    };
    for (const auto& c : cases) {
        int closes = 0;
        Form1->OnClose = [&](TObject*, TCloseAction& action) {
            ++closes;
            action = TCloseAction::caNone;  // keep the window to try the next message
        };
        TMsg msg;
        msg.hwnd = Form1->Handle();
        msg.message = c.message;
        msg.lParam = c.lParam;
        bool handled = false;
        // Called directly, not through the message loop, so that only the filter's own decision is
        // counted. It leaves handled false even when it closes, so it does not claim the message
        // for itself.
        Form1->AppMessage(msg, handled);
        EXPECT_EQ(closes, c.closes ? 1 : 0) << "message " << c.message << " lParam " << c.lParam;
        EXPECT_FALSE(handled);
    }
}

TEST_F(SaverWindow, InSaverModeAMoveThroughTheLoopEndsTheProgram) {
    StartProgram(640, 480);
    platform->SetCursorPos(TPoint{320, 240});
    ShowAndPaint();
    // Five pixels away on both axes is still within the limit; x 326 is the first position beyond
    // it.
    platform->PostMouse(Form1->Handle(), wm::MouseMove, 325, 245);
    Tick();
    EXPECT_FALSE(application->Terminated());
    platform->PostMouse(Form1->Handle(), wm::MouseMove, 326, 240);
    application->ProcessMessages();
    EXPECT_TRUE(application->Terminated());
    EXPECT_EQ(platform->CursorCounter(), -1);  // the main window is not hidden: the process ends
}

TEST_F(SaverWindow, AltAloneAndAButtonPressDoNotCloseAClickDoes) {
    StartProgram(640, 480);
    ShowAndPaint();
    // 18 is the virtual key code of Alt. It arrives as SysKeyDown, which the filter lets pass,
    // unlike KeyDown.
    platform->PostKey(Form1->Handle(), wm::SysKeyDown, 18);
    platform->PostMouse(Form1->Handle(), wm::LButtonDown, 0, 0);
    application->ProcessMessages();
    EXPECT_FALSE(application->Terminated());
    // The filter ignores LButtonUp, as the cases above show, so this close comes from the click
    // that the release completes.
    platform->PostMouse(Form1->Handle(), wm::LButtonUp, 0, 0);
    application->ProcessMessages();
    EXPECT_TRUE(application->Terminated());
}

TEST_F(SaverWindow, AsASecondaryWindowCloseHidesAndRestoresAndAnotherShowStartsAfresh) {
    StartProgram(640, 480, /*other_main_window=*/true);
    main_window->Show();
    ShowAndPaint();
    Tick();
    const std::int32_t first_phase_a = Plasma.PhaseA;
    EXPECT_EQ(first_phase_a, 65);

    // The key goes through the loop to the filter that the show installed. The hide then undoes
    // the show: cursor back, filter removed, timer stopped.
    platform->PostKey(Form1->Handle(), wm::KeyDown, 'A');
    application->ProcessMessages();
    EXPECT_FALSE(application->Terminated());
    EXPECT_FALSE(Form1->Visible());
    EXPECT_EQ(platform->CursorCounter(), 0);  // hidden once, shown once
    EXPECT_FALSE(application->OnMessage);
    EXPECT_FALSE(Form1->Timer1->Enabled());

    // ShowAndPaint() does not advance the clock, so no tick comes between the two readings and a
    // changed Level could only be the show's doing.
    const std::int32_t level = Plasma.Level;
    ShowAndPaint();
    EXPECT_EQ(Plasma.Level, level);  // only creation sets Level
    EXPECT_EQ(Form1->RingPhase, 8);
    // The generator is not reset between shows, so the second show draws its phases from further
    // along the sequence. One differing phase is enough here.
    EXPECT_NE(std::tuple(Plasma.PhaseA, Plasma.PhaseB, Plasma.PhaseC, Plasma.PhaseD),
              std::tuple(64, 182, 167, 288));
    EXPECT_EQ(platform->CursorCounter(), -1);
}

}  // namespace
}  // namespace morl
