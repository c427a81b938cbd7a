#pragma once
#include <cstdint>

#include "forms/types.h"

namespace morl {

// The message record every backend hands to the application's OnMessage filter. Message
// numbers follow the Windows numbering on every platform, so the filter is one piece of code.
struct TMsg {
    WindowHandle hwnd = 0;
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
    std::uint32_t time = 0;
    TPoint pt;
};

// Windows message numbers. Named without the WM_ prefix so they never clash with the
// macros of <windows.h> in the Win32 backend.
namespace wm {
constexpr std::uint32_t Activate = 6;
constexpr std::uint32_t Paint = 15;
constexpr std::uint32_t Close = 16;
constexpr std::uint32_t Quit = 18;
constexpr std::uint32_t ActivateApp = 28;
constexpr std::uint32_t NcActivate = 134;
constexpr std::uint32_t KeyDown = 256;
constexpr std::uint32_t KeyUp = 257;
constexpr std::uint32_t Char = 258;
constexpr std::uint32_t SysKeyDown = 260;
constexpr std::uint32_t SysKeyUp = 261;
constexpr std::uint32_t Timer = 275;
constexpr std::uint32_t MouseMove = 512;
constexpr std::uint32_t LButtonDown = 513;
constexpr std::uint32_t LButtonUp = 514;
constexpr std::uint32_t RButtonDown = 516;
constexpr std::uint32_t RButtonUp = 517;
// The framework's own, in the range Windows leaves to applications (WM_APP and above): the
// monitors changed. A backend that follows monitors coming and going posts it (the Windows
// one when the system tells a window of a new display mode or a new scale).
constexpr std::uint32_t MonitorsChanged = 0x8000 + 0x100;
}  // namespace wm

// Client coordinates packed as the mouse messages carry them: x in the low 16 bits, y in the high.
constexpr std::intptr_t MakeMouseLParam(std::int32_t x, std::int32_t y) {
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(x) & 0xFFFFu) |
                                      ((static_cast<std::uint32_t>(y) & 0xFFFFu) << 16));
}

}  // namespace morl
