/*
 * Tests the application object, its forms and its message loop on an offscreen platform, so no
 * real display is needed. Each test gets a fresh platform and application, creates forms that log
 * their events, and drives them by direct calls or by posted mouse messages. Posted messages take
 * effect only when ProcessMessages or Run dispatches them, so the checks follow those calls.
 * Results are read from the form's log, the platform's window state, its recorded error boxes and
 * its clock.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "forms/application.h"
#include "forms/offscreen/offscreen_platform.h"
#include "forms/offscreen/offscreen_window.h"

namespace morl {
namespace {

// A form that logs its events in order.
class LoggingForm : public TForm {
public:
    explicit LoggingForm(TApplication& application) : TForm(application) {
        SetBounds(0, 0, 100, 100);
        OnCreate = [this](TObject*) { log.push_back("create"); };
        OnShow = [this](TObject*) {
            // Records the native window's state at the moment OnShow runs, so a test can tell
            // whether the handler came before or after the window appeared.
            log.push_back(std::string("show, visible ") + (NativeVisible() ? "yes" : "no"));
        };
        OnHide = [this](TObject*) { log.push_back("hide"); };
        OnClick = [this](TObject*) { log.push_back("click"); };
    }
    // Asks the platform's window rather than the form's own Visible flag. The cast relies on the
    // application having been built on an OffscreenPlatform, and the handle must belong to a
    // window the platform knows.
    bool NativeVisible() const {
        auto* platform = static_cast<OffscreenPlatform*>(&Application().GetPlatform());
        return platform->FindWindow(Handle())->IsVisible();
    }
    std::vector<std::string> log;
};

// The platform is declared first because the application is constructed from it, and it is
// destroyed last.
struct Fixture : ::testing::Test {
    OffscreenPlatform platform{800, 600};
    TApplication application{platform};
};

using Application_ = Fixture;

TEST_F(Application_, FirstCreatedFormIsTheMainWindowAndCreateRunsOnCreate) {
    LoggingForm* first = nullptr;
    LoggingForm* second = nullptr;
    application.CreateForm(first);
    application.CreateForm(second);
    EXPECT_EQ(application.MainForm(), first);
    EXPECT_EQ(first->log, std::vector<std::string>{"create"});
    // Creating a form does not show it, not even the main one.
    EXPECT_FALSE(first->Visible());
    EXPECT_FALSE(second->Visible());
    EXPECT_EQ(Application, &application);
    EXPECT_EQ(Screen->Width(), 800);
    EXPECT_EQ(Screen->Height(), 600);
}

TEST_F(Application_, ShowRunsOnShowBeforeTheWindowIsVisible) {
    LoggingForm* form = nullptr;
    application.CreateForm(form);
    form->Show();
    EXPECT_EQ(form->log, (std::vector<std::string>{"create", "show, visible no"}));
    EXPECT_TRUE(form->NativeVisible());
}

TEST_F(Application_, ClosingTheMainWindowEndsTheLoopClosingAnotherHidesIt) {
    LoggingForm* main_form = nullptr;
    LoggingForm* other = nullptr;
    application.CreateForm(main_form);
    application.CreateForm(other);
    other->Show();
    other->Close();
    EXPECT_FALSE(other->Visible());
    EXPECT_FALSE(other->NativeVisible());
    EXPECT_EQ(other->log.back(), "hide");
    EXPECT_FALSE(application.Terminated());

    main_form->Show();
    main_form->Close();
    // Closing the main form ends the application, whereas closing the other one above only hid it.
    EXPECT_TRUE(application.Terminated());
    EXPECT_NE(main_form->log.back(), "hide");  // the main window is not hidden first
}

TEST_F(Application_, FilterSeesEveryQueuedMessageBeforeDispatchAndCanStopIt) {
    LoggingForm* form = nullptr;
    application.CreateForm(form);
    form->Show();
    std::vector<std::uint32_t> seen;
    bool swallow_clicks = false;
    application.OnMessage = [&](TMsg& msg, bool& handled) {
        seen.push_back(msg.message);
        EXPECT_EQ(msg.hwnd, form->Handle());
        // Only the button release is swallowed, and only once the flag is set; the press still
        // goes through.
        handled = swallow_clicks && msg.message == wm::LButtonUp;
    };
    platform.PostMouse(form->Handle(), wm::LButtonDown, 10, 10);
    platform.PostMouse(form->Handle(), wm::LButtonUp, 10, 10);
    application.ProcessMessages();
    // The paint message comes from Show and was queued before the two mouse messages, so the
    // filter sees it first.
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{wm::Paint, wm::LButtonDown, wm::LButtonUp}));
    EXPECT_EQ(form->log.back(), "click");

    swallow_clicks = true;
    form->log.clear();
    platform.PostMouse(form->Handle(), wm::LButtonDown, 10, 10);
    platform.PostMouse(form->Handle(), wm::LButtonUp, 10, 10);
    application.ProcessMessages();
    // The click is raised by the release, so stopping that one message is enough to keep OnClick
    // from running.
    EXPECT_TRUE(form->log.empty());
}

TEST_F(Application_, HandlerErrorsGoToTheErrorBoxAndTheWindowShowsAllTheSame) {
    LoggingForm* form = nullptr;
    application.Title = "Lorvane";
    application.CreateForm(form);
    // This replaces the logging handler, so the exception is all that OnShow does here.
    form->OnShow = [](TObject*) { throw std::runtime_error("Cannot open file morl.txt"); };
    form->Show();
    ASSERT_EQ(platform.error_boxes.size(), 1u);
    EXPECT_EQ(platform.error_boxes[0].caption, "Lorvane");
    // A full stop is added to a message that lacks one; the second error below already has its own
    // and stays unchanged.
    EXPECT_EQ(platform.error_boxes[0].text, "Cannot open file morl.txt.");
    EXPECT_TRUE(form->NativeVisible());

    form->OnClick = [](TObject*) { throw std::runtime_error("Already ends with a stop."); };
    platform.PostMouse(form->Handle(), wm::LButtonDown, 1, 1);
    platform.PostMouse(form->Handle(), wm::LButtonUp, 1, 1);
    application.ProcessMessages();
    ASSERT_EQ(platform.error_boxes.size(), 2u);
    EXPECT_EQ(platform.error_boxes[1].text, "Already ends with a stop.");
}

TEST_F(Application_, RunShowsTheMainWindowAndEndsWhenItCloses) {
    LoggingForm* form = nullptr;
    application.CreateForm(form);
    auto& timer = form->AddTimer();
    timer.SetInterval(25);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) {
        // The third tick closes the main form, which is what lets Run return.
        if (++ticks == 3) form->Close();
    };
    timer.UpdateTimer();
    application.Run();
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(application.Terminated());
    // Three ticks of 25 make 75 on the platform's own clock.
    EXPECT_EQ(platform.Clock(), 75u);
}

// With no timer set and no input posted, nothing could ever close the form, so Run has to
// terminate by itself.
TEST_F(Application_, RunWithNothingThatCanHappenEndsInsteadOfHanging) {
    LoggingForm* form = nullptr;
    application.CreateForm(form);
    application.Run();
    EXPECT_TRUE(application.Terminated());
}

TEST_F(Application_, TheScreenListsTheMonitorsThePlatformReports) {
    // Until told otherwise, the screen is the one primary monitor.
    EXPECT_EQ(Screen->Monitors(), (std::vector<TMonitor>{TMonitor{TRect{0, 0, 800, 600}, true}}));
    // The second monitor lies left of the primary and starts above it, so its coordinates are
    // negative: its width is 0 - (-1280) = 1280 and its height 800 - (-224) = 1024.
    const std::vector<TMonitor> monitors{TMonitor{TRect{0, 0, 800, 600}, true},
                                         TMonitor{TRect{-1280, -224, 0, 800}, false}};
    platform.SetMonitors(monitors);
    EXPECT_EQ(Screen->MonitorCount(), 2);
    EXPECT_EQ(Screen->Monitors(), monitors);
    EXPECT_EQ(Screen->Monitors()[1].Width(), 1280);
    EXPECT_EQ(Screen->Monitors()[1].Height(), 1024);
    EXPECT_EQ(Screen->Width(), 800);  // the primary's size, as before
}

}  // namespace
}  // namespace morl
