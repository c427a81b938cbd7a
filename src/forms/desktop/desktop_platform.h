#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "forms/desktop/monitor_layout.h"
#include "forms/desktop/queued_platform.h"
#include "system/end_signals.h"

namespace morl {

// What every Linux desktop backend (X11, Wayland) shares above the queued core: the monotonic
// clock, the end signals and the end of every loop, the screen the saver sees and its
// monitors (and telling the forms when they change), the cursor's display counter, the error
// report on standard error, and sending every window's drawing on before a wait. A backend
// supplies its windows, the wait on its connection, and what its system adds to each of these.
class DesktopPlatform : public QueuedPlatform {
public:
    // SIGTERM, SIGINT and SIGHUP end the message loop (and every wait of this platform)
    // instead of the process, so that windows, grabs, the cursor and the music are given back.
    void EndOnSignals();
    // True once something has asked every loop to end: a signal, or a window or output that
    // the run depends on went away.
    bool Ending() const { return ending_; }
    void RequestEnd();
    // The same from another thread (once EndOnSignals has run): the loop hears it as it hears
    // an end signal.
    void RequestEndFromAnyThread() const { end_signals_.Request(); }
    // Ends every loop because the run cannot go on (no output to show on, no memory to draw
    // in, the connection to the display server lost), with one line on standard error that
    // says why; the program then exits with 1. Only the first reason is told.
    void EndWithError(const std::string& why);
    bool EndedWithError() const { return ended_with_error_; }
    // Handles the system's events for the given time, or until the platform is ending.
    void Pause(std::uint32_t milliseconds);

    // The screen the saver sees, for a saver in a window of its own or of another program's:
    // one monitor of this size, whatever the desktop's monitors are.
    void SetScreenSize(std::int32_t width, std::int32_t height);
    bool ScreenFixed() const { return fixed_screen_.has_value(); }
    // The primary monitor's corner in the desktop's space: the framework's (0, 0).
    TPoint Origin() const { return layout_.origin; }
    // Whether hiding the cursor takes effect: not over windows that belong to someone else,
    // nor where the saver is something to look at.
    void SetCursorHiding(bool enabled) { cursor_hiding_ = enabled; }
    bool CursorHidden() const { return cursor_hiding_ && cursor_counter_ < 0; }

    // Platform.
    std::int32_t ScreenWidth() const override { return Monitors().front().Width(); }
    std::int32_t ScreenHeight() const override { return Monitors().front().Height(); }
    std::vector<TMonitor> Monitors() const override;
    std::int32_t ShowCursor(bool show) override;
    // The report goes to standard error, where a terminal or the session's log keeps it, and
    // into a box where the desktop shows one.
    void ShowErrorBox(const std::string& caption, const std::string& text) override;

protected:
    DesktopPlatform() = default;

    // QueuedPlatform: the monotonic clock.
    std::uint64_t NowMs() const override;

    // The end of the pipe the end signals write to (-1 until EndOnSignals), for the backend's
    // wait to watch beside its connection; when it is readable, EndSignalArrived.
    int EndSignalsFd() const { return end_signals_.ReadEnd(); }
    void EndSignalArrived();
    // The backend starts watching the end signals' pipe.
    virtual void WatchEndSignals(int /*fd*/) {}
    // The cursor's display counter changed: the backend shows or hides it where it can.
    virtual void CursorChanged() {}
    // The box of an error report, where the desktop has one.
    virtual void ShowBox(const std::string& /*caption*/, const std::string& /*text*/) {}

    // Takes the monitors as the desktop reports them, in its own space, with the index of the
    // primary; no monitors: one of the screen's size. When the monitors then differ from those
    // arranged before, every window is told (MonitorsChanged); the first arrangement is news
    // to no one.
    void ArrangeDesktopMonitors(const std::vector<TRect>& in_desktop, std::size_t primary, std::int32_t screen_width,
                                std::int32_t screen_height);
    // Sends every own window's drawing on to the display.
    void FlushWindows();

private:
    bool ending_ = false;
    bool ended_with_error_ = false;
    EndSignals end_signals_;
    MonitorLayout layout_{{TMonitor{TRect{0, 0, 1024, 768}, true}}, TPoint{0, 0}};
    bool arranged_ = false;
    std::optional<TRect> fixed_screen_;
    bool cursor_hiding_ = true;
    std::int32_t cursor_counter_ = 0;
};

}  // namespace morl
