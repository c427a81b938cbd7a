#include "forms/cairo/image_rows.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

namespace morl {

bool IsPlainRgbImage(cairo_surface_t* surface) {
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_RGB24) {
        return false;
    }
    double offset_x = 0;
    double offset_y = 0;
    double scale_x = 1;
    double scale_y = 1;
    cairo_surface_get_device_offset(surface, &offset_x, &offset_y);
    cairo_surface_get_device_scale(surface, &scale_x, &scale_y);
    return offset_x == 0 && offset_y == 0 && scale_x == 1 && scale_y == 1;
}

void CopyImageRows(cairo_surface_t* source, cairo_surface_t* target, std::int32_t x, std::int32_t y) {
    // The far edges in 64 bits: a corner near the end of the coordinates' range is no overflow.
    const std::int32_t left = std::max(x, 0);
    const std::int32_t top = std::max(y, 0);
    const auto right = static_cast<std::int32_t>(std::min<std::int64_t>(
        std::int64_t{x} + cairo_image_surface_get_width(source), cairo_image_surface_get_width(target)));
    const auto bottom = static_cast<std::int32_t>(std::min<std::int64_t>(
        std::int64_t{y} + cairo_image_surface_get_height(source), cairo_image_surface_get_height(target)));
    if (left >= right || top >= bottom) return;
    cairo_surface_flush(source);
    cairo_surface_flush(target);
    const std::int32_t source_stride = cairo_image_surface_get_stride(source);
    const std::int32_t target_stride = cairo_image_surface_get_stride(target);
    const unsigned char* from = cairo_image_surface_get_data(source) +
                                static_cast<std::ptrdiff_t>(top - y) * source_stride + 4 * (left - x);
    unsigned char* to =
        cairo_image_surface_get_data(target) + static_cast<std::ptrdiff_t>(top) * target_stride + 4 * left;
    const auto bytes = static_cast<std::size_t>(4 * (right - left));
    for (std::int32_t row = top; row < bottom; ++row, from += source_stride, to += target_stride) {
        std::memcpy(to, from, bytes);
    }
    cairo_surface_mark_dirty_rectangle(target, left, top, right - left, bottom - top);
}

std::vector<PixelRun> RunsOfMask(cairo_surface_t* mask, std::int32_t left, std::int32_t top) {
    cairo_surface_flush(mask);
    const std::int32_t width = cairo_image_surface_get_width(mask);
    const std::int32_t height = cairo_image_surface_get_height(mask);
    const std::int32_t stride = cairo_image_surface_get_stride(mask);
    const unsigned char* data = cairo_image_surface_get_data(mask);
    // One bit a pixel in 32-bit words, the first pixel in the lowest bit on a little-endian
    // machine and in the highest on a big-endian one.
    const auto set = [](const std::uint32_t* row, std::int32_t x) {
        const std::uint32_t word = row[x / 32];
        return ((std::endian::native == std::endian::little ? word >> (x % 32) : word >> (31 - x % 32)) & 1u) != 0;
    };
    std::vector<PixelRun> runs;
    for (std::int32_t y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        std::int32_t x = 0;
        while (x < width) {
            if (row[x / 32] == 0) {
                x = (x / 32 + 1) * 32;  // a word with nothing set
                continue;
            }
            if (!set(row, x)) {
                ++x;
                continue;
            }
            const std::int32_t start = x;
            while (x < width && set(row, x)) ++x;
            runs.push_back(PixelRun{top + y, left + start, left + x});
        }
    }
    return runs;
}

void FillRuns(cairo_surface_t* target, const std::vector<PixelRun>& runs, std::uint32_t pixel) {
    const std::int32_t width = cairo_image_surface_get_width(target);
    const std::int32_t height = cairo_image_surface_get_height(target);
    const std::int32_t stride = cairo_image_surface_get_stride(target);
    unsigned char* data = cairo_image_surface_get_data(target);
    cairo_surface_flush(target);
    for (const PixelRun& run : runs) {
        if (run.y < 0 || run.y >= height) continue;
        const std::int32_t left = std::max(run.left, 0);
        const std::int32_t right = std::min(run.right, width);
        if (left >= right) continue;
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(run.y) * stride);
        std::fill(row + left, row + right, pixel);
    }
    cairo_surface_mark_dirty(target);
}

}  // namespace morl
