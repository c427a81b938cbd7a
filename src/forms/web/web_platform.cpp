#include "forms/web/web_platform.h"

#include <algorithm>

#include "forms/application.h"
#include "forms/desktop/key_symbols.h"
#include "forms/form.h"
#include "forms/messages.h"
#include "forms/web/web_canvas.h"
#include "forms/web/web_window.h"

namespace morl {

WebPlatform::WebPlatform(std::int32_t width, std::int32_t height) { SetScreenSize(width, height); }

WebPlatform::~WebPlatform() = default;

std::unique_ptr<NativeWindow> WebPlatform::CreateNativeWindow(TForm& form) {
    return std::make_unique<WebWindow>(*this, form);
}

void WebPlatform::ForgetCanvasWindow(WebWindow& window) {
    if (window_ == &window) window_ = nullptr;
}

std::uint64_t WebPlatform::NowMs() const { return manual_clock_ ? *manual_clock_ : DesktopPlatform::NowMs(); }

void WebPlatform::AdvanceClock(std::uint32_t milliseconds) {
    if (!manual_clock_) return;
    *manual_clock_ += milliseconds;
    Frame();
}

bool WebPlatform::WaitForEvents(std::optional<std::uint64_t>) {
    // Nothing here waits: the browser calls Frame when there is something to do.
    return false;
}

void WebPlatform::CursorChanged() { ShowCanvasCursor(!CursorHidden()); }

void WebPlatform::Frame() {
    ticked_.clear();
    if (Application) Application->ProcessMessages();
    FlushWindows();
}

bool WebPlatform::TimerMayTick(WindowHandle window) {
    return std::find(ticked_.begin(), ticked_.end(), window) == ticked_.end();
}

void WebPlatform::DispatchToForm(TForm& form, const TMsg& msg) {
    if (msg.message == wm::Timer) ticked_.push_back(msg.hwnd);
    DesktopPlatform::DispatchToForm(form, msg);
}

void WebPlatform::PointerMoved(double x, double y) {
    const TPoint at{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
    // The first place the page tells is no move: it is where the pointer was all along.
    if (!pointer_.Placed()) {
        pointer_.PlaceAt(at);
        return;
    }
    pointer_.MoveTo(at);
    if (!window_) return;
    const TPoint position = pointer_.Position();
    window_->Post(wm::MouseMove, 0, MakeMouseLParam(position.x, position.y), position);
}

void WebPlatform::ButtonChanged(int button, bool down, double x, double y) {
    const TPoint client{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
    if (!pointer_.Placed()) pointer_.PlaceAt(client);
    if (!window_) return;
    std::uint32_t message = 0;
    switch (button) {
        case 0: message = down ? wm::LButtonDown : wm::LButtonUp; break;
        case 2: message = down ? wm::RButtonDown : wm::RButtonUp; break;
        default: return;
    }
    window_->Post(message, 0, MakeMouseLParam(client.x, client.y), pointer_.Position());
}

void WebPlatform::KeyChanged(std::uint32_t key_code, bool down, bool alt_held) {
    if (!window_) return;
    const KeyMessage key = KeyMessageFor(key_code, down, alt_held);
    window_->Post(key.message, key.virtual_key, 1, pointer_.Position());
}

}  // namespace morl
