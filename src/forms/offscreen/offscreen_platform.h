#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "forms/offscreen/drawing_trace.h"
#include "forms/offscreen/scripted_mci.h"
#include "forms/desktop/queued_platform.h"

namespace morl {

class OffscreenWindow;
class OffscreenMemo;

// A windowing system without a display. Whoever drives it (a test, morl-render) sets the
// screen and the cursor, posts input, and moves a virtual clock that makes the timers tick;
// windows draw into cairo image surfaces that can be read back or exported.
class OffscreenPlatform : public QueuedPlatform {
public:
    struct ErrorBox {
        std::string caption;
        std::string text;
    };

    OffscreenPlatform(std::int32_t screen_width, std::int32_t screen_height);

    // Driver's side.
    void SetCursorPos(TPoint point) { cursor_ = point; }
    // The monitors of the virtual screen; until set, the screen is the one primary monitor.
    void SetMonitors(std::vector<TMonitor> monitors) { monitors_ = std::move(monitors); }
    // Puts the virtual display to sleep or wakes it.
    void SetDisplayOff(bool off) { display_off_ = off; }
    bool DisplayOff() const override { return display_off_; }
    std::int32_t CursorCounter() const { return cursor_counter_; }
    // Posts a mouse or key message to a window; mouse messages also move the cursor there.
    void PostMouse(WindowHandle window, std::uint32_t message, std::int32_t x, std::int32_t y);
    void PostKey(WindowHandle window, std::uint32_t message, std::uintptr_t key);
    // Moves the virtual clock on and posts a tick for every timer that came due.
    void AdvanceClock(std::uint32_t milliseconds);
    std::uint64_t Clock() const { return clock_ms_; }
    OffscreenWindow* FindWindow(WindowHandle handle) const;

    DrawingTrace trace;
    std::vector<ErrorBox> error_boxes;
    // The media device's answers and the log of what it was asked.
    MciScript mci;
    // The piece that is playing comes to its end: the device stops at the end and tells the
    // player that asked to be notified.
    void FinishPiece();
    // How many times a part of a window was asked to repaint.
    int invalidations = 0;
    WindowHandle FocusedHandle() const { return focused_; }
    OffscreenMemo* FindMemo(WindowHandle handle) const;
    // Types text into whatever has the keyboard focus, as WM_CHAR messages.
    void PostText(const std::string& text);
    // Called for every error box as well, so a command-line driver can print it.
    std::function<void(const ErrorBox&)> on_error_box;

    // Platform.
    std::unique_ptr<NativeWindow> CreateNativeWindow(TForm& form) override;
    // The screen is the primary monitor.
    std::int32_t ScreenWidth() const override { return monitors_.empty() ? screen_width_ : monitors_.front().Width(); }
    std::int32_t ScreenHeight() const override {
        return monitors_.empty() ? screen_height_ : monitors_.front().Height();
    }
    std::int32_t PixelsPerInch() const override { return 96; }
    std::vector<TMonitor> Monitors() const override {
        return monitors_.empty() ? Platform::Monitors() : monitors_;
    }
    TPoint GetCursorPos() const override { return cursor_; }
    std::int32_t ShowCursor(bool show) override { return cursor_counter_ += show ? 1 : -1; }
    void ShowErrorBox(const std::string& caption, const std::string& text) override;

    // For the windows.
    void SetFocusedHandle(WindowHandle handle) { focused_ = handle; }
    void Activate(OffscreenWindow& window);
    void RegisterMemo(OffscreenMemo& memo);
    void UnregisterMemo(OffscreenMemo& memo);

protected:
    // QueuedPlatform: a virtual clock that only the driver, or a wait with a timer running,
    // moves on.
    std::uint64_t NowMs() const override { return clock_ms_; }
    bool WaitForEvents(std::optional<std::uint64_t> until_ms) override;
    TPoint MessagePoint() const override { return cursor_; }
    void DispatchToForm(TForm& form, const TMsg& msg) override;
    void DispatchOther(const TMsg& msg) override;
    std::unique_ptr<MciDevice> CreateMediaDevice(const MediaNotifier& notify) override;

private:
    std::int32_t screen_width_;
    std::int32_t screen_height_;
    std::vector<TMonitor> monitors_;
    bool display_off_ = false;
    TPoint cursor_;
    std::int32_t cursor_counter_ = 0;
    std::uint64_t clock_ms_ = 0;
    std::map<WindowHandle, OffscreenMemo*> memos_;
    WindowHandle focused_ = 0;

    friend class OffscreenWindow;
};

}  // namespace morl
