#include "forms/cairo/cairo_device.h"

#include "forms/bitmap_rows.h"
#include "forms/cairo/checked_surface.h"
#include "forms/cairo/font_face.h"
#include "forms/cairo/image_rows.h"
#include "forms/cairo/outline_cache.h"
#include "forms/platform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace morl {

std::int32_t FontPixelHeight(const TFont& font, std::int32_t pixels_per_inch) {
    if (font.PixelHeight != 0) return std::abs(font.PixelHeight);
    const std::int64_t product = static_cast<std::int64_t>(font.Size) * pixels_per_inch;
    return static_cast<std::int32_t>((std::abs(product) + 36) / 72);
}

CairoDevice::~CairoDevice() {
    // The target may be gone by now: what is held back is dropped, not sent.
    if (held_.source) cairo_surface_destroy(held_.source);
    DropBitmapCopies();
}

namespace {

bool InMemory(cairo_surface_t* surface) {
    return surface && cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE;
}

}  // namespace

void CairoDevice::SetTarget(cairo_surface_t* target) {
    // A copy or a mask on the old target's server is no use on another one. Between two images
    // in memory (a window that draws into its buffers in turn) the converted bitmap stays good.
    if (target != target_) SendHeldTiles();
    if (target != target_ && !(InMemory(target_) && InMemory(target))) {
        DropBitmapCopies();
        outline_masks_.Clear();
    }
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
    SelectFontFace(cr, font.Name, font.Style.Bold, font.Style.Italic);
    cairo_set_font_size(cr, FontPixelHeight(font, pixels_per_inch_));
}

bool CairoDevice::SameSizeCopy(const TBitmap& bitmap) const {
    return bitmap_image_ && cairo_image_surface_get_width(bitmap_image_) == bitmap.Width() &&
           cairo_image_surface_get_height(bitmap_image_) == bitmap.Height();
}

bool CairoDevice::FreshCopy(const TBitmap& bitmap) const {
    return SameSizeCopy(bitmap) && copied_bitmap_ == &bitmap && copied_version_ == bitmap.ContentVersion();
}

cairo_surface_t* CairoDevice::BitmapSource(const TBitmap& bitmap) {
    const bool same_size = SameSizeCopy(bitmap);
    if (FreshCopy(bitmap)) return bitmap_remote_ ? bitmap_remote_ : bitmap_image_;

    // New pixels of the same size go into the copies already made: making them anew would
    // clear a new image and create a new pixmap on the server for every frame.
    if (same_size) {
        cairo_surface_flush(bitmap_image_);
    } else {
        DropBitmapCopies();
        // On a window the image may live in memory shared with the X server, so that sending
        // it there copies nothing on our side.
        bitmap_image_ = CheckedSurface(
            cairo_surface_get_type(target_) == CAIRO_SURFACE_TYPE_IMAGE
                ? cairo_image_surface_create(CAIRO_FORMAT_RGB24, bitmap.Width(), bitmap.Height())
                : cairo_surface_create_similar_image(target_, CAIRO_FORMAT_RGB24, bitmap.Width(), bitmap.Height()));
    }
    // The unused top byte is set: a compositor that wrongly reads it as alpha (weston) would
    // show nothing where it is 0.
    WidenBitmapRows(bitmap, cairo_image_surface_get_data(bitmap_image_), cairo_image_surface_get_stride(bitmap_image_),
                    0xFF);
    cairo_surface_mark_dirty(bitmap_image_);

    if (cairo_surface_get_type(target_) != CAIRO_SURFACE_TYPE_IMAGE) {
        if (!bitmap_remote_) {
            bitmap_remote_ = CheckedSurface(
                cairo_surface_create_similar(target_, CAIRO_CONTENT_COLOR, bitmap.Width(), bitmap.Height()));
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
    if (!InMemory(target_)) {
        // Tiles held back show the pixels the bitmap had when they were drawn: new pixels go
        // into the same copy on the server, so those tiles are sent before it is refreshed.
        if (!FreshCopy(bitmap)) SendHeldTiles();
        HoldTile(x, y, bitmap, BitmapSource(bitmap));
        return;
    }
    cairo_surface_t* source = BitmapSource(bitmap);
    if (IsPlainRgbImage(target_) && IsPlainRgbImage(source)) {
        CopyImageRows(source, target_, x, y);
        return;
    }
    cairo_t* cr = cairo_create(target_);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, source, x, y);
    cairo_rectangle(cr, x, y, bitmap.Width(), bitmap.Height());
    cairo_fill(cr);
    cairo_destroy(cr);
}

void CairoDevice::HoldTile(std::int32_t x, std::int32_t y, const TBitmap& bitmap, cairo_surface_t* source) {
    if (held_.source != source) {
        SendHeldTiles();
        held_.source = cairo_surface_reference(source);
        held_.width = bitmap.Width();
        held_.height = bitmap.Height();
    }
    held_.corners.push_back(TPoint{x, y});
}

namespace {

// Whether tiles of the given size with these top-left corners cover their bounding box
// exactly, each cell of the grid they share once (a corner given twice is the same copy
// again), so that the box can be painted with the tile repeated from the first corner. In 64
// bits: a corner near the end of the coordinates' range is no overflow.
struct TileBox {
    std::int64_t left, top, right, bottom;
};

bool TilesFillTheirBox(std::vector<TPoint> corners, std::int32_t width, std::int32_t height, TileBox& box) {
    const TPoint first = corners.front();
    box = TileBox{first.x, first.y, std::int64_t{first.x} + width, std::int64_t{first.y} + height};
    for (const TPoint corner : corners) {
        if ((std::int64_t{corner.x} - first.x) % width != 0 || (std::int64_t{corner.y} - first.y) % height != 0) {
            return false;
        }
        box.left = std::min<std::int64_t>(box.left, corner.x);
        box.top = std::min<std::int64_t>(box.top, corner.y);
        box.right = std::max(box.right, std::int64_t{corner.x} + width);
        box.bottom = std::max(box.bottom, std::int64_t{corner.y} + height);
    }
    std::sort(corners.begin(), corners.end(),
              [](const TPoint a, const TPoint b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    const auto cells = static_cast<std::int64_t>(std::unique(corners.begin(), corners.end()) - corners.begin());
    return cells == ((box.right - box.left) / width) * ((box.bottom - box.top) / height);
}

}  // namespace

void CairoDevice::SendHeldTiles() {
    if (!held_.source) return;
    cairo_surface_t* source = std::exchange(held_.source, nullptr);
    std::vector<TPoint> corners = std::exchange(held_.corners, {});
    if (target_ && !corners.empty()) {
        cairo_t* cr = cairo_create(target_);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        TileBox box{};
        if (TilesFillTheirBox(corners, held_.width, held_.height, box)) {
            cairo_pattern_t* tiles = cairo_pattern_create_for_surface(source);
            cairo_pattern_set_extend(tiles, CAIRO_EXTEND_REPEAT);
            cairo_pattern_set_filter(tiles, CAIRO_FILTER_NEAREST);
            cairo_matrix_t corner;
            cairo_matrix_init_translate(&corner, -corners.front().x, -corners.front().y);
            cairo_pattern_set_matrix(tiles, &corner);
            cairo_set_source(cr, tiles);
            cairo_pattern_destroy(tiles);
            cairo_rectangle(cr, static_cast<double>(box.left), static_cast<double>(box.top),
                            static_cast<double>(box.right - box.left), static_cast<double>(box.bottom - box.top));
            cairo_fill(cr);
        } else {
            for (const TPoint corner : corners) {
                cairo_set_source_surface(cr, source, corner.x, corner.y);
                cairo_rectangle(cr, corner.x, corner.y, held_.width, held_.height);
                cairo_fill(cr);
            }
        }
        cairo_destroy(cr);
    }
    cairo_surface_destroy(source);
}

void CairoDevice::Flush() { SendHeldTiles(); }

void CairoDevice::StrokeEllipse(cairo_t* cr, const TRect& rect, const TPen& pen, const TBrush& brush) const {
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    TraceEllipse(cr, rect);
    if (brush.Style == TBrushStyle::bsSolid) {
        SetSourceColor(cr, brush.Color);
        cairo_fill_preserve(cr);
    }
    SetSourceColor(cr, pen.Color);
    cairo_set_line_width(cr, std::max(pen.Width, 1));
    cairo_stroke(cr);
}

const std::vector<PixelRun>* CairoDevice::OutlinePixels(const TRect& rect, std::int32_t pen_width,
                                                        std::int32_t image_width, std::int32_t image_height) {
    return outline_runs_.Find(rect, pen_width, image_width, image_height);
}

std::uint32_t CairoDevice::PenPixel(TColor color) {
    for (const auto& [known, pixel] : pen_pixels_) {
        if (known == color) return pixel;
    }
    // What a fill of that colour writes into an RGB24 image (its top byte unused), found once
    // for each of the few colours a window's pens have.
    cairo_surface_t* one = CheckedSurface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
    cairo_t* cr = cairo_create(one);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    SetSourceColor(cr, color);
    cairo_rectangle(cr, 0, 0, 1, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(one);
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, cairo_image_surface_get_data(one), sizeof pixel);
    cairo_surface_destroy(one);
    if (pen_pixels_.size() >= 16) pen_pixels_.clear();
    pen_pixels_.emplace_back(color, pixel);
    return pixel;
}

void CairoDevice::Ellipse(const TRect& rect, const TPen& pen, const TBrush& brush) {
    const double radius_x = (rect.Right - rect.Left) / 2.0 - 0.5;
    const double radius_y = (rect.Bottom - rect.Top) / 2.0 - 0.5;
    if (!target_ || radius_x <= 0 || radius_y <= 0) return;
    SendHeldTiles();
    const bool outline_only = brush.Style != TBrushStyle::bsSolid;
    if (outline_only && IsPlainRgbImage(target_)) {
        if (const std::vector<PixelRun>* runs = OutlinePixels(rect, std::max(pen.Width, 1),
                                                              cairo_image_surface_get_width(target_),
                                                              cairo_image_surface_get_height(target_))) {
            FillRuns(target_, *runs, PenPixel(pen.Color));
            return;
        }
    }
    cairo_t* cr = cairo_create(target_);
    const OutlineMasks::Mask* outline =
        outline_only && !InMemory(target_) ? outline_masks_.Find(rect, std::max(pen.Width, 1), target_, make_mask_)
                                           : nullptr;
    if (outline) {
        for (const TRect& band : outline->bands) {
            cairo_rectangle(cr, band.Left, band.Top, band.Right - band.Left, band.Bottom - band.Top);
        }
        if (!outline->bands.empty()) cairo_clip(cr);
        SetSourceColor(cr, pen.Color);
        cairo_mask_surface(cr, outline->mask, outline->left, outline->top);
    } else {
        StrokeEllipse(cr, rect, pen, brush);
    }
    cairo_destroy(cr);
}

void CairoDevice::TextOut(std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                          const TBrush& brush) {
    if (!target_) return;
    SendHeldTiles();
    cairo_t* cr = cairo_create(target_);
    DrawText(cr, x, y, text, font, brush);
    cairo_destroy(cr);
}

void CairoDevice::TextRect(const TRect& clip, std::int32_t x, std::int32_t y, const std::string& text,
                           const TFont& font, const TBrush& brush) {
    if (!target_ || clip.Right <= clip.Left || clip.Bottom <= clip.Top) return;
    SendHeldTiles();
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
    SendHeldTiles();
    cairo_t* cr = cairo_create(target_);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    SetSourceColor(cr, color);
    cairo_rectangle(cr, rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
    cairo_fill(cr);
    cairo_destroy(cr);
}

std::vector<TRect> CairoDevice::EllipseBoxes(const TRect& rect, const TPen& pen, const TBrush& brush) const {
    const std::int32_t pen_width = std::max(pen.Width, 1);
    const TRect box = OutlineBox(rect, pen_width);
    const bool circle = rect.Right - rect.Left == rect.Bottom - rect.Top;
    if (brush.Style == TBrushStyle::bsSolid || !circle) return {box};
    return CircleBands(rect, pen_width, box.Left, box.Top, box.Right, box.Bottom);
}

CairoDevice::TextMeasures CairoDevice::Measure(const std::string& text, const TFont& font) {
    cairo_surface_t* scratch = target_ ? target_ : cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    SelectFont(cr, font);
    TextMeasures measures;
    cairo_font_extents(cr, &measures.font);
    cairo_text_extents(cr, text.c_str(), &measures.text);
    cairo_destroy(cr);
    if (scratch != target_) cairo_surface_destroy(scratch);
    return measures;
}

TRect CairoDevice::TextBox(std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                           const TBrush& brush) {
    const auto [font_extents, ink] = Measure(text, font);
    // The glyphs' ink from the baseline DrawText puts them on, two pixels wider on every side
    // for the smoothing of their edges and the hinting of their outlines; and the cell a solid
    // brush fills behind them.
    constexpr std::int32_t margin = 2;
    const double origin_y = y + std::round(font_extents.ascent);
    TRect box{static_cast<std::int32_t>(std::floor(x + ink.x_bearing)) - margin,
              static_cast<std::int32_t>(std::floor(origin_y + ink.y_bearing)) - margin,
              static_cast<std::int32_t>(std::ceil(x + ink.x_bearing + ink.width)) + margin,
              static_cast<std::int32_t>(std::ceil(origin_y + ink.y_bearing + ink.height)) + margin};
    if (brush.Style == TBrushStyle::bsSolid) {
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        box.Right = std::max(box.Right, x + static_cast<std::int32_t>(std::ceil(ink.x_advance)));
        box.Bottom = std::max(box.Bottom, y + static_cast<std::int32_t>(std::ceil(font_extents.ascent + font_extents.descent)));
    }
    return box;
}

TPoint CairoDevice::TextExtent(const std::string& text, const TFont& font) {
    const auto [font_extents, text_extents] = Measure(text, font);
    return TPoint{static_cast<std::int32_t>(std::ceil(text_extents.x_advance)),
                  static_cast<std::int32_t>(std::ceil(font_extents.ascent + font_extents.descent))};
}

CairoDevice WindowDevice(const Platform& platform) {
    return CairoDevice([&platform](TColor color) { return platform.ColorToRGB(color); }, platform.PixelsPerInch());
}

}  // namespace morl
