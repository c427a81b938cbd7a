/*
 * Renders canvas primitives into a cairo image surface, which Resize has to create first. The
 * drawing calls record themselves in the shared trace before checking for a surface, so an enabled
 * trace lists them even when nothing is painted. TextOut and TextRect differ only in clipping and
 * share DrawText; DrawText and TextExtent both select fonts through SelectFont, so measured and
 * drawn text agree in face and size. Each cairo context lives for a single call, so no colour,
 * clip or font carries over to the next.
 */
#include "forms/offscreen/cairo_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "forms/platform.h"

namespace morl {

std::int32_t FontPixelHeight(const TFont& font, std::int32_t pixels_per_inch) {
    if (font.PixelHeight != 0) return std::abs(font.PixelHeight);
    // The product is 64 bits wide so that it cannot overflow. Adding 36, half the divisor, rounds
    // to nearest: 11 points at 96 dots per inch give (1056 + 36) / 72 = 15, where plain division
    // would give 14.
    const std::int64_t product = static_cast<std::int64_t>(font.Size) * pixels_per_inch;
    return static_cast<std::int32_t>((std::abs(product) + 36) / 72);
}

CairoDevice::~CairoDevice() {
    if (surface_) cairo_surface_destroy(surface_);
}

void CairoDevice::Resize(std::int32_t width, std::int32_t height) {
    if (surface_) cairo_surface_destroy(surface_);
    // cairo rejects negative dimensions, so they become zero.
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(width, 0), std::max(height, 0));
}

void CairoDevice::SetSourceColor(cairo_t* cr, TColor color) const {
    const TColor rgb = platform_.ColorToRGB(color);
    cairo_set_source_rgb(cr, RedOf(rgb) / 255.0, GreenOf(rgb) / 255.0, BlueOf(rgb) / 255.0);
}

void CairoDevice::SelectFont(cairo_t* cr, const TFont& font) const {
    cairo_select_font_face(cr, font.Name.c_str(), font.Style.Italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           font.Style.Bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, FontPixelHeight(font, platform_.PixelsPerInch()));
}

void CairoDevice::Draw(std::int32_t x, std::int32_t y, const TBitmap& bitmap) {
    trace_.Record({DrawCall::Kind::Draw, window_, TRect{x, y, x + bitmap.Width(), y + bitmap.Height()}, 0, 0, {}});
    if (!surface_) return;
    // The pixels are written directly below, so cairo must first finish its pending drawing; the
    // mark_dirty at the end tells it that the memory changed behind its back.
    cairo_surface_flush(surface_);
    const std::int32_t surface_width = cairo_image_surface_get_width(surface_);
    const std::int32_t surface_height = cairo_image_surface_get_height(surface_);
    const std::int32_t surface_stride = cairo_image_surface_get_stride(surface_);
    unsigned char* data = cairo_image_surface_get_data(surface_);

    // Clips the columns to the surface. A bitmap 20 wide drawn at x = -5 on a surface 10 wide
    // copies columns 5 to 14, which land on 0 to 9.
    const std::int32_t first_column = std::max(0, -x);
    const std::int32_t last_column = std::min(bitmap.Width(), surface_width - x);
    for (std::int32_t row = std::max(0, -y); row < bitmap.Height() && y + row < surface_height; ++row) {
        const std::uint8_t* source = bitmap.ScanLine(row);
        // The stride counts bytes, so the row offset is added before the cast to 32-bit pixels.
        auto* target = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y + row) * surface_stride);
        for (std::int32_t column = first_column; column < last_column; ++column) {
            // Source pixels are three bytes with blue first; RGB24 wants one 32-bit word with red
            // in bits 16 to 23 and blue lowest.
            const std::uint8_t* pixel = source + 3 * column;
            target[x + column] = (static_cast<std::uint32_t>(pixel[2]) << 16) |
                                 (static_cast<std::uint32_t>(pixel[1]) << 8) | pixel[0];
        }
    }
    cairo_surface_mark_dirty(surface_);
}

void CairoDevice::Ellipse(const TRect& rect, const TPen& pen, const TBrush& brush) {
    trace_.Record({DrawCall::Kind::Ellipse, window_, rect, pen.Color, 0, {}});
    // The half pixel keeps a one-pixel outline inside the rectangle: from 0 to 10 the centre is 5
    // and the radius 4.5, so the stroke is centred on 0.5 and 9.5.
    const double radius_x = (rect.Right - rect.Left) / 2.0 - 0.5;
    const double radius_y = (rect.Bottom - rect.Top) / 2.0 - 0.5;
    if (!surface_ || radius_x <= 0 || radius_y <= 0) return;
    cairo_t* cr = cairo_create(surface_);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_save(cr);
    cairo_translate(cr, (rect.Left + rect.Right) / 2.0, (rect.Top + rect.Bottom) / 2.0);
    cairo_scale(cr, radius_x, radius_y);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // The path keeps its elliptical shape, but the scale must be gone before stroking, or the pen
    // width would be stretched with it.
    cairo_restore(cr);
    if (brush.Style == TBrushStyle::bsSolid) {
        SetSourceColor(cr, brush.Color);
        // Plain cairo_fill would discard the path that the outline still needs.
        cairo_fill_preserve(cr);
    }
    SetSourceColor(cr, pen.Color);
    cairo_set_line_width(cr, std::max(pen.Width, 1));
    cairo_stroke(cr);
    cairo_destroy(cr);
}

void CairoDevice::TextOut(std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                          const TBrush& brush) {
    trace_.Record({DrawCall::Kind::Text, window_, TRect{x, y, x, y}, font.Color, font.Size, text});
    if (!surface_) return;
    cairo_t* cr = cairo_create(surface_);
    DrawText(cr, x, y, text, font, brush);
    cairo_destroy(cr);
}

void CairoDevice::TextRect(const TRect& clip, std::int32_t x, std::int32_t y, const std::string& text,
                           const TFont& font, const TBrush& brush) {
    trace_.Record({DrawCall::Kind::Text, window_, TRect{x, y, x, y}, font.Color, font.Size, text});
    if (!surface_ || clip.Right <= clip.Left || clip.Bottom <= clip.Top) return;
    cairo_t* cr = cairo_create(surface_);
    cairo_rectangle(cr, clip.Left, clip.Top, clip.Right - clip.Left, clip.Bottom - clip.Top);
    cairo_clip(cr);
    DrawText(cr, x, y, text, font, brush);
    cairo_destroy(cr);
}

void CairoDevice::DrawText(cairo_t* cr, std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                           const TBrush& brush) {
    SelectFont(cr, font);
    cairo_font_extents_t font_extents;
    cairo_font_extents(cr, &font_extents);
    if (brush.Style == TBrushStyle::bsSolid) {
        cairo_text_extents_t text_extents;
        cairo_text_extents(cr, text.c_str(), &text_extents);
        SetSourceColor(cr, brush.Color);
        // A solid brush paints the whole text cell, from the advance width and the full font
        // height, before the glyphs go on top.
        cairo_rectangle(cr, x, y, std::ceil(text_extents.x_advance), std::ceil(font_extents.ascent + font_extents.descent));
        cairo_fill(cr);
    }
    SetSourceColor(cr, font.Color);
    // cairo places text by its baseline while y is the top of the cell, hence the added ascent.
    cairo_move_to(cr, x, y + std::round(font_extents.ascent));
    cairo_show_text(cr, text.c_str());
}

void CairoDevice::FillRect(const TRect& rect, TColor color) {
    trace_.Record({DrawCall::Kind::FillRect, window_, rect, color, 0, {}});
    if (!surface_ || rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
    cairo_t* cr = cairo_create(surface_);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    SetSourceColor(cr, color);
    cairo_rectangle(cr, rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
    cairo_fill(cr);
    cairo_destroy(cr);
}

TPoint CairoDevice::TextExtent(const std::string& text, const TFont& font) {
    // Measuring needs a context, and a context needs a surface: before the first Resize a
    // temporary 1 by 1 image serves and is destroyed again below.
    cairo_surface_t* scratch = surface_ ? surface_ : cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    SelectFont(cr, font);
    cairo_font_extents_t font_extents;
    cairo_text_extents_t text_extents;
    cairo_font_extents(cr, &font_extents);
    cairo_text_extents(cr, text.c_str(), &text_extents);
    cairo_destroy(cr);
    if (scratch != surface_) cairo_surface_destroy(scratch);
    return TPoint{static_cast<std::int32_t>(std::ceil(text_extents.x_advance)),
                  static_cast<std::int32_t>(std::ceil(font_extents.ascent + font_extents.descent))};
}

}  // namespace morl
