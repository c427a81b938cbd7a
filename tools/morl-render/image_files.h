#pragma once
#include <cairo.h>

#include <ostream>
#include <string>

#include "forms/bitmap.h"

namespace morl {

// The file name that stands for standard output.
inline const std::string StandardOutputName = "-";

// Both writers put a whole regular file in place or nothing: they write beside the target and
// rename, and remove their temporary file on failure. Any other kind of path that exists (a
// symbolic link, a pipe, a device) is written through, not replaced; "-" writes to
// standard_output. An error message comes back on failure.
std::string WritePpm(const TBitmap& bitmap, const std::string& path, std::ostream& standard_output);
std::string WritePng(cairo_surface_t* surface, const std::string& path, std::ostream& standard_output);

}  // namespace morl
