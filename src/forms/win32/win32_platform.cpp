#include "forms/win32/win32_platform.h"

#include "forms/application.h"
#include "forms/form.h"
#include "forms/win32/console_display_state.h"
#include "forms/win32/mci_device_win32.h"
#include "forms/win32/win32_dpi.h"
#include "forms/win32/win32_window.h"

namespace morl {

TMsg ToTMsg(const MSG& msg) {
    TMsg result;
    result.hwnd = reinterpret_cast<WindowHandle>(msg.hwnd);
    result.message = msg.message;
    result.wParam = msg.wParam;
    result.lParam = msg.lParam;
    result.time = msg.time;
    result.pt = TPoint{msg.pt.x, msg.pt.y};
    return result;
}

MSG ToMSG(const TMsg& msg) {
    MSG result{};
    result.hwnd = reinterpret_cast<HWND>(msg.hwnd);
    result.message = msg.message;
    result.wParam = msg.wParam;
    result.lParam = msg.lParam;
    result.time = msg.time;
    result.pt = POINT{msg.pt.x, msg.pt.y};
    return result;
}

namespace {

constexpr wchar_t ApplicationClass[] = L"TApplication";
// Posted to the application window when it is activated: the activation then passes on to
// the form the user last worked in, once the system has finished activating.
constexpr UINT ActivateLastForm = WM_APP + 1;

}  // namespace

Win32Platform::Win32Platform(HINSTANCE instance) : instance_(instance) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &Win32Platform::ApplicationWindowProc;
    window_class.hInstance = instance_;
    window_class.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(1));
    window_class.lpszClassName = ApplicationClass;
    RegisterClassExW(&window_class);
    // A captioned popup of no size, in the middle of the screen: listed by the system with its
    // title and icon, invisible on the screen.
    application_window_ = CreateWindowExW(0, ApplicationClass, L"", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                          GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                                          nullptr, nullptr, instance_, nullptr);
    if (application_window_) {
        SetWindowLongPtrW(application_window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        // The system answers at once with the display's present state, and then at each change.
        display_notification_ =
            RegisterPowerSettingNotification(application_window_, &ConsoleDisplayState, DEVICE_NOTIFY_WINDOW_HANDLE);
    }
}

Win32Platform::~Win32Platform() {
    if (display_notification_) UnregisterPowerSettingNotification(display_notification_);
    if (application_window_) DestroyWindow(application_window_);
    UnregisterClassW(ApplicationClass, instance_);
    for (const auto& name : registered_) UnregisterClassW(name.c_str(), instance_);
}

void Win32Platform::SetApplicationTitle(const std::string& title) {
    SetWindowTextW(application_window_, Widen(title).c_str());
}

void Win32Platform::ShowApplicationWindow() {
    if (!IsWindowVisible(application_window_)) ShowWindow(application_window_, SW_SHOWNOACTIVATE);
}

void Win32Platform::MinimizeApplication() { ShowWindow(application_window_, SW_MINIMIZE); }

void Win32Platform::PostMonitorsChanged(HWND window) {
    MSG waiting;
    if (!PeekMessageW(&waiting, window, wm::MonitorsChanged, wm::MonitorsChanged, PM_NOREMOVE)) {
        PostMessageW(window, wm::MonitorsChanged, 0, 0);
    }
}

LRESULT CALLBACK Win32Platform::ApplicationWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_POWERBROADCAST:
            if (wparam == PBT_POWERSETTINGCHANGE && lparam != 0) {
                auto* platform = reinterpret_cast<Win32Platform*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
                const std::optional<bool> off =
                    ConsoleDisplayOff(*reinterpret_cast<const POWERBROADCAST_SETTING*>(lparam));
                if (platform && off) platform->display_off_ = *off;
                return TRUE;
            }
            break;
        case WM_ACTIVATE:
            if (LOWORD(wparam) != WA_INACTIVE && !IsIconic(hwnd)) PostMessageW(hwnd, ActivateLastForm, 0, 0);
            break;
        case ActivateLastForm: {
            // The application window is activated when the user picks the program in the
            // taskbar or the task switcher, and by the system when the active form hides (an
            // owned window hands the activation to its owner). Either way a form takes over:
            // the one last worked in, or else the main form, while it is on the screen.
            auto usable = [hwnd](HWND form) {
                return form && form != hwnd && IsWindowVisible(form) && IsWindowEnabled(form);
            };
            HWND form = GetLastActivePopup(hwnd);
            if (!usable(form) && Application && Application->MainForm()) {
                form = reinterpret_cast<HWND>(Application->MainForm()->Handle());
            }
            if (usable(form)) SetForegroundWindow(form);
            return 0;
        }
        case WM_CLOSE:
            // Closing the program from its taskbar entry closes the main form, as its own
            // close button does; the forms' windows go with their forms.
            if (Application && Application->MainForm()) {
                PostMessageW(reinterpret_cast<HWND>(Application->MainForm()->Handle()), WM_CLOSE, 0, 0);
            }
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

const wchar_t* Win32Platform::WindowClassFor(const std::string& class_name) {
    const std::wstring name = Widen(class_name);
    for (const auto& known : registered_) {
        if (known == name) return known.c_str();
    }
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_OWNDC | CS_DBLCLKS;
    window_class.lpfnWndProc = Win32Window::WindowProc;
    window_class.hInstance = instance_;
    window_class.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(1));
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    window_class.lpszClassName = name.c_str();
    RegisterClassExW(&window_class);
    registered_.push_back(name);
    return registered_.back().c_str();
}

std::unique_ptr<NativeWindow> Win32Platform::CreateNativeWindow(TForm& form) {
    return std::make_unique<Win32Window>(*this, form);
}

bool Win32Platform::WaitMessage(TMsg& msg) {
    MSG system_msg;
    if (GetMessageW(&system_msg, nullptr, 0, 0) <= 0) return false;
    msg = ToTMsg(system_msg);
    return true;
}

bool Win32Platform::TakeWaitingMessage(TMsg& msg) {
    MSG system_msg;
    if (!PeekMessageW(&system_msg, nullptr, 0, 0, PM_REMOVE)) return false;
    msg = ToTMsg(system_msg);
    return true;
}

void Win32Platform::Dispatch(const TMsg& msg) {
    const MSG system_msg = ToMSG(msg);
    TranslateMessage(&system_msg);
    DispatchMessageW(&system_msg);
}

std::int32_t Win32Platform::ScreenWidth() const {
    const DpiScope scaling(TPixelScaling::psScreenPixels);
    return GetSystemMetrics(SM_CXSCREEN);
}

std::int32_t Win32Platform::ScreenHeight() const {
    const DpiScope scaling(TPixelScaling::psScreenPixels);
    return GetSystemMetrics(SM_CYSCREEN);
}

std::int32_t Win32Platform::PixelsPerInch() const {
    const DpiScope scaling(TPixelScaling::psScreenPixels);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

TPoint Win32Platform::GetCursorPos() const {
    const DpiScope scaling(TPixelScaling::psScreenPixels);
    POINT point{};
    ::GetCursorPos(&point);
    return TPoint{point.x, point.y};
}

std::unique_ptr<MciDevice> Win32Platform::CreateMciDevice(TMediaPlayer& player) {
    return std::make_unique<Win32MciDevice>(instance_, player);
}

TColor Win32Platform::ColorToRGB(TColor color) const { return ResolveSystemColor(color); }

void Win32Platform::ShowErrorBox(const std::string& caption, const std::string& text) {
    MessageBoxW(GetActiveWindow(), Widen(text).c_str(), Widen(caption).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace morl
