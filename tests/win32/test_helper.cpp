// A small Windows program the end-to-end checks run beside morl.scr under Wine:
//   host X Y W H HIDE_MS   a top-level popup that stands in for the preview host: prints its
//                          handle, hides itself after HIDE_MS and prints "hidden", then waits
//   text CAPTION           prints the text of the static controls of the visible window with
//                          that caption, or nothing; exit code 1 when there is no such window
//   press-ok CAPTION       presses the default button of that window
//   close CAPTION          asks the window with that caption to close
//   cursor                 prints "showing" or "hidden" for the system cursor
//   rect CAPTION           prints the window's outer left and top, then its client area's
//                          left and top in screen coordinates
//   monitors               prints one line per display monitor: left top right bottom, and
//                          "primary" after the primary one
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_TIMER) {
        KillTimer(hwnd, 1);
        ShowWindow(hwnd, SW_HIDE);
        std::printf("hidden\n");
        std::fflush(stdout);
        SetTimer(hwnd, 2, 5000, nullptr);  // the message loop ends on this one
        return 0;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

int Host(int x, int y, int width, int height, int hide_ms) {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = HostProc;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.hbrBackground = CreateSolidBrush(RGB(0, 128, 0));
    window_class.lpszClassName = "MorlPreviewHost";
    RegisterClassA(&window_class);
    HWND host = CreateWindowExA(WS_EX_TOPMOST, "MorlPreviewHost", "Preview host", WS_POPUP | WS_VISIBLE, x, y, width,
                                height, nullptr, nullptr, window_class.hInstance, nullptr);
    UpdateWindow(host);
    std::printf("%lld\n", static_cast<long long>(reinterpret_cast<INT_PTR>(host)));
    std::fflush(stdout);
    SetTimer(host, 1, static_cast<UINT>(hide_ms), nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.wParam == 2) break;
        DispatchMessageA(&msg);
    }
    return 0;
}

BOOL CALLBACK PrintStaticText(HWND child, LPARAM) {
    char class_name[64] = {};
    GetClassNameA(child, class_name, sizeof class_name);
    if (lstrcmpiA(class_name, "Static") == 0) {
        char text[1024] = {};
        GetWindowTextA(child, text, sizeof text);
        if (text[0]) std::printf("%s\n", text);
    }
    return TRUE;
}

BOOL CALLBACK PrintMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoA(monitor, &info);
    const RECT& area = info.rcMonitor;
    std::printf("%ld %ld %ld %ld%s\n", area.left, area.top, area.right, area.bottom,
                (info.dwFlags & MONITORINFOF_PRIMARY) ? " primary" : "");
    return TRUE;
}

HWND FindVisible(const char* caption) {
    HWND window = FindWindowA(nullptr, caption);
    return window && IsWindowVisible(window) ? window : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "host" && argc == 7) {
        return Host(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                    std::atoi(argv[6]));
    }
    if (command == "text" && argc == 3) {
        HWND window = FindVisible(argv[2]);
        if (!window) return 1;
        EnumChildWindows(window, PrintStaticText, 0);
        return 0;
    }
    if (command == "press-ok" && argc == 3) {
        HWND window = FindVisible(argv[2]);
        if (!window) return 1;
        PostMessageA(window, WM_COMMAND, IDOK, 0);
        return 0;
    }
    if (command == "close" && argc == 3) {
        HWND window = FindVisible(argv[2]);
        if (!window) return 1;
        PostMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    }
    if (command == "rect" && argc == 3) {
        HWND window = FindVisible(argv[2]);
        if (!window) return 1;
        RECT outer{};
        GetWindowRect(window, &outer);
        POINT client{0, 0};
        ClientToScreen(window, &client);
        std::printf("%ld %ld %ld %ld\n", outer.left, outer.top, client.x, client.y);
        return 0;
    }
    if (command == "monitors") {
        EnumDisplayMonitors(nullptr, nullptr, PrintMonitor, 0);
        return 0;
    }
    if (command == "cursor") {
        CURSORINFO info{};
        info.cbSize = sizeof info;
        GetCursorInfo(&info);
        std::printf("%s\n", (info.flags & CURSOR_SHOWING) ? "showing" : "hidden");
        return 0;
    }
    std::fprintf(stderr, "usage: test_helper host X Y W H HIDE_MS | text CAPTION | press-ok CAPTION | close CAPTION | cursor | monitors\n");
    return 2;
}
