#include "forms/win32/win32_window.h"

#include <algorithm>

#include "forms/form.h"
#include "forms/win32/win32_dpi.h"
#include "forms/win32/win32_memo.h"
#include "forms/win32/win32_platform.h"

namespace morl {

namespace {

DWORD StyleFor(TBorderStyle border) {
    switch (border) {
        case TBorderStyle::bsNone: return WS_POPUP;
        case TBorderStyle::bsSingle:
            return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_BORDER;
        case TBorderStyle::bsDialog: return WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        case TBorderStyle::bsSizeable: break;
    }
    return WS_OVERLAPPEDWINDOW;
}

}  // namespace

Win32Window::Win32Window(Win32Platform& platform, TForm& form)
    : platform_(platform),
      form_(form),
      style_(StyleFor(form.BorderStyle) | WS_CLIPCHILDREN),
      ex_style_(form.FormStyle == TFormStyle::fsStayOnTop ? WS_EX_TOPMOST : 0) {
    // The window takes the scaling of the thread that creates it, for good; its children
    // take its own.
    const DpiScope scaling(form_.PixelScaling);
    // Owned by the application window, which stands for the program in the system's lists.
    hwnd_ = CreateWindowExW(ex_style_, platform_.WindowClassFor(form.ClassName()), L"", style_, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, platform_.ApplicationWindow(), nullptr,
                            platform_.Instance(), this);
    device_.SetDC(GetDC(hwnd_));
}

Win32Window::~Win32Window() {
    // A bitmap cannot be deleted while it is selected into a DC, so the DC's first bitmap goes
    // back before the delete.
    if (buffer_dc_) {
        SelectObject(buffer_dc_, buffer_previous_);
        DeleteObject(buffer_bitmap_);
        DeleteDC(buffer_dc_);
    }
    if (hwnd_) {
        // With the pointer cleared, the messages DestroyWindow sends go to DefWindowProcW instead
        // of into an object already being destroyed.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

void Win32Window::Show(TWindowState state) {
    const DpiScope scaling(form_.PixelScaling);
    platform_.ShowApplicationWindow();
    if (state == TWindowState::wsMaximized) {
        // A borderless window covers the whole primary screen from (0, 0); WM_GETMINMAXINFO
        // gives a maximised one exactly that rectangle.
        if (form_.BorderStyle == TBorderStyle::bsNone) {
            SetWindowPos(hwnd_, HWND_TOP, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                         SWP_NOACTIVATE);
        }
        ShowWindow(hwnd_, SW_SHOWMAXIMIZED);
    } else {
        ShowWindow(hwnd_, state == TWindowState::wsMinimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
    }
    SetForegroundWindow(hwnd_);
    SetFocus(hwnd_);
    UpdateWindow(hwnd_);
}

void Win32Window::Hide() { ShowWindow(hwnd_, SW_HIDE); }

void Win32Window::SetCaption(const std::string& caption) { SetWindowTextW(hwnd_, Widen(caption).c_str()); }

void Win32Window::SetBounds(std::int32_t left, std::int32_t top, std::int32_t client_width,
                            std::int32_t client_height) {
    const DpiScope scaling(form_.PixelScaling);
    RECT outer{0, 0, client_width, client_height};
    AdjustWindowRectEx(&outer, style_, FALSE, ex_style_);
    SetWindowPos(hwnd_, nullptr, left, top, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    FitClientArea(client_width, client_height);
}

void Win32Window::SetClientSize(std::int32_t client_width, std::int32_t client_height) {
    const DpiScope scaling(form_.PixelScaling);
    RECT outer{0, 0, client_width, client_height};
    AdjustWindowRectEx(&outer, style_, FALSE, ex_style_);
    SetWindowPos(hwnd_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    FitClientArea(client_width, client_height);
}

void Win32Window::FitClientArea(std::int32_t client_width, std::int32_t client_height) {
    // The frame a system draws may differ from the one AdjustWindowRectEx computes: Wine draws
    // the frame of a window that the system enlarges at its own size, so the enlarged client
    // area comes out taller than asked. The outer size then grows or shrinks by the difference.
    RECT client{};
    GetClientRect(hwnd_, &client);
    const LONG extra_width = client_width - client.right;
    const LONG extra_height = client_height - client.bottom;
    if (extra_width == 0 && extra_height == 0) return;
    RECT outer{};
    GetWindowRect(hwnd_, &outer);
    SetWindowPos(hwnd_, nullptr, 0, 0, outer.right - outer.left + extra_width, outer.bottom - outer.top + extra_height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Window::InvalidateRect(const TRect& rect) {
    const DpiScope scaling(form_.PixelScaling);
    const RECT area{rect.Left, rect.Top, rect.Right, rect.Bottom};
    ::InvalidateRect(hwnd_, &area, FALSE);
}

std::unique_ptr<NativeMemo> Win32Window::CreateMemo(TMemo& memo) {
    const DpiScope scaling(form_.PixelScaling);
    return std::make_unique<Win32Memo>(hwnd_, memo);
}

void Win32Window::Paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd_, &paint);
    RECT client{};
    GetClientRect(hwnd_, &client);
    // An empty client area still gets a buffer of 1 by 1.
    const SIZE size{std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1)};
    if (!buffer_dc_ || size.cx != buffer_size_.cx || size.cy != buffer_size_.cy) {
        // A size change replaces just the bitmap; the DC stays, so buffer_device_ remains attached
        // to it.
        if (buffer_dc_) {
            SelectObject(buffer_dc_, buffer_previous_);
            DeleteObject(buffer_bitmap_);
        } else {
            buffer_dc_ = CreateCompatibleDC(dc);
            buffer_device_.SetDC(buffer_dc_);
        }
        // Made from the window's DC, because a new memory DC holds a monochrome bitmap and one
        // compatible with it would be monochrome too.
        buffer_bitmap_ = CreateCompatibleBitmap(dc, size.cx, size.cy);
        buffer_previous_ = SelectObject(buffer_dc_, buffer_bitmap_);
        buffer_size_ = size;
    }
    // The form redraws its whole client area in the buffer, but the copy is limited to the invalid
    // part: an rcPaint of {10, 20, 110, 70} copies 100 by 50 pixels.
    form_.PaintWindow(buffer_device_);
    const RECT& area = paint.rcPaint;
    BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, buffer_dc_, area.left, area.top,
           SRCCOPY);
    EndPaint(hwnd_, &paint);
}

TRect Win32Window::ClientRect() const {
    const DpiScope scaling(form_.PixelScaling);
    RECT client{};
    GetClientRect(hwnd_, &client);
    return TRect{client.left, client.top, client.right, client.bottom};
}

LRESULT CALLBACK Win32Window::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // WM_NCCREATE brings the constructor's pointer. hwnd_ is set here because HandleMessage uses
    // it before CreateWindowExW has returned; messages that arrive earlier find no pointer and get
    // the default handling.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* window = static_cast<Win32Window*>(create->lpCreateParams);
        window->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    }
    auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return window ? window->HandleMessage(message, wparam, lparam) : DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_PAINT:
            Paint();
            return 0;
        case WM_ACTIVATE:
        case WM_SETFOCUS:
            // A window with an active control hands it the keyboard focus whenever it is activated.
            if (form_.ActiveControl && (message == WM_SETFOCUS || LOWORD(wparam) != WA_INACTIVE)) {
                form_.Activated();
                return 0;
            }
            break;
        case WM_SYSCOMMAND:
            if ((wparam & 0xFFF0) == SC_MINIMIZE) {
                platform_.MinimizeApplication();
                return 0;
            }
            break;
        case WM_ERASEBKGND:
            return 1;  // painting erases the background itself, without flicker
        case WM_DISPLAYCHANGE:
        case WM_DPICHANGED:
            // A monitor took another mode or another scale, or the window went to a monitor of
            // another scale: the form looks at the monitors again (a saver starts again at its
            // monitor's new size). A window in screen pixels keeps the place and size it has,
            // rather than the one the system proposes for the new scale: its pixels are the
            // screen's at any scale.
            platform_.PostMonitorsChanged(hwnd_);
            return 0;
        case WM_GETMINMAXINFO:
            if (form_.BorderStyle == TBorderStyle::bsNone) {
                auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
                info->ptMaxPosition = POINT{0, 0};
                info->ptMaxSize = POINT{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
                return 0;
            }
            break;
        default: {
            TMsg msg;
            msg.hwnd = reinterpret_cast<WindowHandle>(hwnd_);
            msg.message = message;
            msg.wParam = wparam;
            msg.lParam = lparam;
            if (form_.WndProc(msg)) return 0;
            break;
        }
    }
    return DefWindowProcW(hwnd_, message, wparam, lparam);
}

}  // namespace morl
