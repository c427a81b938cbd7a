#pragma once
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "forms/cairo/image_rows.h"
#include "forms/cairo/outline_cache.h"
#include "forms/canvas.h"

namespace morl {

class Platform;

// Canvas primitives on any cairo surface (an image in memory, a window on an X server), laid
// out as GDI lays them out, so a still and the screen agree with Windows: font sizes in
// points at the given dots per inch, text placed by the top of its cell, ellipses inside
// their rectangle, one-pixel pens without smoothing.
class CairoDevice : public CanvasDevice {
public:
    // Turns the framework's colours (system colours included) into plain RGB.
    using ColorResolver = std::function<TColor(TColor)>;
    // Makes a one-bit mask of the given size on the target's side (a bitmap on an X server),
    // or returns nullptr for the device's own choice.
    using MaskFactory = OutlineMasks::MaskFactory;

    CairoDevice(ColorResolver resolve_color, std::int32_t pixels_per_inch)
        : resolve_color_(std::move(resolve_color)), pixels_per_inch_(pixels_per_inch) {}
    ~CairoDevice() override;
    CairoDevice(const CairoDevice&) = delete;
    CairoDevice& operator=(const CairoDevice&) = delete;

    // The surface to draw on, owned by the caller; nullptr draws nothing. One device serves a
    // window for its life: what it keeps (the converted bitmap) survives a change from one
    // image in memory to another, as a window with two buffers makes every frame; a target on
    // a server, or none, drops what it keeps there (copies, ring masks).
    void SetTarget(cairo_surface_t* target);
    cairo_surface_t* Target() const { return target_; }
    void SetMaskFactory(MaskFactory factory) { make_mask_ = std::move(factory); }
    // Sends what the device still holds back (tiles of a bitmap on a server) to the target:
    // the window calls it at the end of each frame, before the surface itself is flushed.
    void Flush();

    void Draw(std::int32_t x, std::int32_t y, const TBitmap& bitmap) override;
    void Ellipse(const TRect& rect, const TPen& pen, const TBrush& brush) override;
    void TextOut(std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                 const TBrush& brush) override;
    void FillRect(const TRect& rect, TColor color) override;
    TPoint TextExtent(const std::string& text, const TFont& font) override;
    void TextRect(const TRect& clip, std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                  const TBrush& brush) override;

    // Boxes that hold every pixel the same call of Ellipse or TextOut may change, for a copy of
    // the image elsewhere that is sent only what changed. They may hold more, never less.
    std::vector<TRect> EllipseBoxes(const TRect& rect, const TPen& pen, const TBrush& brush) const;
    TRect TextBox(std::int32_t x, std::int32_t y, const std::string& text, const TFont& font, const TBrush& brush);

    // The pixels an outline-only ellipse with this pen width sets on an RGB24 image in memory of
    // the given size, as runs in rows from the top (the very pixels Ellipse sets there), or
    // nullptr when they cannot be found. Kept for the next frames, which draw the same rings.
    const std::vector<PixelRun>* OutlinePixels(const TRect& rect, std::int32_t pen_width, std::int32_t image_width,
                                               std::int32_t image_height);
    // What a fill of the colour writes into an RGB24 image (its top byte unused).
    std::uint32_t PenPixel(TColor color);

private:
    // The bitmap as a surface to paint from: its pixels in cairo's 32-bit layout and, when
    // the target lives on a server, a copy there, so every tile of a frame is a server-side
    // copy. Both are refreshed only when the bitmap's content has changed.
    cairo_surface_t* BitmapSource(const TBitmap& bitmap);
    // Whether the converted copy has the bitmap's size, and whether it holds its pixels now.
    bool SameSizeCopy(const TBitmap& bitmap) const;
    bool FreshCopy(const TBitmap& bitmap) const;
    void DropBitmapCopies();
    // On a target on a server, copies of one bitmap laid edge to edge (the saver's 16 tiles, a
    // cover's rows of tiles) are held back and, when together they fill a rectangle, sent as
    // one paint of the bitmap repeated over it: one composite with a repeating source, where
    // separate copies cost the server one blit each. Any other drawing sends them first.
    void HoldTile(std::int32_t x, std::int32_t y, const TBitmap& bitmap, cairo_surface_t* source);
    void SendHeldTiles();
    // The font's extents and the text's, as the font is drawn on this device.
    struct TextMeasures {
        cairo_font_extents_t font;
        cairo_text_extents_t text;
    };
    TextMeasures Measure(const std::string& text, const TFont& font);
    void StrokeEllipse(cairo_t* cr, const TRect& rect, const TPen& pen, const TBrush& brush) const;
    void DrawText(cairo_t* cr, std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                  const TBrush& brush);
    void SetSourceColor(cairo_t* cr, TColor color) const;
    void SelectFont(cairo_t* cr, const TFont& font) const;

    ColorResolver resolve_color_;
    std::int32_t pixels_per_inch_;
    cairo_surface_t* target_ = nullptr;

    const TBitmap* copied_bitmap_ = nullptr;
    std::uint64_t copied_version_ = 0;
    cairo_surface_t* bitmap_image_ = nullptr;   // the pixels, converted
    cairo_surface_t* bitmap_remote_ = nullptr;  // the converted pixels on the target's server

    struct HeldTiles {
        cairo_surface_t* source = nullptr;  // the bitmap's copy on the server; none held when null
        std::int32_t width = 0, height = 0;
        std::vector<TPoint> corners;
    };
    HeldTiles held_;

    MaskFactory make_mask_;
    // The rings: drawn through masks on a server, filled as runs of pixels in memory.
    OutlineMasks outline_masks_;
    OutlineRuns outline_runs_;
    std::vector<std::pair<TColor, std::uint32_t>> pen_pixels_;
};

// Character height in pixels of a font: its own pixel height, or its size in points at the
// given dots per inch, rounded as the system's MulDiv rounds.
std::int32_t FontPixelHeight(const TFont& font, std::int32_t pixels_per_inch);

// The device of a window on this platform: its colours and its dots per inch.
CairoDevice WindowDevice(const Platform& platform);

}  // namespace morl
