#include "forms/win32/win32_dpi.h"

namespace morl {

namespace {

using SetThreadDpiAwarenessContextEntry = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
using IsValidDpiAwarenessContextEntry = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);

template <typename Entry>
Entry User32Entry(const char* name) {
    return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

SetThreadDpiAwarenessContextEntry SetThreadContext() {
    static const auto entry = User32Entry<SetThreadDpiAwarenessContextEntry>("SetThreadDpiAwarenessContext");
    return entry;
}

// Per-monitor awareness version 2 (Windows 10 1703 and later, Wine 10): the systems that
// enlarge the windows of a thread made unaware as they enlarge a program made for 96 dpi.
// Wine 8 knows only version 1, and it measures the input of an unaware window in 96-dpi
// pixels while it draws the window unenlarged: there no window is made unaware.
bool PerMonitorV2() {
    static const bool known = [] {
        const auto is_valid = User32Entry<IsValidDpiAwarenessContextEntry>("IsValidDpiAwarenessContext");
        return is_valid && is_valid(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    }();
    return known;
}

}  // namespace

DpiScope::DpiScope(TPixelScaling scaling) {
    const auto set = SetThreadContext();
    if (!set) return;
    if (!PerMonitorV2()) {
        previous_ = set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
        return;
    }
    previous_ = set(scaling == TPixelScaling::psSystemScaled ? DPI_AWARENESS_CONTEXT_UNAWARE
                                                             : DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

DpiScope::~DpiScope() {
    if (previous_) SetThreadContext()(previous_);
}

}  // namespace morl
