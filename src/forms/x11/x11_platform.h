#pragma once
#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "forms/end_signals.h"
#include "forms/queued_platform.h"
#include "forms/x11/x11_monitors.h"

namespace morl {

class X11Window;
class ForeignWindow;

// The Linux desktop: FLTK's windows, event loop and text box on an X server, drawn with the
// shared cairo device. FLTK works by callbacks; this platform turns its events and timeouts
// into the framework's message records in the shared queue, and waits on FLTK's wait, so
// the application's loop and its OnMessage filter work as they do everywhere else.
class X11Platform : public QueuedPlatform {
public:
    // Opens the display named by $DISPLAY; throws when there is none. Loads the program's
    // font aliases before anything can draw text.
    X11Platform();
    ~X11Platform() override;
    X11Platform(const X11Platform&) = delete;
    X11Platform& operator=(const X11Platform&) = delete;

    Display* XDisplay() const { return display_; }

    // SIGTERM, SIGINT and SIGHUP end the message loop (and every wait of this platform)
    // instead of the process, so windows, grabs and the cursor are given back.
    void EndOnSignals();
    // True once something has asked every loop to end: a signal, or a foreign window that
    // went away.
    bool Ending() const { return ending_; }
    void RequestEnd();

    // The next form window created draws into this existing window instead of making one of
    // its own (the daemon's window, or the root window).
    void AttachNextFormTo(Window window) { attach_next_to_ = window; }
    // The screen the saver sees: by default the primary monitor; a hack mode makes it the size
    // of the window it draws into, as the one monitor there is.
    void SetScreenSize(std::int32_t width, std::int32_t height);
    // The primary monitor's corner on the root window: the framework's (0, 0).
    TPoint Origin() const { return layout_.origin; }
    // Whether hiding the cursor takes effect: not in windows that belong to someone else.
    void SetCursorHiding(bool enabled) { cursor_hiding_ = enabled; }
    bool CursorHidden() const { return cursor_hiding_ && cursor_counter_ < 0; }
    // Called (inside the message loop) when an attached foreign window changed its size.
    std::function<void()> on_target_resized;
    // Waits for events up to the given time, or until the platform is ending.
    void Pause(std::uint32_t milliseconds);
    // Makes everything drawn so far reach the server.
    void FlushDrawing();

    // Platform.
    std::unique_ptr<NativeWindow> CreateNativeWindow(TForm& form) override;
    std::int32_t ScreenWidth() const override;
    std::int32_t ScreenHeight() const override;
    std::int32_t PixelsPerInch() const override { return 96; }
    std::vector<TMonitor> Monitors() const override { return layout_.monitors; }
    TPoint GetCursorPos() const override;
    std::int32_t ShowCursor(bool show) override;
    TColor ColorToRGB(TColor color) const override;
    void ShowErrorBox(const std::string& caption, const std::string& text) override;

    // For the windows.
    void RegisterForeign(ForeignWindow& window);
    void UnregisterForeign(ForeignWindow& window);
    // True when the pointer is somewhere else than at the last move reported.
    bool PointerMovedTo(TPoint root_position);
    // X errors about a window that another client destroyed mark it gone instead of
    // ending or flooding the program.
    void WindowErrored(Window window);

protected:
    // QueuedPlatform: the monotonic clock, FLTK's wait, and a pipe that ends it.
    std::uint64_t NowMs() const override;
    bool WaitForEvents(std::optional<std::uint64_t> until_ms) override;
    void PollEvents() override;
    void Wake() override;
    void DispatchToForm(TForm& form, const TMsg& msg) override;

private:
    static int SystemEvent(void* event, void* data);
    static void SignalArrived(int fd, void* data);
    static void WakeArrived(int fd, void* data);
    void ApplyCursor();
    // The windows of our own (not the foreign ones forms draw into).
    template <typename Visit>
    void ForEachOwnWindow(Visit visit) const;

    Display* display_ = nullptr;
    bool ending_ = false;
    bool waiting_ = false;
    std::map<Window, ForeignWindow*> foreign_;
    Window attach_next_to_ = 0;
    // Read once, as the saver reads the screen's size once.
    MonitorLayout layout_;
    std::int32_t cursor_counter_ = 0;
    TPoint last_pointer_{-1, -1};
    bool cursor_hiding_ = true;
    EndSignals end_signals_;
    // A message posted while FLTK waits (from one of its handlers) must end that wait: a byte
    // here does.
    int wake_pipe_[2] = {-1, -1};

    friend class X11Window;
};

}  // namespace morl
