/*
 * Drives one form on an 800 by 600 offscreen platform and checks which handlers run, what is drawn
 * and when timers tick. Mouse input is posted to the platform's queue and has its effect once
 * ProcessMessages runs, while time moves by AdvanceClock, so no test waits in real time. The tests
 * that use input, painting or timers set their handlers, post or advance, pump the queue, then
 * compare what was recorded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/application.h"
#include "forms/offscreen/offscreen_platform.h"

namespace morl {
namespace {

// Declaration order matters: the application holds on to the platform, so the platform is built
// first and destroyed last. CreateForm fills in the form pointer, and nothing here deletes it.
struct FormFixture : ::testing::Test {
    void SetUp() override {
        application.CreateForm(form);
        form->SetBounds(10, 20, 200, 100);
        form->Show();
        // Handles what showing the form queued, so a test body starts with that work done.
        application.ProcessMessages();
    }
    void Click(std::int32_t x, std::int32_t y) {
        platform.PostMouse(form->Handle(), wm::LButtonDown, x, y);
        platform.PostMouse(form->Handle(), wm::LButtonUp, x, y);
        application.ProcessMessages();
    }
    OffscreenPlatform platform{800, 600};
    TApplication application{platform};
    TForm* form = nullptr;
};

using Form = FormFixture;

TEST_F(Form, MouseGoesToTheLastCreatedLabelUnderIt) {
    // The handlers capture this local by reference and stay set after the body returns, so no
    // messages may be pumped in a later teardown.
    std::vector<std::string> log;
    TLabel& below = form->AddLabel();
    below.Left = 0, below.Top = 0, below.Width = 100, below.Height = 50;
    below.OnClick = [&](TObject*) { log.push_back("below click"); };
    below.OnMouseMove = [&](TObject*, TShiftState, std::int32_t x, std::int32_t y) {
        log.push_back("below move " + std::to_string(x) + "," + std::to_string(y));
    };
    TLabel& above = form->AddLabel();
    above.Left = 50, above.Top = 20, above.Width = 100, above.Height = 50;
    above.OnClick = [&](TObject*) { log.push_back("above click"); };
    form->OnClick = [&](TObject*) { log.push_back("form click"); };
    form->OnMouseMove = [&](TObject*, TShiftState, std::int32_t x, std::int32_t y) {
        log.push_back("form move " + std::to_string(x) + "," + std::to_string(y));
    };

    // The labels overlap where x runs from 50 to 100 and y from 20 to 50, which holds 60,30. The
    // point 180,90 is outside both but still within the 200 by 100 form.
    Click(60, 30);   // both labels: the later one
    Click(10, 10);   // only the first
    Click(180, 90);  // neither
    platform.PostMouse(form->Handle(), wm::MouseMove, 5, 6);
    platform.PostMouse(form->Handle(), wm::MouseMove, 190, 95);
    application.ProcessMessages();
    above.Visible = false;
    Click(60, 30);   // a hidden label takes no mouse

    EXPECT_EQ(log, (std::vector<std::string>{"above click", "below click", "form click", "below move 5,6",
                                             "form move 190,95", "below click"}));
}

TEST_F(Form, ClickNeedsPressAndReleaseOnTheSameControl) {
    int clicks = 0;
    form->OnClick = [&](TObject*) { ++clicks; };
    TLabel& label = form->AddLabel();
    label.Left = 0, label.Top = 0, label.Width = 20, label.Height = 20;

    platform.PostMouse(form->Handle(), wm::LButtonDown, 100, 50);
    application.ProcessMessages();
    EXPECT_EQ(clicks, 0);  // pressing alone does nothing
    platform.PostMouse(form->Handle(), wm::LButtonUp, 100, 50);
    application.ProcessMessages();
    EXPECT_EQ(clicks, 1);

    // All three messages go through one pump. The press belongs to the form, the release at 5,5
    // falls in the 20 by 20 label and uses up that press without a click, and the last release
    // then has nothing to pair with.
    platform.PostMouse(form->Handle(), wm::LButtonDown, 100, 50);
    platform.PostMouse(form->Handle(), wm::LButtonUp, 5, 5);  // released over the label
    platform.PostMouse(form->Handle(), wm::LButtonUp, 100, 50);  // a release without a press
    application.ProcessMessages();
    EXPECT_EQ(clicks, 1);
}

TEST_F(Form, PaintErasesThenRunsOnPaintThenPaintsLabelsInCreationOrder) {
    form->Color = RgbColor(1, 2, 3);
    TLabel& first = form->AddLabel();
    first.SetCaption("one");
    first.Left = 1, first.Top = 1, first.Width = 30, first.Height = 10;
    first.Color = RgbColor(9, 9, 9);
    TLabel& second = form->AddLabel();
    second.SetCaption("two");
    second.Transparent = true;
    form->OnPaint = [&](TObject*) { form->Canvas.TextOut(0, 0, "painted"); };

    // Tracing starts only now, so the painting done in SetUp is not among the recorded calls.
    platform.trace.enabled = true;
    form->Invalidate();
    application.ProcessMessages();
    const auto& calls = platform.trace.calls;
    // An assertion rather than an expectation, because the indexing below would run past the end
    // of a shorter list.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].kind, DrawCall::Kind::FillRect);
    EXPECT_EQ(calls[0].rect, (TRect{0, 0, 200, 100}));
    EXPECT_EQ(calls[0].color, RgbColor(1, 2, 3));
    EXPECT_EQ(calls[1].text, "painted");
    EXPECT_EQ(calls[2].kind, DrawCall::Kind::FillRect);  // the opaque label's background
    EXPECT_EQ(calls[2].color, RgbColor(9, 9, 9));
    EXPECT_EQ(calls[3].text, "one");
    EXPECT_EQ(calls[4].text, "two");  // the transparent one paints no background
}

TEST_F(Form, TimerTicksOnlyWhileEnabled) {
    TTimer& timer = form->AddTimer();
    int ticks = 0;
    // Stopped before the clock moves, so that 100 milliseconds, four intervals of 25, pass without
    // a tick.
    timer.SetEnabled(false);
    timer.SetInterval(25);
    timer.OnTimer = [&](TObject*) { ++ticks; };
    platform.AdvanceClock(100);
    application.ProcessMessages();
    EXPECT_EQ(ticks, 0);

    timer.SetEnabled(true);
    // Pumps after each interval, since a single step of 100 would count as one late tick instead
    // of four.
    for (int i = 0; i < 4; ++i) {
        platform.AdvanceClock(25);
        application.ProcessMessages();
    }
    EXPECT_EQ(ticks, 4);

    platform.AdvanceClock(1000);  // a late timer ticks once, not forty times
    application.ProcessMessages();
    EXPECT_EQ(ticks, 5);

    platform.AdvanceClock(25);  // a tick waiting in the queue is dropped when the timer stops
    timer.SetEnabled(false);
    application.ProcessMessages();
    EXPECT_EQ(ticks, 5);
    // Checks that the platform's own timer is gone too, not just that OnTimer stays silent.
    EXPECT_FALSE(platform.TimerRunning(form->Handle(), timer.Id()));
}

TEST_F(Form, ClientSizeAndCaptionReachTheWindow) {
    form->SetCaption("Morl Saver v1.1b");
    form->SetClientSize(360, 240);
    EXPECT_EQ(form->ClientWidth(), 360);
    EXPECT_EQ(form->ClientHeight(), 240);
    // The position from SetUp must survive the change of client size from 200 by 100 to 360 by
    // 240.
    EXPECT_EQ(form->Left(), 10);
    EXPECT_EQ(form->Top(), 20);
    EXPECT_EQ(form->Caption(), "Morl Saver v1.1b");
}

}  // namespace
}  // namespace morl
