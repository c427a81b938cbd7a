#pragma once
#include <cairo.h>

#include <string>

namespace morl {

// Makes the face the program names (a Windows family such as "Arial", with its style) the
// current font face of `cr`. Natively fontconfig finds it, through the program's aliases;
// the web build has no fontconfig and picks among the font files it carries.
void SelectFontFace(cairo_t* cr, const std::string& family, bool bold, bool italic);

}  // namespace morl
