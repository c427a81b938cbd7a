#pragma once
#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <string>

#include "forms/cairo/cairo_device.h"
#include "forms/desktop/queued_window.h"
#include "forms/x11/foreign_window.h"

namespace morl {

class X11Platform;

// A form drawing into a window that another program owns (the -root hack mode): the window's
// size is the form's client area and the platform's screen, and the window's owner decides
// everything else. When the window changes size the form hears of it through the platform;
// when it goes away, or never existed, every loop of the platform ends quietly.
class ForeignFormWindow : public QueuedWindow {
public:
    ForeignFormWindow(X11Platform& platform, TForm& form, Window window);
    ~ForeignFormWindow() override;

    void Show(TWindowState state) override;
    void Hide() override {}
    // The owner's title, place and size stay as the owner set them.
    void SetCaption(const std::string&) override {}
    void SetBounds(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void SetClientSize(std::int32_t, std::int32_t) override {}
    TRect ClientRect() const override { return TRect{0, 0, window_.Width(), window_.Height()}; }
    void Invalidate() override;
    std::unique_ptr<NativeMemo> CreateMemo(TMemo& memo) override;
    CanvasDevice& Device() override { return device_; }
    void Flush() override { device_.Flush(); }

private:
    X11Platform& platform_;
    ForeignWindow window_;
    CairoDevice device_;
};

}  // namespace morl
