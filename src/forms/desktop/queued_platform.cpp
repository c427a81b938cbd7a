#include "forms/desktop/queued_platform.h"

#include <algorithm>

#include "forms/form.h"
#include "forms/media_player.h"
#include "forms/desktop/silent_mci_device.h"

namespace morl {

void MediaNotifier::operator()(std::uint32_t code) const {
    TMsg msg;
    msg.hwnd = player_;
    msg.message = mci::NotifyMessage;
    msg.wParam = code;
    platform_->Post(msg);
}

// The device a player gets, with the player's handle for its notifications: the handle goes
// with the device, so notifications already queued, or sent while the device closes, then
// find no player and are dropped.
class PlayerRegistration : public MciDevice {
public:
    PlayerRegistration(QueuedPlatform& platform, TMediaPlayer& player)
        : platform_(platform), handle_(platform.RegisterPlayer(player)) {
        device_ = platform.media_factory ? platform.media_factory(MediaNotifier(platform, handle_))
                                         : platform.CreateMediaDevice(MediaNotifier(platform, handle_));
    }
    ~PlayerRegistration() override {
        device_.reset();
        platform_.UnregisterPlayer(handle_);
    }
    PlayerRegistration(const PlayerRegistration&) = delete;
    PlayerRegistration& operator=(const PlayerRegistration&) = delete;

    std::uint32_t Open(const std::string& element) override { return device_->Open(element); }
    std::uint32_t Close() override { return device_->Close(); }
    std::uint32_t StatusMode(std::uint32_t& mode) override { return device_->StatusMode(mode); }
    std::uint32_t StatusPosition(std::uint32_t& position) override { return device_->StatusPosition(position); }
    std::uint32_t StatusLength(std::uint32_t& length) override { return device_->StatusLength(length); }
    std::uint32_t Play(bool notify) override { return device_->Play(notify); }
    std::uint32_t SeekToStart() override { return device_->SeekToStart(); }
    std::uint32_t Stop(bool notify) override { return device_->Stop(notify); }
    std::string ErrorText(std::uint32_t code) override { return device_->ErrorText(code); }

private:
    QueuedPlatform& platform_;
    WindowHandle handle_;
    std::unique_ptr<MciDevice> device_;
};

std::unique_ptr<MciDevice> QueuedPlatform::CreateMciDevice(TMediaPlayer& player) {
    return std::make_unique<PlayerRegistration>(*this, player);
}

std::unique_ptr<MciDevice> QueuedPlatform::CreateMediaDevice(const MediaNotifier&) {
    return std::make_unique<SilentMciDevice>();
}

WindowHandle QueuedPlatform::RegisterPlayer(TMediaPlayer& player) {
    const WindowHandle handle = NewHandle();
    players_[handle] = &player;
    return handle;
}

void QueuedPlatform::UnregisterPlayer(WindowHandle handle) {
    players_.erase(handle);
    queue_.DropWindow(handle);
}

void QueuedPlatform::RegisterWindow(WindowHandle handle, TForm& form, QueuedWindow* native) {
    windows_[handle] = RegisteredWindow{&form, native};
}

void QueuedPlatform::UnregisterWindow(WindowHandle handle) {
    windows_.erase(handle);
    std::erase_if(timers_, [&](const Timer& timer) { return timer.window == handle; });
    queue_.DropWindow(handle);
}

const QueuedPlatform::RegisteredWindow* QueuedPlatform::FindRegistered(WindowHandle handle) const {
    const auto found = windows_.find(handle);
    return found == windows_.end() ? nullptr : &found->second;
}

void QueuedPlatform::Post(const TMsg& msg) {
    TMsg stamped = msg;
    stamped.time = static_cast<std::uint32_t>(NowMs());
    if (stamped.pt == TPoint{}) stamped.pt = MessagePoint();
    queue_.Push(stamped);
    Wake();
}

void QueuedPlatform::PostPaint(WindowHandle window) {
    if (queue_.Waiting(window, wm::Paint)) return;
    TMsg msg;
    msg.hwnd = window;
    msg.message = wm::Paint;
    Post(msg);
}

void QueuedPlatform::StartTimer(WindowHandle window, std::uint32_t id, std::uint32_t interval_ms) {
    StopTimer(window, id);
    timers_.push_back(Timer{window, id, interval_ms, NowMs() + interval_ms});
}

void QueuedPlatform::StopTimer(WindowHandle window, std::uint32_t id) {
    std::erase_if(timers_, [&](const Timer& timer) { return timer.window == window && timer.id == id; });
    queue_.Drop(window, wm::Timer, id);
}

bool QueuedPlatform::TimerRunning(WindowHandle window, std::uint32_t id) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const Timer& timer) { return timer.window == window && timer.id == id; });
}

void QueuedPlatform::PostDueTimers() {
    const std::uint64_t now = NowMs();
    for (Timer& timer : timers_) {
        if (timer.due_ms > now) continue;
        // Keep the timer's cadence; one that is a whole interval late starts afresh from now.
        timer.due_ms += timer.interval_ms;
        if (timer.due_ms <= now) timer.due_ms = now + timer.interval_ms;
        // Like the system's timers, a late timer posts one tick, not one per missed interval.
        if (queue_.Waiting(timer.window, wm::Timer, timer.id) || !TimerMayTick(timer.window)) continue;
        TMsg msg;
        msg.hwnd = timer.window;
        msg.message = wm::Timer;
        msg.wParam = timer.id;
        Post(msg);
    }
}

std::optional<std::uint64_t> QueuedPlatform::NextTimerDue() const {
    if (timers_.empty()) return std::nullopt;
    return std::min_element(timers_.begin(), timers_.end(),
                            [](const Timer& a, const Timer& b) { return a.due_ms < b.due_ms; })
        ->due_ms;
}

bool QueuedPlatform::WaitMessage(TMsg& msg) {
    while (!quit_ && queue_.Empty()) {
        if (!WaitForEvents(NextTimerDue())) break;
        PostDueTimers();
    }
    return TakeWaitingMessage(msg);
}

bool QueuedPlatform::TakeWaitingMessage(TMsg& msg) {
    if (quit_) return false;
    if (queue_.Empty()) {
        PollEvents();
        PostDueTimers();
    }
    return !quit_ && queue_.Take(msg);
}

void QueuedPlatform::PostQuit() { quit_ = true; }

void QueuedPlatform::Dispatch(const TMsg& msg) {
    if (const auto player = players_.find(msg.hwnd); player != players_.end()) {
        if (msg.message == mci::NotifyMessage) player->second->HandleNotify(static_cast<std::uint32_t>(msg.wParam));
        return;
    }
    if (const RegisteredWindow* window = FindRegistered(msg.hwnd)) {
        DispatchToForm(*window->form, msg);
        return;
    }
    DispatchOther(msg);
}

void QueuedPlatform::DispatchToForm(TForm& form, const TMsg& msg) { form.WndProc(msg); }

}  // namespace morl
