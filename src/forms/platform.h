#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "forms/canvas.h"
#include "forms/messages.h"
#include "forms/types.h"

namespace morl {

class TForm;
class TMemo;
class TMediaPlayer;
class MciDevice;

// What a memo asks of its native text box.
class NativeMemo {
public:
    virtual ~NativeMemo() = default;
    virtual WindowHandle Handle() const = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual std::string Text() const = 0;
    virtual void SetFocus() = 0;
    virtual bool Focused() const = 0;
};

enum class TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
// fsStayOnTop: the window stays above every window that is not top-most as well.
enum class TFormStyle { fsNormal, fsStayOnTop };
// How a window meets a screen of more than 96 dpi, on a system that scales windows
// (Windows at 125% and more): psScreenPixels, it draws in the screen's own pixels, each
// monitor's at its own scale, as sharp and as many as there are; psSystemScaled, it is laid
// out in the pixels of a 96-dpi screen and the system enlarges the whole window, so it keeps
// its look at any scale. Systems that do not scale windows draw both kinds in screen pixels.
enum class TPixelScaling { psScreenPixels, psSystemScaled };

// What a form asks of its native window.
class NativeWindow {
public:
    virtual ~NativeWindow() = default;
    virtual WindowHandle Handle() const = 0;
    virtual void Show(TWindowState state) = 0;
    virtual void Hide() = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetBounds(std::int32_t left, std::int32_t top, std::int32_t client_width,
                           std::int32_t client_height) = 0;
    // Resizes the client area, keeping the window's current top-left corner.
    virtual void SetClientSize(std::int32_t client_width, std::int32_t client_height) = 0;
    virtual TRect ClientRect() const = 0;
    virtual void Invalidate() = 0;
    virtual void InvalidateRect(const TRect& rect) = 0;
    // The memo's text box, a child of this window at the memo's bounds, in the memo's font.
    virtual std::unique_ptr<NativeMemo> CreateMemo(TMemo& memo) = 0;
    // Draws on the client area, outside as well as inside painting.
    virtual CanvasDevice& Device() = 0;
    virtual void SetTimer(std::uint32_t id, std::uint32_t interval_ms) = 0;
    virtual void KillTimer(std::uint32_t id) = 0;
};

// The services of one windowing system: windows, the message queue, the screen, the cursor
// and message boxes. Messages reach a form through TForm::WndProc, called by Dispatch.
// (Method names avoid those that <windows.h> turns into macros, such as GetMessage.)
class Platform {
public:
    virtual ~Platform() = default;
    virtual std::unique_ptr<NativeWindow> CreateNativeWindow(TForm& form) = 0;
    // The application's title, for a platform whose application has a window of its own that
    // carries it (Windows: the window that owns the forms and stands for the program in the
    // taskbar). Other platforms have nothing to name.
    virtual void SetApplicationTitle(const std::string& /*title*/) {}
    // Waits for the next message; false when the loop has to end (quit posted, or nothing
    // can ever arrive).
    virtual bool WaitMessage(TMsg& msg) = 0;
    // Takes the next waiting message without waiting; false when the queue is empty.
    virtual bool TakeWaitingMessage(TMsg& msg) = 0;
    virtual void Dispatch(const TMsg& msg) = 0;
    virtual void PostQuit() = 0;

    virtual std::int32_t ScreenWidth() const = 0;
    virtual std::int32_t ScreenHeight() const = 0;
    virtual std::int32_t PixelsPerInch() const = 0;
    // The monitors that make up the virtual screen, the primary among them. A backend that
    // knows of no others reports the screen as the one primary monitor.
    virtual std::vector<TMonitor> Monitors() const {
        return {TMonitor{TRect{0, 0, ScreenWidth(), ScreenHeight()}, true}};
    }
    // Whether the system has put the display to sleep (its power saving): nothing drawn now
    // would be seen. A platform that cannot tell says it is on.
    virtual bool DisplayOff() const { return false; }
    virtual TPoint GetCursorPos() const = 0;
    // The program was told this pointer position (GetCursorPos): a desktop that tells a stale
    // place until the pointer first moves measures later moves from it.
    virtual void CursorPosTold(TPoint) {}
    // Returns the new display counter: the cursor shows while it is 0 or more.
    virtual std::int32_t ShowCursor(bool show) = 0;
    virtual TColor ColorToRGB(TColor color) const = 0;
    virtual void ShowErrorBox(const std::string& caption, const std::string& text) = 0;
    // The media device behind a player; its notifications reach the player through the
    // message loop.
    virtual std::unique_ptr<MciDevice> CreateMciDevice(TMediaPlayer& player) = 0;
};

}  // namespace morl
