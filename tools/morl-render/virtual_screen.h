#pragma once
#include <cairo.h>

#include <vector>

#include "forms/offscreen/offscreen_window.h"

namespace morl {

// The whole virtual screen as one image: the smallest rectangle that holds every window,
// black where no window is, each window's image at its place. The caller destroys the surface.
cairo_surface_t* ComposeVirtualScreen(const std::vector<const OffscreenWindow*>& windows);

}  // namespace morl
