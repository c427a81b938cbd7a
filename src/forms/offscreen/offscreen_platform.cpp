/*
 * Stands in for a desktop by turning the driver's calls into queued messages. PostMouse, PostKey,
 * PostText and FinishPiece only post; effects come when the messages are dispatched, to a form
 * through DispatchToForm or to a memo through DispatchOther. Time is a counter that moves in
 * AdvanceClock alone, which also posts the timers that came due. Keyboard text goes to the one
 * focused handle, set by activating a window or focusing a memo.
 */
#include "forms/offscreen/offscreen_platform.h"

#include <algorithm>

#include "forms/cairo/font_aliases.h"
#include "forms/form.h"
#include "forms/offscreen/offscreen_memo.h"
#include "forms/offscreen/offscreen_window.h"

namespace morl {

OffscreenPlatform::OffscreenPlatform(std::int32_t screen_width, std::int32_t screen_height)
    : screen_width_(screen_width), screen_height_(screen_height) {
    // The desktop's font names, as the desktop backends have them, before any text is drawn.
    LoadFontAliases();
}

std::unique_ptr<NativeWindow> OffscreenPlatform::CreateNativeWindow(TForm& form) {
    return std::make_unique<OffscreenWindow>(*this, form);
}

OffscreenMemo* OffscreenPlatform::FindMemo(WindowHandle handle) const {
    const auto found = memos_.find(handle);
    return found == memos_.end() ? nullptr : found->second;
}

// The map does not own the memos; each one's destructor takes its entry out, so no pointer
// outlives its memo.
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
        // The cast keeps bytes above 127 from being sign-extended into huge values. Each byte
        // becomes a message of its own.
        msg.wParam = static_cast<unsigned char>(ch);
        Post(msg);
    }
}

OffscreenWindow* OffscreenPlatform::FindWindow(WindowHandle handle) const {
    const RegisteredWindow* window = FindRegistered(handle);
    // The downcast holds because CreateNativeWindow makes nothing but OffscreenWindow objects.
    return window ? static_cast<OffscreenWindow*>(window->native) : nullptr;
}

void OffscreenPlatform::PostMouse(WindowHandle window, std::uint32_t message, std::int32_t x, std::int32_t y) {
    TPoint origin;
    if (const OffscreenWindow* target = FindWindow(window)) origin = target->Origin();
    // The message carries client coordinates in lParam and screen coordinates in pt: with the
    // window at (100, 50), a mouse position of (10, 20) puts the cursor at (110, 70).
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

void OffscreenPlatform::AdvanceClock(std::uint32_t milliseconds) {
    clock_ms_ += milliseconds;
    PostDueTimers();
}

// The limit is an absolute time on the virtual clock: with the clock at 1000 and a limit of 1250
// it advances by 250. A limit already passed advances by 0, which still posts the due timers.
bool OffscreenPlatform::WaitForEvents(std::optional<std::uint64_t> until_ms) {
    // With no message and no timer, nothing could ever arrive: end the loop instead of hanging.
    if (!until_ms) return false;
    // Nothing else can happen before the next timer comes due: move the clock there.
    AdvanceClock(static_cast<std::uint32_t>(*until_ms > clock_ms_ ? *until_ms - clock_ms_ : 0));
    return true;
}

void OffscreenPlatform::DispatchToForm(TForm& form, const TMsg& msg) {
    // The form must paint first, or its own drawing would cover the memos.
    form.WndProc(msg);
    // The memos are child windows: they paint over their form.
    if (msg.message == wm::Paint) {
        OffscreenWindow* window = FindWindow(msg.hwnd);
        for (const auto& memo : form.Memos()) {
            // A memo whose native box has not been created yet gives null here and is skipped.
            if (auto* native = dynamic_cast<OffscreenMemo*>(memo->Native()); native && window) {
                native->Paint(window->Device());
            }
        }
    }
}

void OffscreenPlatform::DispatchOther(const TMsg& msg) {
    if (OffscreenMemo* memo = FindMemo(msg.hwnd)) {
        if (msg.message == wm::Char) memo->Type(static_cast<std::uint32_t>(msg.wParam));
        if (msg.message == wm::MouseMove && memo->Memo().OnMouseMove) {
            const TPoint point = MousePoint(msg);
            memo->Memo().OnMouseMove(&memo->Memo(), TShiftState{}, point.x, point.y);
        }
    }
}

std::unique_ptr<MciDevice> OffscreenPlatform::CreateMediaDevice(const MediaNotifier& notify) {
    return std::make_unique<ScriptedMciDevice>(mci, notify);
}

void OffscreenPlatform::FinishPiece() {
    // The state changes before the notification is posted, so whoever handles it finds the device
    // stopped at the end.
    mci.mode = mci::ModeStop;
    mci.position = mci.length;
    if (mci.play_pending_notify) {
        // Clearing the flag makes the notification one-shot: a second call posts nothing until it
        // is set again.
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
