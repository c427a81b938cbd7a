#pragma once
#include <cairo.h>

#include <string>

#include "forms/bitmap.h"

namespace morl {

// Both writers put the whole file in place or nothing: they write beside the target and
// rename, and remove their temporary file on failure. An error message comes back on failure.
std::string WritePpm(const TBitmap& bitmap, const std::string& path);
std::string WritePng(cairo_surface_t* surface, const std::string& path);

}  // namespace morl
