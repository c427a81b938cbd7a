#pragma once
#include <cairo.h>

#include "forms/canvas.h"
#include "forms/offscreen/drawing_trace.h"

namespace morl {

class Platform;

// Canvas primitives on a cairo image surface (RGB24), laid out as GDI lays them out: font
// sizes in points at the platform's dots per inch, text placed by the top of its cell,
// ellipses inside their rectangle, one-pixel pens without smoothing.
class CairoDevice : public CanvasDevice {
public:
    CairoDevice(const Platform& platform, DrawingTrace& trace, WindowHandle window)
        : platform_(platform), trace_(trace), window_(window) {}
    ~CairoDevice() override;
    CairoDevice(const CairoDevice&) = delete;
    CairoDevice& operator=(const CairoDevice&) = delete;

    // A new surface of the given size; what was drawn before is dropped.
    void Resize(std::int32_t width, std::int32_t height);
    cairo_surface_t* Surface() const { return surface_; }

    void Draw(std::int32_t x, std::int32_t y, const TBitmap& bitmap) override;
    void Ellipse(const TRect& rect, const TPen& pen, const TBrush& brush) override;
    void TextOut(std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                 const TBrush& brush) override;
    void FillRect(const TRect& rect, TColor color) override;
    TPoint TextExtent(const std::string& text, const TFont& font) override;
    void TextRect(const TRect& clip, std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                  const TBrush& brush) override;

private:
    void DrawText(cairo_t* cr, std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                  const TBrush& brush);
    void SetSourceColor(cairo_t* cr, TColor color) const;
    void SelectFont(cairo_t* cr, const TFont& font) const;

    const Platform& platform_;
    DrawingTrace& trace_;
    WindowHandle window_;
    cairo_surface_t* surface_ = nullptr;
};

// Character height in pixels of a font: its own pixel height, or its size in points at the
// given dots per inch, rounded as the system's MulDiv rounds.
std::int32_t FontPixelHeight(const TFont& font, std::int32_t pixels_per_inch);

}  // namespace morl
