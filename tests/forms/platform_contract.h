// What every backend that keeps its own message queue promises the framework, written once and
// run on each: a backend's test file instantiates the suite with a driver of its own that
// gives the platform and lets time pass on its clock.
//
// struct Driver {
//     static QueuedPlatform& Platform();              // a platform that lives for the suite
//     static void LetTimePass(std::uint32_t milliseconds);
// };
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "forms/application.h"
#include "forms/form.h"
#include "forms/media_player.h"
#include "forms/desktop/queued_platform.h"
#include "forms/desktop/silent_mci_device.h"

namespace morl::testing {

template <typename Driver>
class PlatformContract : public ::testing::Test {
protected:
    PlatformContract() : platform_(Driver::Platform()), application_(std::make_unique<TApplication>(platform_)) {
        application_->CreateForm(form_);
        form_->BorderStyle = TBorderStyle::bsSingle;
        form_->SetBounds(0, 0, 120, 80);
        Drain();
    }
    ~PlatformContract() override {
        application_.reset();
        platform_.media_factory = nullptr;
        Drain();
    }

    // Takes every message waiting, handing out those of the given window.
    std::vector<TMsg> TakeWaiting(WindowHandle window) {
        std::vector<TMsg> taken;
        TMsg msg;
        while (platform_.TakeWaitingMessage(msg)) {
            if (msg.hwnd == window) taken.push_back(msg);
        }
        return taken;
    }
    void Drain() { TakeWaiting(0); }
    static std::size_t Count(const std::vector<TMsg>& messages, std::uint32_t number) {
        std::size_t count = 0;
        for (const TMsg& msg : messages) count += msg.message == number;
        return count;
    }

    QueuedPlatform& platform_;
    std::unique_ptr<TApplication> application_;
    TForm* form_ = nullptr;
};

TYPED_TEST_SUITE_P(PlatformContract);

TYPED_TEST_P(PlatformContract, ALateTimerPostsOneTickAndAStoppedOneNone) {
    const WindowHandle window = this->form_->Handle();
    this->form_->SetNativeTimer(3, 25);
    TypeParam::LetTimePass(140);  // more than five intervals with nobody taking messages
    const std::vector<TMsg> waiting = this->TakeWaiting(window);
    ASSERT_EQ(this->Count(waiting, wm::Timer), 1u);
    EXPECT_EQ(waiting.front().wParam, 3u);

    TypeParam::LetTimePass(40);
    this->form_->KillNativeTimer(3);  // a tick already waiting goes with the timer
    TypeParam::LetTimePass(80);
    EXPECT_EQ(this->Count(this->TakeWaiting(window), wm::Timer), 0u);
}

TYPED_TEST_P(PlatformContract, RepaintsAskedOfOneWindowMergeIntoOnePaint) {
    int paints = 0;
    this->form_->OnPaint = [&paints](TObject*) { ++paints; };
    this->form_->Show();
    // Until the desktop has placed and sized the window, which may paint it more than once.
    for (int round = 0; round < 4; ++round) {
        TypeParam::LetTimePass(100);
        this->application_->ProcessMessages();
    }
    ASSERT_GE(paints, 1) << "a shown window is painted";
    paints = 0;
    for (int k = 0; k < 3; ++k) this->form_->Invalidate();
    for (int round = 0; round < 3; ++round) {
        this->application_->ProcessMessages();
        TypeParam::LetTimePass(30);
    }
    EXPECT_EQ(paints, 1);
}

TYPED_TEST_P(PlatformContract, AClosedWindowsMessagesAndTimersGoWithIt) {
    const WindowHandle window = this->form_->Handle();
    this->form_->SetNativeTimer(1, 25);
    TypeParam::LetTimePass(40);
    TMsg key;
    key.hwnd = window;
    key.message = wm::KeyDown;
    key.wParam = 'A';
    this->platform_.Post(key);
    this->application_.reset();
    TypeParam::LetTimePass(60);
    EXPECT_TRUE(this->TakeWaiting(window).empty());
    EXPECT_FALSE(this->platform_.TimerRunning(window, 1));
}

TYPED_TEST_P(PlatformContract, AMediaDevicesNotificationsReachItsPlayerThroughTheLoopAndEndWithIt) {
    std::vector<MediaNotifier> notifiers;
    this->platform_.media_factory = [&notifiers](const MediaNotifier& notify) {
        notifiers.push_back(notify);
        return std::make_unique<SilentMciDevice>();
    };
    std::vector<TMPNotifyValues> heard;
    TMediaPlayer& player = this->form_->AddMediaPlayer();
    player.OnNotify = [&](TObject*) { heard.push_back(player.NotifyValue()); };
    player.Open();
    ASSERT_EQ(notifiers.size(), 1u);
    notifiers[0](mci::NotifySuccessful);
    notifiers[0](mci::NotifyAborted);
    EXPECT_TRUE(heard.empty()) << "told outside the message loop";
    this->application_->ProcessMessages();
    EXPECT_EQ(heard, (std::vector{TMPNotifyValues::nvSuccessful, TMPNotifyValues::nvAborted}));

    // A device may still send while it closes with its player: nobody is told any more.
    notifiers[0](mci::NotifySuccessful);
    this->application_.reset();
    notifiers[0](mci::NotifyAborted);
    TMsg msg;
    while (this->platform_.TakeWaitingMessage(msg)) this->platform_.Dispatch(msg);
    EXPECT_EQ(heard.size(), 2u);
}

TYPED_TEST_P(PlatformContract, MonitorsListThePrimaryFirstAtTheOriginTheSizeOfTheScreen) {
    const std::vector<TMonitor> monitors = this->platform_.Monitors();
    ASSERT_FALSE(monitors.empty());
    EXPECT_TRUE(monitors.front().Primary);
    EXPECT_EQ(monitors.front().BoundsRect.Left, 0);
    EXPECT_EQ(monitors.front().BoundsRect.Top, 0);
    EXPECT_EQ(monitors.front().BoundsRect.Right, this->platform_.ScreenWidth());
    EXPECT_EQ(monitors.front().BoundsRect.Bottom, this->platform_.ScreenHeight());
    for (std::size_t k = 1; k < monitors.size(); ++k) EXPECT_FALSE(monitors[k].Primary);
}

REGISTER_TYPED_TEST_SUITE_P(PlatformContract, ALateTimerPostsOneTickAndAStoppedOneNone,
                            RepaintsAskedOfOneWindowMergeIntoOnePaint, AClosedWindowsMessagesAndTimersGoWithIt,
                            AMediaDevicesNotificationsReachItsPlayerThroughTheLoopAndEndWithIt,
                            MonitorsListThePrimaryFirstAtTheOriginTheSizeOfTheScreen);

}  // namespace morl::testing
