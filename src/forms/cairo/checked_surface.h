#pragma once
#include <cairo.h>

#include <string>

#include "rtl/errors.h"

namespace morl {

// Cairo could not make a surface (no memory for it, or a size it cannot hold): raised where a
// handler's error goes to the error box, rather than pixels written where there are none.
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};

// The surface as made, or, when cairo could not make it, the error in cairo's own words.
inline cairo_surface_t* CheckedSurface(cairo_surface_t* surface) {
    const cairo_status_t status = cairo_surface_status(surface);
    if (status == CAIRO_STATUS_SUCCESS) return surface;
    cairo_surface_destroy(surface);
    std::string message = cairo_status_to_string(status);
    if (!message.empty() && message[0] >= 'a' && message[0] <= 'z') message[0] = static_cast<char>(message[0] - 'a' + 'A');
    throw EOutOfResources(message);
}

}  // namespace morl
