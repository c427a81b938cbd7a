/*
 * Joins the images of several windows into one picture of the virtual screen, first measuring the
 * rectangle around them all, then painting each at its place.
 */
#include "virtual_screen.h"

#include <algorithm>

namespace morl {

// The caller owns the returned surface and must destroy it. With windows of 1920x1080 at (0, 0)
// and 1280x1024 at (-1280, 0), the image is 3200x1080 and the first window lands at x = 1280.
cairo_surface_t* ComposeVirtualScreen(const std::vector<const OffscreenWindow*>& windows) {
    TRect whole;
    bool first = true;
    for (const OffscreenWindow* window : windows) {
        const TPoint origin = window->Origin();
        const TRect area{origin.x, origin.y, origin.x + cairo_image_surface_get_width(window->Surface()),
                         origin.y + cairo_image_surface_get_height(window->Surface())};
        whole = first ? area
                      : TRect{std::min(whole.Left, area.Left), std::min(whole.Top, area.Top),
                              std::max(whole.Right, area.Right), std::max(whole.Bottom, area.Bottom)};
        first = false;
    }
    cairo_surface_t* screen =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, whole.Right - whole.Left, whole.Bottom - whole.Top);
    cairo_t* cr = cairo_create(screen);
    // Areas that no window covers stay black.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    for (const OffscreenWindow* window : windows) {
        cairo_surface_flush(window->Surface());
        cairo_set_source_surface(cr, window->Surface(), window->Origin().x - whole.Left,
                                 window->Origin().y - whole.Top);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(screen);
    return screen;
}

}  // namespace morl
