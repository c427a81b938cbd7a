#include "forms/cairo/font_face.h"

namespace morl {

void SelectFontFace(cairo_t* cr, const std::string& family, bool bold, bool italic) {
    cairo_select_font_face(cr, family.c_str(), italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
}

}  // namespace morl
