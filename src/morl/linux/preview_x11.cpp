#include "morl/linux/preview_x11.h"

#include "forms/application.h"
#include "forms/cairo/cairo_device.h"
#include "forms/x11/foreign_window.h"
#include "forms/x11/x11_platform.h"
#include "morl/preview_loop.h"

namespace morl {

namespace {

// A window of another program's on the X server (a settings program's preview box, a
// daemon's window) as the preview's host.
class X11PreviewHost : public PreviewHost {
public:
    X11PreviewHost(X11Platform& platform, std::uint32_t window, PreviewResize resize)
        : platform_(platform),
          host_(platform, window),
          resize_(resize),
          device_(WindowDevice(platform)) {
        host_.on_resized = [this] { resized_ = true; };
    }

    // A window that does not exist, or goes away, can never become visible: the wait ends.
    bool WaitUntilVisible() override {
        while (!host_.Visible()) {
            if (!host_.Exists() || platform_.Ending()) return false;
            if (Application) Application->ProcessMessages();
            platform_.Pause(20);
        }
        resized_ = false;
        device_.SetTarget(host_.Surface());
        return true;
    }
    bool Visible() const override { return host_.Visible() && !platform_.Ending(); }
    // An X window has no frame of its own: its size is its outer size.
    std::int32_t OuterWidth() const override { return host_.Width(); }
    std::int32_t OuterHeight() const override { return host_.Height(); }
    CanvasDevice& Device() override { return device_; }
    // The device lets go of its copies on the window's server while the display still serves.
    void ReleaseDevice() override { device_.SetTarget(nullptr); }
    // The frame drawn before the pause is sent whole first.
    void Pause(std::uint32_t milliseconds) override {
        device_.Flush();
        platform_.Pause(milliseconds);
    }
    bool RestartForNewSize() const override { return resized_ && resize_ == PreviewResize::FollowSize; }

private:
    X11Platform& platform_;
    ForeignWindow host_;
    PreviewResize resize_;
    CairoDevice device_;
    bool resized_ = false;
};

}  // namespace

int RunX11Preview(X11Platform& platform, std::uint32_t window, PreviewResize resize) {
    X11PreviewHost host(platform, window, resize);
    return RunPreviewLoop(host);
}

}  // namespace morl
