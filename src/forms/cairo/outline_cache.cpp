#include "forms/cairo/outline_cache.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace morl {

namespace {

// The outline's pixels drawn into a surface (cleared first) whose corner lies at (left, top).
// Only where they are counts, in a mask and in a one-bit image alike: they are drawn in white.
void StrokeOutlineOnto(cairo_surface_t* surface, const TRect& rect, std::int32_t pen_width, std::int32_t left,
                       std::int32_t top) {
    cairo_surface_set_device_offset(surface, -left, -top);
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    TraceEllipse(cr, rect);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, pen_width);
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_set_device_offset(surface, 0, 0);
}

}  // namespace

TRect OutlineBox(const TRect& rect, std::int32_t pen_width) {
    // The box starts at the target's edge at the latest, so that moving the outline into it
    // subtracts a whole number no larger than any of its coordinates: exact in floating point
    // and in cairo's fixed point, so the outline is cut into the same pixels as on the target.
    return TRect{std::max(0, rect.Left - pen_width), std::max(0, rect.Top - pen_width), rect.Right + pen_width,
                 rect.Bottom + pen_width};
}

// With a margin of two pixels for the rounding of the rasterised stroke: painting the mask only
// there leaves the server the band of the ring instead of its whole square.
std::vector<TRect> CircleBands(const TRect& rect, std::int32_t pen_width, std::int32_t left, std::int32_t top,
                               std::int32_t right, std::int32_t bottom) {
    constexpr std::int32_t strip = 32;
    const double cx = (rect.Left + rect.Right) / 2.0;
    const double cy = (rect.Top + rect.Bottom) / 2.0;
    const double radius = (rect.Right - rect.Left) / 2.0 - 0.5;
    const double outer = radius + pen_width / 2.0 + 2;
    const double inner = radius - pen_width / 2.0 - 2;
    std::vector<TRect> bands;
    for (std::int32_t y0 = top; y0 < bottom; y0 += strip) {
        const std::int32_t y1 = std::min(y0 + strip, bottom);
        const double near = (y0 <= cy && cy <= y1) ? 0.0 : std::min(std::abs(y0 - cy), std::abs(y1 - cy));
        const double far = std::max(std::abs(y0 - cy), std::abs(y1 - cy));
        if (near >= outer) continue;
        const double outer_half = std::sqrt(outer * outer - near * near);
        const auto left_edge = std::max(left, static_cast<std::int32_t>(std::floor(cx - outer_half)));
        const auto right_edge = std::min(right, static_cast<std::int32_t>(std::ceil(cx + outer_half)));
        if (left_edge >= right_edge) continue;
        if (inner <= 0 || far >= inner) {
            bands.push_back(TRect{left_edge, y0, right_edge, y1});
            continue;
        }
        const double inner_half = std::sqrt(inner * inner - far * far);
        const auto hole_left = std::max(left_edge, static_cast<std::int32_t>(std::ceil(cx - inner_half)));
        const auto hole_right = std::min(right_edge, static_cast<std::int32_t>(std::floor(cx + inner_half)));
        if (hole_left >= hole_right) {
            bands.push_back(TRect{left_edge, y0, right_edge, y1});
        } else {
            if (hole_left > left_edge) bands.push_back(TRect{left_edge, y0, hole_left, y1});
            if (right_edge > hole_right) bands.push_back(TRect{hole_right, y0, right_edge, y1});
        }
    }
    return bands;
}

void TraceEllipse(cairo_t* cr, const TRect& rect) {
    const double radius_x = (rect.Right - rect.Left) / 2.0 - 0.5;
    const double radius_y = (rect.Bottom - rect.Top) / 2.0 - 0.5;
    cairo_save(cr);
    cairo_translate(cr, (rect.Left + rect.Right) / 2.0, (rect.Top + rect.Bottom) / 2.0);
    cairo_scale(cr, radius_x, radius_y);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
}

const OutlineMasks::Mask* OutlineMasks::Find(const TRect& rect, std::int32_t pen_width, cairo_surface_t* target,
                                             const MaskFactory& make_mask) {
    for (const Mask& entry : masks_) {
        if (entry.rect == rect && entry.pen_width == pen_width) return &entry;
    }
    const TRect box = OutlineBox(rect, pen_width);
    const std::int32_t left = box.Left;
    const std::int32_t top = box.Top;
    const std::int32_t width = box.Right - left;
    const std::int32_t height = box.Bottom - top;
    if (width <= 0 || height <= 0) return nullptr;
    cairo_surface_t* mask = make_mask ? make_mask(width, height) : nullptr;
    if (!mask) mask = cairo_surface_create_similar(target, CAIRO_CONTENT_ALPHA, width, height);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return nullptr;
    }
    StrokeOutlineOnto(mask, rect, pen_width, left, top);
    // Every ring the saver draws fits many times over; a caller with ever new ellipses
    // starts the cache afresh now and then.
    if (masks_.size() >= 64) Clear();
    const bool circle = rect.Right - rect.Left == rect.Bottom - rect.Top;
    masks_.push_back(Mask{rect, pen_width, left, top, mask,
                          circle ? CircleBands(rect, pen_width, left, top, left + width, top + height)
                                 : std::vector<TRect>{}});
    return &masks_.back();
}

void OutlineMasks::Clear() {
    for (const Mask& entry : masks_) cairo_surface_destroy(entry.mask);
    masks_.clear();
}

const std::vector<PixelRun>* OutlineRuns::Find(const TRect& rect, std::int32_t pen_width, std::int32_t target_width,
                                               std::int32_t target_height) {
    for (const Entry& entry : entries_) {
        if (entry.rect == rect && entry.pen_width == pen_width && entry.target_width == target_width &&
            entry.target_height == target_height) {
            return &entry.runs;
        }
    }
    // Stroked once into a one-bit image of the outline's box, cut to the target.
    const TRect box = OutlineBox(rect, pen_width);
    const std::int32_t left = box.Left;
    const std::int32_t top = box.Top;
    const std::int32_t width = std::min(box.Right, target_width) - left;
    const std::int32_t height = std::min(box.Bottom, target_height) - top;
    std::vector<PixelRun> runs;
    if (width > 0 && height > 0) {
        cairo_surface_t* stroke = cairo_image_surface_create(CAIRO_FORMAT_A1, width, height);
        if (cairo_surface_status(stroke) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(stroke);
            return nullptr;
        }
        StrokeOutlineOnto(stroke, rect, pen_width, left, top);
        runs = RunsOfMask(stroke, left, top);
        cairo_surface_destroy(stroke);
    }
    // Every ring the saver draws fits (at most 64 sizes, fewer where the two rings share one).
    if (entries_.size() >= 64) entries_.clear();
    entries_.push_back(Entry{rect, pen_width, target_width, target_height, std::move(runs)});
    return &entries_.back().runs;
}

}  // namespace morl
