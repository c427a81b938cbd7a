#include "morl/preview_loop.h"

#include <memory>

#include "forms/bitmap.h"
#include "morl/preview_plasma.h"
#include "plasma/plasma_engine.h"

namespace morl {

namespace {

constexpr std::uint32_t FrameMs = 30;

// One run of the preview at the host's present size; true when it ended because the host
// asks for a start at a new size.
bool ShowPreviewAtPresentSize(PreviewHost& host) {
    const PreviewSize size = PreviewBitmapSize(host.OuterWidth(), host.OuterHeight());
    const std::int32_t PreviewWidth = size.Width;
    const std::int32_t PreviewHeight = size.Height;

    auto PreviewCanvas = std::make_unique<TCanvas>();
    PreviewCanvas->SetDevice(&host.Device());

    auto PreviewBitmap = std::make_unique<TBitmap>();
    PreviewBitmap->SetWidth(PreviewWidth);
    PreviewBitmap->SetHeight(PreviewHeight);
    PreviewBitmap->SetPixelFormat(TPixelFormat::pf24bit);
    PreparePreviewPlasma(*PreviewBitmap);

    bool restart = false;
    while (host.Visible()) {
        if (host.RestartForNewSize()) {
            restart = true;
            break;
        }
        Plasma.RenderPlasmaFrame(*PreviewBitmap);
        if (host.Visible()) PreviewCanvas->Draw(0, 0, *PreviewBitmap);
        host.Pause(FrameMs);
        Plasma.AdvancePhases();
    }

    // The canvas goes first, then the bitmap, then the device's hold on the window.
    PreviewCanvas.reset();
    PreviewBitmap.reset();
    host.ReleaseDevice();
    return restart;
}

}  // namespace

int RunPreviewLoop(PreviewHost& host) {
    while (host.WaitUntilVisible()) {
        if (!ShowPreviewAtPresentSize(host)) break;
    }
    return 0;
}

}  // namespace morl
