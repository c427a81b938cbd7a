#include "morl/preview_x11.h"

#include "forms/application.h"
#include "forms/bitmap.h"
#include "forms/cairo/cairo_device.h"
#include "forms/canvas.h"
#include "forms/x11/foreign_window.h"
#include "forms/x11/x11_platform.h"
#include "morl/preview_plasma.h"
#include "plasma/plasma_engine.h"

namespace morl {

namespace {

// Waits for the host to show its window, handling this program's messages meanwhile. A
// window that does not exist, or goes away, can never become visible: the wait ends instead.
bool WaitForHost(X11Platform& platform, const ForeignWindow& host) {
    while (!host.Visible()) {
        if (!host.Exists() || platform.Ending()) return false;
        if (Application) Application->ProcessMessages();
        platform.Pause(20);
    }
    return true;
}

}  // namespace

int RunX11Preview(X11Platform& platform, std::uint32_t window, PreviewResize resize) {
    ForeignWindow host(platform, window);
    bool resized = false;
    host.on_resized = [&resized] { resized = true; };

    while (WaitForHost(platform, host)) {
        // The bitmap is one pixel wider and higher than the window, as the window's outer
        // rectangle measures it; the extra column and row fall outside when drawn.
        const std::int32_t PreviewWidth = host.Width() + 1;
        const std::int32_t PreviewHeight = host.Height() + 1;
        CairoDevice device([&platform](TColor color) { return platform.ColorToRGB(color); }, platform.PixelsPerInch());
        device.SetTarget(host.Surface());
        TCanvas PreviewCanvas;
        PreviewCanvas.SetDevice(&device);

        TBitmap PreviewBitmap;
        PreviewBitmap.SetWidth(PreviewWidth);
        PreviewBitmap.SetHeight(PreviewHeight);
        PreviewBitmap.SetPixelFormat(TPixelFormat::pf24bit);
        PreparePreviewPlasma(PreviewBitmap);

        resized = false;
        while (host.Visible() && !platform.Ending() && !(resized && resize == PreviewResize::FollowSize)) {
            Plasma.RenderPlasmaFrame(PreviewBitmap);
            if (host.Visible()) PreviewCanvas.Draw(0, 0, PreviewBitmap);
            platform.Pause(30);
            Plasma.AdvancePhases();
        }
        // The device lets go of its copies on the window's server while the display still serves.
        device.SetTarget(nullptr);
        if (!(resized && resize == PreviewResize::FollowSize)) break;
    }
    return 0;
}

}  // namespace morl
