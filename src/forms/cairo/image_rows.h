#pragma once
#include <cairo.h>

#include <cstdint>
#include <vector>

namespace morl {

// Work done straight on the rows of RGB24 images in memory, where cairo's general paths cost a
// saver frame more than the job needs. Each gives exactly the pixels cairo would.

// An RGB24 image in memory that drawing coordinates address as they are (no device offset or
// scale).
bool IsPlainRgbImage(cairo_surface_t* surface);

// Copies `source` into `target`, both plain RGB24 images, with its corner at (x, y), row by
// row and clipped to the target: the pixels of cairo's SOURCE copy, in about half its time for
// the saver's tiles (measured at 1920x1080: the C library's copy is the faster one).
void CopyImageRows(cairo_surface_t* source, cairo_surface_t* target, std::int32_t x, std::int32_t y);

// Pixels of one row, from `left` up to `right` (not included).
struct PixelRun {
    std::int32_t y;
    std::int32_t left;
    std::int32_t right;
};

// The pixels set in a one-bit image, as runs, moved by (left, top).
std::vector<PixelRun> RunsOfMask(cairo_surface_t* mask, std::int32_t left, std::int32_t top);

// Sets the runs' pixels of a plain RGB24 image to `pixel`, clipped to the image.
void FillRuns(cairo_surface_t* target, const std::vector<PixelRun>& runs, std::uint32_t pixel);

}  // namespace morl
