#include "morl/preview_mode.h"

#include <cstdint>
#include <memory>

#include "forms/application.h"
#include "forms/bitmap.h"
#include "forms/canvas.h"
#include "forms/win32/gdi_device.h"
#include "forms/win32/windows_api.h"
#include "morl/preview_plasma.h"
#include "plasma/plasma_engine.h"
#include "rtl/str_to_int.h"

namespace morl {

namespace {

// Waits for the host to show its window, handling this thread's messages meanwhile. A handle
// that names no window (now or later) can never become visible: the wait ends instead.
bool WaitForHost(HWND host) {
    while (!IsWindowVisible(host)) {
        if (!IsWindow(host)) return false;
        Application->ProcessMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

}  // namespace

int RunPreviewMode(const std::string& argument2, SaverSemaphore& semaphore) {
    const std::int32_t handle_value = StrToInt(argument2);
    const HWND PreviewWnd = reinterpret_cast<HWND>(static_cast<std::intptr_t>(handle_value));
    if (!WaitForHost(PreviewWnd)) {
        semaphore.Close();
        return 0;
    }

    RECT outer{};
    GetWindowRect(PreviewWnd, &outer);
    const PreviewSize size = PreviewBitmapSize(outer.right - outer.left, outer.bottom - outer.top);
    const std::int32_t PreviewWidth = size.Width;
    const std::int32_t PreviewHeight = size.Height;

    GdiDevice device(GetDC(PreviewWnd));
    auto PreviewCanvas = std::make_unique<TCanvas>();
    PreviewCanvas->SetDevice(&device);

    auto PreviewBitmap = std::make_unique<TBitmap>();
    PreviewBitmap->SetWidth(PreviewWidth);
    PreviewBitmap->SetHeight(PreviewHeight);
    PreviewBitmap->SetPixelFormat(TPixelFormat::pf24bit);
    PreparePreviewPlasma(*PreviewBitmap);

    while (IsWindowVisible(PreviewWnd)) {
        Plasma.RenderPlasmaFrame(*PreviewBitmap);
        if (IsWindowVisible(PreviewWnd)) PreviewCanvas->Draw(0, 0, *PreviewBitmap);
        Sleep(30);
        Plasma.AdvancePhases();
    }

    // The canvas goes first, then the bitmap; the device context stays with the process.
    PreviewCanvas.reset();
    PreviewBitmap.reset();

    semaphore.Close();
    return 0;
}

}  // namespace morl
