#pragma once
#include <cstdint>

#include "forms/canvas.h"

namespace morl {

// The host's preview window as the preview loop needs it, on any windowing system.
class PreviewHost {
public:
    virtual ~PreviewHost() = default;
    // Waits for the window to show, handling this program's messages meanwhile; false when it
    // never will (it does not exist, or went away, or the run is asked to end).
    virtual bool WaitUntilVisible() = 0;
    // Still shown, and the run not asked to end.
    virtual bool Visible() const = 0;
    // The window's outer size, measured when the loop (re)starts.
    virtual std::int32_t OuterWidth() const = 0;
    virtual std::int32_t OuterHeight() const = 0;
    // Draws on the window; valid from a successful WaitUntilVisible until ReleaseDevice.
    virtual CanvasDevice& Device() = 0;
    // The loop is done with the device for now.
    virtual void ReleaseDevice() {}
    // Lets the frame's time pass, handling events meanwhile.
    virtual void Pause(std::uint32_t milliseconds) = 0;
    // True when the window changed its size and the preview should start again at the new one
    // (a settings program's preview); a host that keeps the first size says false.
    virtual bool RestartForNewSize() const { return false; }
};

// The preview: draws the plasma into the host's window, a frame every 30 ms, until the window
// hides or goes, or the run is asked to end; starts again at a new size where the host asks
// for it. The bitmap is one pixel larger each way than the window, capped at the largest
// plasma the wave table covers. Returns the process's exit code (0).
int RunPreviewLoop(PreviewHost& host);

}  // namespace morl
