#include "forms/desktop/desktop_platform.h"

#include <chrono>
#include <cstdio>

#include "forms/desktop/queued_window.h"

namespace morl {

void DesktopPlatform::EndOnSignals() {
    if (end_signals_.Catch()) WatchEndSignals(end_signals_.ReadEnd());
}

void DesktopPlatform::EndSignalArrived() {
    DrainPipe(end_signals_.ReadEnd());
    RequestEnd();
}

void DesktopPlatform::RequestEnd() {
    ending_ = true;
    PostQuit();
}

void DesktopPlatform::EndWithError(const std::string& why) {
    if (!ended_with_error_) std::fprintf(stderr, "morl: %s\n", why.c_str());
    ended_with_error_ = true;
    RequestEnd();
}

void DesktopPlatform::Pause(std::uint32_t milliseconds) {
    const std::uint64_t deadline = NowMs() + milliseconds;
    while (!ending_ && NowMs() < deadline) {
        WaitForEvents(deadline);
        PostDueTimers();
    }
}

std::uint64_t DesktopPlatform::NowMs() const {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void DesktopPlatform::SetScreenSize(std::int32_t width, std::int32_t height) {
    fixed_screen_ = TRect{0, 0, width, height};
}

std::vector<TMonitor> DesktopPlatform::Monitors() const {
    if (fixed_screen_) return {TMonitor{*fixed_screen_, true}};
    return layout_.monitors;
}

void DesktopPlatform::ArrangeDesktopMonitors(const std::vector<TRect>& in_desktop, std::size_t primary,
                                             std::int32_t screen_width, std::int32_t screen_height) {
    MonitorLayout layout = ArrangeMonitors(in_desktop, primary, screen_width, screen_height);
    const bool changed = arranged_ && layout.monitors != layout_.monitors;
    layout_ = std::move(layout);
    arranged_ = true;
    if (!changed) return;
    for (const auto& [handle, window] : Windows()) {
        if (Queue().Waiting(handle, wm::MonitorsChanged)) continue;
        TMsg msg;
        msg.hwnd = handle;
        msg.message = wm::MonitorsChanged;
        Post(msg);
    }
}

std::int32_t DesktopPlatform::ShowCursor(bool show) {
    cursor_counter_ += show ? 1 : -1;
    CursorChanged();
    return cursor_counter_;
}

void DesktopPlatform::ShowErrorBox(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    ShowBox(caption, text);
}

void DesktopPlatform::FlushWindows() {
    for (const auto& [handle, window] : Windows()) {
        if (window.native) window.native->Flush();
    }
}

}  // namespace morl
