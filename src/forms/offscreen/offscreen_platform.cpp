#include "forms/offscreen/offscreen_platform.h"

#include <algorithm>

#include "forms/form.h"
#include "forms/offscreen/offscreen_memo.h"
#include "forms/offscreen/offscreen_window.h"

namespace morl {

OffscreenPlatform::OffscreenPlatform(std::int32_t screen_width, std::int32_t screen_height)
    : screen_width_(screen_width), screen_height_(screen_height) {}

std::unique_ptr<NativeWindow> OffscreenPlatform::CreateNativeWindow(TForm& form) {
    return std::make_unique<OffscreenWindow>(*this, form, NewHandle());
}

OffscreenMemo* OffscreenPlatform::FindMemo(WindowHandle handle) const {
    const auto found = memos_.find(handle);
    return found == memos_.end() ? nullptr : found->second;
}

void OffscreenPlatform::RegisterMemo(OffscreenMemo& memo) { memos_[memo.Handle()] = &memo; }

void OffscreenPlatform::UnregisterMemo(OffscreenMemo& memo) { memos_.erase(memo.Handle()); }

void OffscreenPlatform::Activate(OffscreenWindow& window) {
    focused_ = window.Handle();
    window.Form().Activated();
}

void OffscreenPlatform::PostText(const std::string& text) {
    for (char ch : text) {
        TMsg msg;
        msg.hwnd = focused_;
        msg.message = wm::Char;
        msg.wParam = static_cast<unsigned char>(ch);
        Post(msg);
    }
}

void OffscreenPlatform::RegisterWindow(OffscreenWindow& window) { windows_[window.Handle()] = &window; }

void OffscreenPlatform::UnregisterWindow(OffscreenWindow& window) {
    windows_.erase(window.Handle());
    std::erase_if(timers_, [&](const Timer& timer) { return timer.window == window.Handle(); });
    queue_.DropWindow(window.Handle());
}

OffscreenWindow* OffscreenPlatform::FindWindow(WindowHandle handle) const {
    const auto found = windows_.find(handle);
    return found == windows_.end() ? nullptr : found->second;
}

void OffscreenPlatform::Post(const TMsg& msg) {
    TMsg stamped = msg;
    stamped.time = static_cast<std::uint32_t>(clock_ms_);
    if (stamped.pt == TPoint{}) stamped.pt = cursor_;
    queue_.Push(stamped);
}

void OffscreenPlatform::PostMouse(WindowHandle window, std::uint32_t message, std::int32_t x, std::int32_t y) {
    TPoint origin;
    if (const OffscreenWindow* target = FindWindow(window)) origin = target->Origin();
    cursor_ = TPoint{origin.x + x, origin.y + y};
    TMsg msg;
    msg.hwnd = window;
    msg.message = message;
    msg.lParam = MakeMouseLParam(x, y);
    msg.pt = cursor_;
    Post(msg);
}

void OffscreenPlatform::PostKey(WindowHandle window, std::uint32_t message, std::uintptr_t key) {
    TMsg msg;
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = key;
    msg.lParam = 1;  // repeat count 1
    Post(msg);
}

void OffscreenPlatform::PostPaint(WindowHandle window) {
    // One paint message per window at most, as the system merges invalid regions.
    if (queue_.Waiting(window, wm::Paint)) return;
    TMsg msg;
    msg.hwnd = window;
    msg.message = wm::Paint;
    Post(msg);
}

void OffscreenPlatform::StartTimer(WindowHandle window, std::uint32_t id, std::uint32_t interval_ms) {
    StopTimer(window, id);
    timers_.push_back(Timer{window, id, interval_ms, clock_ms_ + interval_ms});
}

void OffscreenPlatform::StopTimer(WindowHandle window, std::uint32_t id) {
    std::erase_if(timers_, [&](const Timer& timer) { return timer.window == window && timer.id == id; });
    queue_.Drop(window, wm::Timer, id);
}

bool OffscreenPlatform::TimerRunning(WindowHandle window, std::uint32_t id) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const Timer& timer) { return timer.window == window && timer.id == id; });
}

bool OffscreenPlatform::TimerPending(const Timer& timer) const {
    return queue_.Waiting(timer.window, wm::Timer, timer.id);
}

void OffscreenPlatform::AdvanceClock(std::uint32_t milliseconds) {
    clock_ms_ += milliseconds;
    // Like the system's timers, a late timer posts one tick, not one per missed interval.
    std::vector<TMsg> due;
    for (Timer& timer : timers_) {
        if (timer.due_ms > clock_ms_) continue;
        timer.due_ms = clock_ms_ + timer.interval_ms;
        if (TimerPending(timer)) continue;
        TMsg msg;
        msg.hwnd = timer.window;
        msg.message = wm::Timer;
        msg.wParam = timer.id;
        due.push_back(msg);
    }
    for (const TMsg& msg : due) Post(msg);
}

bool OffscreenPlatform::WaitMessage(TMsg& msg) {
    if (quit_) return false;
    if (queue_.Empty() && !timers_.empty()) {
        // Nothing else can happen before the next timer comes due: move the clock there.
        const auto next = std::min_element(timers_.begin(), timers_.end(),
                                           [](const Timer& a, const Timer& b) { return a.due_ms < b.due_ms; });
        AdvanceClock(static_cast<std::uint32_t>(next->due_ms > clock_ms_ ? next->due_ms - clock_ms_ : 0));
    }
    // With no message and no timer, nothing could ever arrive: end the loop instead of hanging.
    return TakeWaitingMessage(msg);
}

bool OffscreenPlatform::TakeWaitingMessage(TMsg& msg) {
    return !quit_ && queue_.Take(msg);
}

void OffscreenPlatform::Dispatch(const TMsg& msg) {
    if (OffscreenWindow* window = FindWindow(msg.hwnd)) {
        window->Form().WndProc(msg);
        // The memos are child windows: they paint over their form.
        if (msg.message == wm::Paint) {
            for (const auto& memo : window->Form().Memos()) {
                if (auto* native = dynamic_cast<OffscreenMemo*>(memo->Native())) native->Paint(window->Device());
            }
        }
    } else if (auto device = mci_devices_.find(msg.hwnd); device != mci_devices_.end()) {
        if (msg.message == mci::NotifyMessage) device->second->Player().HandleNotify(static_cast<std::uint32_t>(msg.wParam));
    } else if (OffscreenMemo* memo = FindMemo(msg.hwnd)) {
        if (msg.message == wm::Char) memo->Type(static_cast<std::uint32_t>(msg.wParam));
        if (msg.message == wm::MouseMove && memo->Memo().OnMouseMove) {
            const TPoint point = MousePoint(msg);
            memo->Memo().OnMouseMove(&memo->Memo(), TShiftState{}, point.x, point.y);
        }
    }
}

TColor OffscreenPlatform::ColorToRGB(TColor color) const { return WindowsDefaultColorToRGB(color); }

std::unique_ptr<MciDevice> OffscreenPlatform::CreateMciDevice(TMediaPlayer& player) {
    return std::make_unique<ScriptedMciDevice>(*this, player);
}

void OffscreenPlatform::FinishPiece() {
    mci.mode = mci::ModeStop;
    mci.position = mci.length;
    if (mci.play_pending_notify) {
        mci.play_pending_notify = false;
        TMsg msg;
        msg.hwnd = mci.notify_window;
        msg.message = mci::NotifyMessage;
        msg.wParam = mci::NotifySuccessful;
        Post(msg);
    }
}

void OffscreenPlatform::ShowErrorBox(const std::string& caption, const std::string& text) {
    error_boxes.push_back(ErrorBox{caption, text});
    if (on_error_box) on_error_box(error_boxes.back());
}

}  // namespace morl
