#include "forms/cairo/cairo_device.h"

#include <algorithm>
#include <cmath>

namespace morl {

std::int32_t FontPixelHeight(const TFont& font, std::int32_t pixels_per_inch) {
    if (font.PixelHeight != 0) return std::abs(font.PixelHeight);
    const std::int64_t product = static_cast<std::int64_t>(font.Size) * pixels_per_inch;
    return static_cast<std::int32_t>((std::abs(product) + 36) / 72);
}

CairoDevice::~CairoDevice() { DropBitmapCopies(); }

void CairoDevice::SetTarget(cairo_surface_t* target) {
    // A copy on the old target's server is no use on another one.
    if (target != target_) DropBitmapCopies();
    target_ = target;
}

void CairoDevice::DropBitmapCopies() {
    if (bitmap_remote_) cairo_surface_destroy(bitmap_remote_);
    if (bitmap_image_) cairo_surface_destroy(bitmap_image_);
    bitmap_remote_ = nullptr;
    bitmap_image_ = nullptr;
    copied_bitmap_ = nullptr;
}

void CairoDevice::SetSourceColor(cairo_t* cr, TColor color) const {
    const TColor rgb = resolve_color_(color);
    cairo_set_source_rgb(cr, RedOf(rgb) / 255.0, GreenOf(rgb) / 255.0, BlueOf(rgb) / 255.0);
}

void CairoDevice::SelectFont(cairo_t* cr, const TFont& font) const {
    cairo_select_font_face(cr, font.Name.c_str(), font.Style.Italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           font.Style.Bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, FontPixelHeight(font, pixels_per_inch_));
}

cairo_surface_t* CairoDevice::BitmapSource(const TBitmap& bitmap) {
    const bool same_size = bitmap_image_ && cairo_image_surface_get_width(bitmap_image_) == bitmap.Width() &&
                           cairo_image_surface_get_height(bitmap_image_) == bitmap.Height();
    const bool fresh = same_size && copied_bitmap_ == &bitmap && copied_version_ == bitmap.ContentVersion();
    if (fresh) return bitmap_remote_ ? bitmap_remote_ : bitmap_image_;

    // New pixels of the same size go into the copies already made: making them anew would
    // clear a new image and create a new pixmap on the server for every frame.
    if (same_size) {
        cairo_surface_flush(bitmap_image_);
    } else {
        DropBitmapCopies();
        // On a window the image may live in memory shared with the X server, so that sending
        // it there copies nothing on our side.
        bitmap_image_ =
            cairo_surface_get_type(target_) == CAIRO_SURFACE_TYPE_IMAGE
                ? cairo_image_surface_create(CAIRO_FORMAT_RGB24, bitmap.Width(), bitmap.Height())
                : cairo_surface_create_similar_image(target_, CAIRO_FORMAT_RGB24, bitmap.Width(), bitmap.Height());
    }
    const std::int32_t stride = cairo_image_surface_get_stride(bitmap_image_);
    unsigned char* data = cairo_image_surface_get_data(bitmap_image_);
    for (std::int32_t row = 0; row < bitmap.Height(); ++row) {
        const std::uint8_t* source = bitmap.ScanLine(row);
        auto* converted = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
        for (std::int32_t column = 0; column < bitmap.Width(); ++column) {
            const std::uint8_t* pixel = source + 3 * column;
            converted[column] = (static_cast<std::uint32_t>(pixel[2]) << 16) |
                             (static_cast<std::uint32_t>(pixel[1]) << 8) | pixel[0];
        }
    }
    cairo_surface_mark_dirty(bitmap_image_);

    if (cairo_surface_get_type(target_) != CAIRO_SURFACE_TYPE_IMAGE) {
        if (!bitmap_remote_) {
            bitmap_remote_ = cairo_surface_create_similar(target_, CAIRO_CONTENT_COLOR, bitmap.Width(), bitmap.Height());
        }
        cairo_t* cr = cairo_create(bitmap_remote_);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, bitmap_image_, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    copied_bitmap_ = &bitmap;
    copied_version_ = bitmap.ContentVersion();
    return bitmap_remote_ ? bitmap_remote_ : bitmap_image_;
}

void CairoDevice::Draw(std::int32_t x, std::int32_t y, const TBitmap& bitmap) {
    if (!target_ || bitmap.Width() <= 0 || bitmap.Height() <= 0) return;
    cairo_surface_t* source = BitmapSource(bitmap);
    cairo_t* cr = cairo_create(target_);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, source, x, y);
    cairo_rectangle(cr, x, y, bitmap.Width(), bitmap.Height());
    cairo_fill(cr);
    cairo_destroy(cr);
}

void CairoDevice::Ellipse(const TRect& rect, const TPen& pen, const TBrush& brush) {
    const double radius_x = (rect.Right - rect.Left) / 2.0 - 0.5;
    const double radius_y = (rect.Bottom - rect.Top) / 2.0 - 0.5;
    if (!target_ || radius_x <= 0 || radius_y <= 0) return;
    cairo_t* cr = cairo_create(target_);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_save(cr);
    cairo_translate(cr, (rect.Left + rect.Right) / 2.0, (rect.Top + rect.Bottom) / 2.0);
    cairo_scale(cr, radius_x, radius_y);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    if (brush.Style == TBrushStyle::bsSolid) {
        SetSourceColor(cr, brush.Color);
        cairo_fill_preserve(cr);
    }
    SetSourceColor(cr, pen.Color);
    cairo_set_line_width(cr, std::max(pen.Width, 1));
    cairo_stroke(cr);
    cairo_destroy(cr);
}

void CairoDevice::TextOut(std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                          const TBrush& brush) {
    if (!target_) return;
    cairo_t* cr = cairo_create(target_);
    DrawText(cr, x, y, text, font, brush);
    cairo_destroy(cr);
}

void CairoDevice::TextRect(const TRect& clip, std::int32_t x, std::int32_t y, const std::string& text,
                           const TFont& font, const TBrush& brush) {
    if (!target_ || clip.Right <= clip.Left || clip.Bottom <= clip.Top) return;
    cairo_t* cr = cairo_create(target_);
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
        cairo_rectangle(cr, x, y, std::ceil(text_extents.x_advance), std::ceil(font_extents.ascent + font_extents.descent));
        cairo_fill(cr);
    }
    SetSourceColor(cr, font.Color);
    cairo_move_to(cr, x, y + std::round(font_extents.ascent));
    cairo_show_text(cr, text.c_str());
}

void CairoDevice::FillRect(const TRect& rect, TColor color) {
    if (!target_ || rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
    cairo_t* cr = cairo_create(target_);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    SetSourceColor(cr, color);
    cairo_rectangle(cr, rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
    cairo_fill(cr);
    cairo_destroy(cr);
}

TPoint CairoDevice::TextExtent(const std::string& text, const TFont& font) {
    cairo_surface_t* scratch = target_ ? target_ : cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    SelectFont(cr, font);
    cairo_font_extents_t font_extents;
    cairo_text_extents_t text_extents;
    cairo_font_extents(cr, &font_extents);
    cairo_text_extents(cr, text.c_str(), &text_extents);
    cairo_destroy(cr);
    if (scratch != target_) cairo_surface_destroy(scratch);
    return TPoint{static_cast<std::int32_t>(std::ceil(text_extents.x_advance)),
                  static_cast<std::int32_t>(std::ceil(font_extents.ascent + font_extents.descent))};
}

}  // namespace morl
