/*
 * Ties a form to the platform's queue through one handle, taken and registered at construction,
 * which then goes with each message and timer request.
 */
#include "forms/desktop/queued_window.h"

#include "forms/desktop/queued_platform.h"

namespace morl {

QueuedWindow::QueuedWindow(QueuedPlatform& platform, TForm& form, Kind kind)
    : platform_(platform), form_(form), handle_(platform.NewHandle()) {
    // Foreign registers null, so the platform gets the handle and form but no window object to
    // flush.
    platform_.RegisterWindow(handle_, form_, kind == Kind::Own ? this : nullptr);
}

// Calls through the stored reference, so the platform must outlive the window.
QueuedWindow::~QueuedWindow() { platform_.UnregisterWindow(handle_); }

void QueuedWindow::Post(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam, TPoint point) {
    TMsg msg;
    msg.hwnd = handle_;
    msg.message = message;
    msg.wParam = wparam;
    msg.lParam = lparam;
    msg.pt = point;
    platform_.Post(msg);
}

void QueuedWindow::SetTimer(std::uint32_t id, std::uint32_t interval_ms) { platform_.StartTimer(handle_, id, interval_ms); }

void QueuedWindow::KillTimer(std::uint32_t id) { platform_.StopTimer(handle_, id); }

}  // namespace morl
