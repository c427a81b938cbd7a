/*
 * Sits between drawing code and a real canvas device: each drawing method writes its record first
 * and then forwards the unchanged arguments, so the trace keeps the order of the calls.
 */
#pragma once
#include "forms/canvas.h"
#include "forms/offscreen/drawing_trace.h"

namespace morl {

// Records every drawing call of one window in a trace, then passes it on to the device that
// really draws.
class TracingDevice : public CanvasDevice {
public:
    TracingDevice(CanvasDevice& inner, DrawingTrace& trace, WindowHandle window)
        : inner_(inner), trace_(trace), window_(window) {}

    void Draw(std::int32_t x, std::int32_t y, const TBitmap& bitmap) override {
        // The box comes from the bitmap's size: 20x10 at (5, 7) is recorded as (5, 7, 25, 17).
        trace_.Record({DrawCall::Kind::Draw, window_, TRect{x, y, x + bitmap.Width(), y + bitmap.Height()}, 0, 0, {}});
        inner_.Draw(x, y, bitmap);
    }
    void Ellipse(const TRect& rect, const TPen& pen, const TBrush& brush) override {
        // Only the pen's colour is kept; the brush does not show in the trace.
        trace_.Record({DrawCall::Kind::Ellipse, window_, rect, pen.Color, 0, {}});
        inner_.Ellipse(rect, pen, brush);
    }
    void TextOut(std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                 const TBrush& brush) override {
        // The text is not measured, so its box is an empty one at the starting point.
        trace_.Record({DrawCall::Kind::Text, window_, TRect{x, y, x, y}, font.Color, font.Size, text});
        inner_.TextOut(x, y, text, font, brush);
    }
    void FillRect(const TRect& rect, TColor color) override {
        trace_.Record({DrawCall::Kind::FillRect, window_, rect, color, 0, {}});
        inner_.FillRect(rect, color);
    }
    // Measuring draws nothing and so leaves no record.
    TPoint TextExtent(const std::string& text, const TFont& font) override { return inner_.TextExtent(text, font); }
    void TextRect(const TRect& clip, std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                  const TBrush& brush) override {
        // Recorded just as TextOut is: the clip is left out.
        trace_.Record({DrawCall::Kind::Text, window_, TRect{x, y, x, y}, font.Color, font.Size, text});
        inner_.TextRect(clip, x, y, text, font, brush);
    }

private:
    // Held by reference, as is the trace, so both must outlive this device.
    CanvasDevice& inner_;
    DrawingTrace& trace_;
    WindowHandle window_;
};

}  // namespace morl
