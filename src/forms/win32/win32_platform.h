#pragma once
#include <string>

#include "forms/platform.h"
#include "system/windows_api.h"

namespace morl {

// The framework on the plain Win32 API: one window per form, the thread's message queue,
// the primary screen, the system cursor and message boxes. The screen, its monitors and the
// cursor are measured in the screen's own pixels, whichever window's handler asks.
class Win32Platform : public Platform {
public:
    explicit Win32Platform(HINSTANCE instance);
    ~Win32Platform() override;

    HINSTANCE Instance() const { return instance_; }

    std::unique_ptr<NativeWindow> CreateNativeWindow(TForm& form) override;
    void SetApplicationTitle(const std::string& title) override;
    bool WaitMessage(TMsg& msg) override;
    bool TakeWaitingMessage(TMsg& msg) override;
    void Dispatch(const TMsg& msg) override;
    void PostQuit() override { PostQuitMessage(0); }
    std::int32_t ScreenWidth() const override;
    std::int32_t ScreenHeight() const override;
    std::int32_t PixelsPerInch() const override;
    // The display monitors the system enumerates (win32_monitors.cpp).
    std::vector<TMonitor> Monitors() const override;
    TPoint GetCursorPos() const override;
    // As the system last told the application window (see ApplicationWindowProc).
    bool DisplayOff() const override { return display_off_; }
    std::int32_t ShowCursor(bool show) override { return ::ShowCursor(show ? TRUE : FALSE); }
    TColor ColorToRGB(TColor color) const override;
    void ShowErrorBox(const std::string& caption, const std::string& text) override;
    std::unique_ptr<MciDevice> CreateMciDevice(TMediaPlayer& player) override;

    // The window class of a form class, registered on first use.
    const wchar_t* WindowClassFor(const std::string& class_name);

    // The application's own window: titled with the application's title, owner of every form,
    // and the one window of the program the system lists (taskbar, task switcher, task list),
    // since owned windows have no entry of their own. It has no size, so nothing of it shows
    // on the screen; it is shown when a form first shows.
    HWND ApplicationWindow() const { return application_window_; }
    void ShowApplicationWindow();
    // Minimising a form minimises the program: the application window, which hides the forms
    // it owns until the user restores it.
    void MinimizeApplication();
    // Tells the window's form that the monitors changed, once however many changes wait.
    void PostMonitorsChanged(HWND window);

private:
    static LRESULT CALLBACK ApplicationWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

    HINSTANCE instance_;
    std::vector<std::wstring> registered_;
    HWND application_window_ = nullptr;
    // The system tells the application window when the console's display goes off and on.
    HPOWERNOTIFY display_notification_ = nullptr;
    bool display_off_ = false;
};

// The message record the filter sees, from the system's.
TMsg ToTMsg(const MSG& msg);
MSG ToMSG(const TMsg& msg);

}  // namespace morl
