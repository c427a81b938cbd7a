// A small Windows program the end-to-end checks run beside morl.scr under Wine:
//   host X Y W H HIDE_MS   a top-level popup that stands in for the preview host: prints its
//                          handle, hides itself after HIDE_MS and prints "hidden", then waits
//   text CAPTION           prints the text of the static controls of the visible message box
//                          with that caption, or nothing; exit code 1 when there is no such box
//   press-ok CAPTION       presses the default button of that message box
//   close CAPTION          asks the window with that caption to close
//   memo CAPTION           prints the text of that window's EDIT control as UTF-16 code
//                          units in hexadecimal, so the text arrives whatever the console's
//                          code page
//   toplevel IMAGE         prints a line "owned|unowned visible|hidden TEXT" for each
//                          top-level window of the programs whose file is named IMAGE
//   cursor                 prints "showing" or "hidden" for the system cursor
//   rect CAPTION           prints the window's outer left and top, then its client area's
//                          left and top in screen coordinates
//   monitors               prints one line per display monitor: left top right bottom, and
//                          "primary" after the primary one
//   unaware-host X Y W H HIDE_MS   the same host, as a program that declares no dpi
//                          awareness makes it: on a screen of more than 96 dpi a system that
//                          scales such programs shows it enlarged, at a place enlarged alike
// The helper is per-monitor dpi aware where the system has it, as morl.scr is: its places and
// sizes (the host's, the monitors', the rectangles) are the screen's own pixels at any dpi.
#include <windows.h>

#include <cctype>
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

BOOL CALLBACK FindEdit(HWND child, LPARAM found) {
    wchar_t class_name[64] = {};
    GetClassNameW(child, class_name, 64);
    if (lstrcmpiW(class_name, L"Edit") != 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

struct TopLevelQuery {
    std::wstring image;  // lower case
};

// The file name of the program that owns the window, in lower case.
std::wstring ImageOf(HWND window) {
    DWORD process_id = 0;
    GetWindowThreadProcessId(window, &process_id);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
    if (!process) return {};
    wchar_t path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    const BOOL ok = QueryFullProcessImageNameW(process, 0, path, &size);
    CloseHandle(process);
    if (!ok) return {};
    std::wstring name(path, size);
    name = name.substr(name.find_last_of(L"\\/") + 1);
    CharLowerW(name.data());
    return name;
}

BOOL CALLBACK PrintTopLevel(HWND window, LPARAM query) {
    if (ImageOf(window) != reinterpret_cast<TopLevelQuery*>(query)->image) return TRUE;
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    char utf8[1024] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    std::printf("%s %s %s\n", GetWindow(window, GW_OWNER) ? "owned" : "unowned",
                IsWindowVisible(window) ? "visible" : "hidden", utf8);
    return TRUE;
}

// A message box: the system's dialog class, so a window of the same title is not taken for it.
HWND FindBox(const char* caption) {
    HWND window = FindWindowA("#32770", caption);
    return window && IsWindowVisible(window) ? window : nullptr;
}

HWND FindVisible(const char* caption) {
    HWND window = FindWindowA(nullptr, caption);
    return window && IsWindowVisible(window) ? window : nullptr;
}

using DpiContextEntry = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);

// A user32 entry that older systems lack, or nullptr.
template <typename Entry>
Entry User32Entry(const char* name) {
    return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), name)));
}

void BecomeDpiAware() {
    using ProcessEntry = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    if (auto set = User32Entry<ProcessEntry>("SetProcessDpiAwarenessContext")) {
        set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    }
}

// The thread's windows from now on are those of a program that declares no dpi awareness.
void BecomeDpiUnaware() {
    if (auto set = User32Entry<DpiContextEntry>("SetThreadDpiAwarenessContext")) set(DPI_AWARENESS_CONTEXT_UNAWARE);
}

}  // namespace

int main(int argc, char** argv) {
    BecomeDpiAware();
    const std::string command = argc > 1 ? argv[1] : "";
    if ((command == "host" || command == "unaware-host") && argc == 7) {
        if (command == "unaware-host") BecomeDpiUnaware();
        return Host(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                    std::atoi(argv[6]));
    }
    if (command == "text" && argc == 3) {
        HWND window = FindBox(argv[2]);
        if (!window) return 1;
        EnumChildWindows(window, PrintStaticText, 0);
        return 0;
    }
    if (command == "memo" && argc == 3) {
        HWND window = FindVisible(argv[2]);
        HWND edit = nullptr;
        if (window) EnumChildWindows(window, FindEdit, reinterpret_cast<LPARAM>(&edit));
        if (!edit) return 1;
        // A control of another program gives its text only to the message, not to GetWindowText.
        const auto length = static_cast<std::size_t>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0));
        std::wstring text(length + 1, L'\0');
        text.resize(static_cast<std::size_t>(
            SendMessageW(edit, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
        for (wchar_t unit : text) std::printf("%04x ", static_cast<unsigned>(unit));
        std::printf("\n");
        return 0;
    }
    if (command == "press-ok" && argc == 3) {
        HWND window = FindBox(argv[2]);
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
    if (command == "toplevel" && argc == 3) {
        TopLevelQuery query;
        for (const char* c = argv[2]; *c; ++c) query.image += static_cast<wchar_t>(std::tolower(*c));
        EnumWindows(PrintTopLevel, reinterpret_cast<LPARAM>(&query));
        return 0;
    }
    if (command == "cursor") {
        CURSORINFO info{};
        info.cbSize = sizeof info;
        GetCursorInfo(&info);
        std::printf("%s\n", (info.flags & CURSOR_SHOWING) ? "showing" : "hidden");
        return 0;
    }
    std::fprintf(stderr, "usage: test_helper host|unaware-host X Y W H HIDE_MS | text CAPTION | memo CAPTION | press-ok CAPTION | close "
                 "CAPTION | toplevel IMAGE | cursor | rect CAPTION | monitors\n");
    return 2;
}
