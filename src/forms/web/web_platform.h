#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "forms/desktop/desktop_platform.h"
#include "forms/desktop/pointer_reference.h"

namespace morl {

class WebWindow;

// The framework in a browser page: the saver's windows draw into cairo images that the page
// shows on its canvas, frames are paced by the browser's animation frames (nothing here ever
// blocks: each frame handles what is due and returns), and the page's pointer, keys and touches
// become the framework's messages. The screen is the canvas, one monitor.
class WebPlatform : public DesktopPlatform {
public:
    // A screen of the canvas's size, in the canvas's pixels.
    WebPlatform(std::int32_t width, std::int32_t height);
    ~WebPlatform() override;
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

    // One animation frame: handles the input and the timers that came due since the last,
    // then shows what was drawn. A tick that came due between two frames is drawn at the next.
    void Frame();
    // The clock moves only when told (a check reads the canvas at an exact tick); until then it
    // is the browser's.
    void UseManualClock() { manual_clock_ = 0; }
    void AdvanceClock(std::uint32_t milliseconds);

    // The page's input, in the canvas's pixels: posted to the window that shows there.
    void PointerMoved(double x, double y);
    void ButtonChanged(int button, bool down, double x, double y);
    // A key by the browser's key code, which is the Windows virtual-key code.
    void KeyChanged(std::uint32_t key_code, bool down, bool alt_held);

    // Platform.
    std::unique_ptr<NativeWindow> CreateNativeWindow(TForm& form) override;
    std::int32_t PixelsPerInch() const override { return 96; }
    TPoint GetCursorPos() const override { return pointer_.Position(); }

    // The window the canvas shows (the saver's), or none.
    void SetCanvasWindow(WebWindow& window) { window_ = &window; }
    void ForgetCanvasWindow(WebWindow& window);

protected:
    std::uint64_t NowMs() const override;
    bool WaitForEvents(std::optional<std::uint64_t> until_ms) override;
    // DesktopPlatform: the arrow over the canvas.
    void CursorChanged() override;
    // One tick of a window's timers in each animation frame. A tick that takes longer than its
    // timer's interval (on a large canvas) would otherwise find the next one due before the
    // frame's messages ran out, and the frame would never end: the page would hang.
    bool TimerMayTick(WindowHandle window) override;
    void DispatchToForm(TForm& form, const TMsg& msg) override;

private:
    std::vector<WindowHandle> ticked_;  // the windows whose timers ticked in this frame
    WebWindow* window_ = nullptr;  // the saver's window, the one the canvas shows
    std::optional<std::uint64_t> manual_clock_;
    PointerReference pointer_;
};

}  // namespace morl
