#pragma once
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "forms/cairo/image_rows.h"
#include "forms/types.h"

namespace morl {

// The outlines of ellipses drawn without a fill (the saver's rings), each stroked once and kept
// for the next frames, which draw the same few rings: stroking a large circle anew is most of
// a frame's cost. Outlines are stroked as the device strokes them: without smoothing, the pen
// centred half a pixel inside the rectangle.

// Where a mask or a one-bit image of an outline lies on the target.
TRect OutlineBox(const TRect& rect, std::int32_t pen_width);

// Boxes, in strips of rows, that hold every pixel of a circle's outline inside the box from
// (left, top) to (right, bottom).
std::vector<TRect> CircleBands(const TRect& rect, std::int32_t pen_width, std::int32_t left, std::int32_t top,
                               std::int32_t right, std::int32_t bottom);

// The path of the ellipse inside the rectangle, as the device strokes and fills it.
void TraceEllipse(cairo_t* cr, const TRect& rect);

// On a target on a server: each outline drawn once into a one-bit mask that covers it at the
// very place it is drawn, to be painted through.
class OutlineMasks {
public:
    // Makes a one-bit mask of the given size on the target's side, or returns nullptr for a
    // surface similar to the target.
    using MaskFactory = std::function<cairo_surface_t*(std::int32_t width, std::int32_t height)>;

    struct Mask {
        TRect rect;
        std::int32_t pen_width;
        std::int32_t left, top;  // where the mask's corner lies on the target
        cairo_surface_t* mask;
        std::vector<TRect> bands;  // boxes that hold all its pixels; none: the whole mask
    };

    OutlineMasks() = default;
    ~OutlineMasks() { Clear(); }
    OutlineMasks(const OutlineMasks&) = delete;
    OutlineMasks& operator=(const OutlineMasks&) = delete;

    // The outline's mask for the target, made now if it is new; nullptr when none can be made.
    const Mask* Find(const TRect& rect, std::int32_t pen_width, cairo_surface_t* target, const MaskFactory& make_mask);
    // Drops every mask (they live on the old target's server).
    void Clear();

private:
    std::vector<Mask> masks_;
};

// On an RGB24 image in memory: each outline stroked once and kept as the runs of pixels it sets
// in each row, which later frames fill with the pen's colour. A stroke of a large circle takes
// about 0.17 ms, filling its runs a few microseconds, and the runs of all the saver's rings take
// far less memory than their masks would.
class OutlineRuns {
public:
    // The outline's pixels on an image of the given size, cut to it, as runs in rows from the
    // top; nullptr when they cannot be found.
    const std::vector<PixelRun>* Find(const TRect& rect, std::int32_t pen_width, std::int32_t target_width,
                                      std::int32_t target_height);

private:
    struct Entry {
        TRect rect;
        std::int32_t pen_width;
        std::int32_t target_width, target_height;  // the image the runs were cut to
        std::vector<PixelRun> runs;
    };
    std::vector<Entry> entries_;
};

}  // namespace morl
