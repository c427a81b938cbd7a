#include "forms/x11/foreign_form_window.h"

#include "forms/form.h"
#include "forms/x11/x11_platform.h"

namespace morl {

namespace {
constexpr std::uint32_t SizeMessage = 5;  // WM_SIZE
}

ForeignFormWindow::ForeignFormWindow(X11Platform& platform, TForm& form, Window window)
    : QueuedWindow(platform, form, Kind::Foreign),
      platform_(platform),
      window_(platform, window),
      device_(WindowDevice(platform)) {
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
        Post(SizeMessage);
    };
    window_.on_exposed = [this] { Post(wm::Paint); };
}

ForeignFormWindow::~ForeignFormWindow() { device_.SetTarget(nullptr); }

void ForeignFormWindow::Show(TWindowState) { Invalidate(); }

void ForeignFormWindow::Invalidate() { Post(wm::Paint); }

std::unique_ptr<NativeMemo> ForeignFormWindow::CreateMemo(TMemo&) {
    throw Exception("A text box cannot be placed in a window of another program");
}

}  // namespace morl
