#pragma once
#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "forms/desktop/desktop_platform.h"
#include "forms/x11/display_power.h"
#include "forms/x11/frame_marker.h"

namespace morl {

class X11Window;
class ForeignWindow;

// The Linux desktop on X: FLTK's windows, event loop and text box on an X server, drawn with
// the shared cairo device. FLTK works by callbacks; this platform turns its events and
// timeouts into the framework's message records in the shared queue, and waits on FLTK's
// wait, so the application's loop and its OnMessage filter work as they do everywhere else.
class X11Platform : public DesktopPlatform {
public:
    // Takes the connection given (it then owns it), or opens the display named by $DISPLAY;
    // throws when there is none. Loads the program's font aliases before anything can draw text.
    explicit X11Platform(Display* display = nullptr);
    ~X11Platform() override;
    X11Platform(const X11Platform&) = delete;
    X11Platform& operator=(const X11Platform&) = delete;

    Display* XDisplay() const { return display_; }

    // The saver's window (made for the form whose role is the saver's) draws into this existing
    // window instead of being one of its own: the daemon's window, or the root window. Every
    // other form, and the saver after DrawSaverInto(0), gets a window of its own.
    void DrawSaverInto(Window window) { saver_target_ = window; }
    // Called (inside the message loop) when an attached foreign window changed its size.
    std::function<void()> on_target_resized;
    // Makes everything drawn so far reach the server, with a mark behind it (FrameMarker).
    void FlushDrawing();
    // True while the server has not yet carried out the drawing last sent: a timer's tick
    // due meanwhile is dropped (with one a second let through, for what else the ticks keep
    // going), so frames never pile up in the server.
    bool FramePending() const { return frame_marker_ && frame_marker_->Pending(); }

    // Platform.
    std::unique_ptr<NativeWindow> CreateNativeWindow(TForm& form) override;
    std::int32_t PixelsPerInch() const override { return 96; }
    TPoint GetCursorPos() const override;
    void CursorPosTold(TPoint at) override;
    // Asked of the server's DPMS at every call (a round trip): a tick a frame apart.
    bool DisplayOff() const override { return display_power_ && display_power_->Asleep(); }

    // For the windows.
    void RegisterForeign(ForeignWindow& window);
    void UnregisterForeign(ForeignWindow& window);
    // True when the pointer is somewhere else than at the last move reported.
    bool PointerMovedTo(TPoint root_position);
    // What a reported pointer position is shifted by (see first_motion_is_reference_).
    TPoint PointerOffset() const { return pointer_offset_; }
    // X errors about a window that another client destroyed mark it gone instead of
    // ending or flooding the program.
    void WindowErrored(Window window);

protected:
    // QueuedPlatform: FLTK's wait, and a pipe that ends it.
    bool WaitForEvents(std::optional<std::uint64_t> until_ms) override;
    void PollEvents() override;
    void Wake() override;
    void DispatchToForm(TForm& form, const TMsg& msg) override;
    bool TimerMayTick(WindowHandle window) override;
    // DesktopPlatform: the end signals beside FLTK's other sources, the cursor on every window
    // of ours, FLTK's alert box.
    void WatchEndSignals(int fd) override;
    void CursorChanged() override;
    void ShowBox(const std::string& caption, const std::string& text) override;

private:
    static int SystemEvent(void* event, void* data);
    static void SignalArrived(int fd, void* data);
    static void WakeArrived(int fd, void* data);
    // The windows of our own (not the foreign ones forms draw into).
    template <typename Visit>
    void ForEachOwnWindow(Visit visit) const;
    // Reads the monitors as the server has them now; the windows hear of a change.
    void ArrangeServerMonitors();
    // After FLTK's wait: the monitors again, if the server told of a change meanwhile.
    void FollowMonitorChanges();

    Display* display_ = nullptr;
    std::optional<DisplayPower> display_power_;
    std::optional<FrameMarker> frame_marker_;
    std::map<WindowHandle, std::uint64_t> last_tick_;
    int randr_event_base_ = -1;
    bool monitors_changed_ = false;
    bool waiting_ = false;
    std::map<Window, ForeignWindow*> foreign_;
    Window saver_target_ = 0;  // 0: the saver makes a window of its own
    TPoint last_pointer_{-1, -1};
    // XWayland knows where the pointer is only once an X window has seen it: until then the
    // position it tells is stale. There, when the pointer's place was asked before any motion,
    // the first motion is that place (no move), and later ones are reported from it.
    bool first_motion_is_reference_ = false;
    bool motion_seen_ = false;
    std::optional<TPoint> told_before_motion_;
    TPoint pointer_offset_{0, 0};
    // A message posted while FLTK waits (from one of its handlers) must end that wait: a byte
    // here does.
    int wake_pipe_[2] = {-1, -1};

    friend class X11Window;
};

}  // namespace morl
