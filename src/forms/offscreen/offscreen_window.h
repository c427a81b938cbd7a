#pragma once
#include <cstdint>
#include <string>

#include "forms/cairo/cairo_device.h"
#include "forms/desktop/queued_window.h"
#include "forms/offscreen/tracing_device.h"
#include "forms/platform.h"

namespace morl {

class OffscreenPlatform;

// A form's window on the offscreen platform: its bounds, caption, visibility and the image of
// its client area (a cairo image that tests and morl-render read back).
class OffscreenWindow : public QueuedWindow {
public:
    OffscreenWindow(OffscreenPlatform& platform, TForm& form);
    ~OffscreenWindow() override;

    bool IsVisible() const { return visible_; }
    const std::string& Caption() const { return caption_; }
    TPoint Origin() const { return TPoint{left_, top_}; }
    cairo_surface_t* Surface() const { return surface_; }

    void Show(TWindowState state) override;
    void Hide() override;
    void SetCaption(const std::string& caption) override { caption_ = caption; }
    void SetBounds(std::int32_t left, std::int32_t top, std::int32_t client_width, std::int32_t client_height) override;
    void SetClientSize(std::int32_t client_width, std::int32_t client_height) override;
    TRect ClientRect() const override { return TRect{0, 0, width_, height_}; }
    void Invalidate() override;
    void InvalidateRect(const TRect& rect) override;
    std::unique_ptr<NativeMemo> CreateMemo(TMemo& memo) override;
    CanvasDevice& Device() override { return traced_; }

private:
    void Resize(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);

    OffscreenPlatform& platform_;
    cairo_surface_t* surface_ = nullptr;
    CairoDevice device_;
    TracingDevice traced_;
    std::string caption_;
    bool visible_ = false;
    TWindowState shown_state_ = TWindowState::wsNormal;
    std::int32_t left_ = 0;
    std::int32_t top_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    // The position and client size the form asked for, used when it is not maximised.
    TPoint normal_origin_;
    std::int32_t normal_width_ = 0;
    std::int32_t normal_height_ = 0;
};

}  // namespace morl
