#include <vector>

#include "forms/win32/win32_dpi.h"
#include "forms/win32/win32_platform.h"

namespace morl {

namespace {

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
        const RECT& area = info.rcMonitor;
        reinterpret_cast<std::vector<TMonitor>*>(list)->push_back(
            TMonitor{TRect{area.left, area.top, area.right, area.bottom}, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    }
    return TRUE;
}

}  // namespace

std::vector<TMonitor> Win32Platform::Monitors() const {
    const DpiScope scaling(TPixelScaling::psScreenPixels);
    std::vector<TMonitor> monitors;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

}  // namespace morl
