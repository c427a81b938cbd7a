#include "forms/x11/foreign_form_window.h"

#include "forms/form.h"
#include "forms/x11/x11_platform.h"

namespace morl {

namespace {
constexpr std::uint32_t SizeMessage = 5;  // WM_SIZE
}

ForeignFormWindow::ForeignFormWindow(X11Platform& platform, TForm& form, Window window)
    : platform_(platform),
      window_(platform, window),
      device_([&platform](TColor color) { return platform.ColorToRGB(color); }, platform.PixelsPerInch()) {
    platform_.RegisterWindow(Handle(), form, nullptr);
    if (!window_.Exists()) {
        // An id that names no window: nothing can ever be drawn, so the run ends quietly.
        platform_.RequestEnd();
        return;
    }
    platform_.SetScreenSize(window_.Width(), window_.Height());
    device_.SetTarget(window_.Surface());
    // Called from Xlib's error handling too: flags and the queue only.
    window_.on_gone = [this] { platform_.RequestEnd(); };
    window_.on_resized = [this] {
        platform_.SetScreenSize(window_.Width(), window_.Height());
        PostToForm(SizeMessage);
    };
    window_.on_exposed = [this] { PostToForm(wm::Paint); };
}

ForeignFormWindow::~ForeignFormWindow() {
    device_.SetTarget(nullptr);
    platform_.UnregisterWindow(Handle());
}

void ForeignFormWindow::PostToForm(std::uint32_t message) {
    TMsg msg;
    msg.hwnd = Handle();
    msg.message = message;
    platform_.Post(msg);
}

void ForeignFormWindow::Show(TWindowState) { Invalidate(); }

void ForeignFormWindow::Invalidate() { PostToForm(wm::Paint); }

std::unique_ptr<NativeMemo> ForeignFormWindow::CreateMemo(TMemo&) {
    throw Exception("A text box cannot be placed in a window of another program");
}

void ForeignFormWindow::SetTimer(std::uint32_t id, std::uint32_t interval_ms) {
    platform_.StartTimer(Handle(), id, interval_ms);
}

void ForeignFormWindow::KillTimer(std::uint32_t id) { platform_.StopTimer(Handle(), id); }

}  // namespace morl
