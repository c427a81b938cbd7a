#pragma once
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>

#include "forms/cairo/cairo_device.h"
#include "forms/desktop/queued_window.h"

namespace morl {

class WebPlatform;

// A form's window in the page: a cairo image of its client area. The form shown maximised (the
// saver's window) is the one the canvas shows; the page gets its picture at the next animation
// frame after something was drawn, not before.
class WebWindow : public QueuedWindow, private CanvasDevice {
public:
    WebWindow(WebPlatform& platform, TForm& form);
    ~WebWindow() override;
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    // Shows what was drawn since the last frame on the canvas.
    void Flush() override;

    // NativeWindow.
    void Show(TWindowState state) override;
    void Hide() override;
    void SetCaption(const std::string&) override {}
    void SetBounds(std::int32_t left, std::int32_t top, std::int32_t client_width, std::int32_t client_height) override;
    void SetClientSize(std::int32_t client_width, std::int32_t client_height) override;
    TRect ClientRect() const override { return TRect{0, 0, width_, height_}; }
    void Invalidate() override;
    std::unique_ptr<NativeMemo> CreateMemo(TMemo& memo) override;
    CanvasDevice& Device() override { return *this; }

private:
    // CanvasDevice: every call draws into the image and marks it for the next frame.
    void Draw(std::int32_t x, std::int32_t y, const TBitmap& bitmap) override;
    void Ellipse(const TRect& rect, const TPen& pen, const TBrush& brush) override;
    void TextOut(std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                 const TBrush& brush) override;
    void FillRect(const TRect& rect, TColor color) override;
    TPoint TextExtent(const std::string& text, const TFont& font) override { return device_.TextExtent(text, font); }
    void TextRect(const TRect& clip, std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                  const TBrush& brush) override;
    void Resize(std::int32_t width, std::int32_t height);
    bool OnCanvas() const { return visible_ && maximised_; }

    WebPlatform& platform_;
    CairoDevice device_;
    cairo_surface_t* surface_ = nullptr;
    bool visible_ = false;
    bool maximised_ = false;
    bool drawn_ = false;  // something was drawn since the canvas last showed the image
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};

}  // namespace morl
