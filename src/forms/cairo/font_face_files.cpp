#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <string>

#include "forms/cairo/font_aliases.h"
#include "forms/cairo/font_face.h"
#include "forms/cairo/font_files.h"

namespace morl {

namespace {

// One cairo face per font file, made on first use and kept for the life of the program, as
// fontconfig's cache keeps them natively.
cairo_font_face_t* FaceOfFile(const std::string& path) {
    static FT_Library library = [] {
        FT_Library made = nullptr;
        return FT_Init_FreeType(&made) == 0 ? made : nullptr;
    }();
    static std::map<std::string, cairo_font_face_t*> faces;
    if (const auto found = faces.find(path); found != faces.end()) return found->second;
    FT_Face face = nullptr;
    if (!library || FT_New_Face(library, path.c_str(), 0, &face) != 0) return nullptr;
    cairo_font_face_t* cairo_face = cairo_ft_font_face_create_for_ft_face(face, 0);
    faces.emplace(path, cairo_face);
    return cairo_face;
}

}  // namespace

// The aliases are the table of font files itself; there is nothing to load.
bool LoadFontAliases() { return true; }

void SelectFontFace(cairo_t* cr, const std::string& family, bool bold, bool italic) {
    cairo_font_face_t* face = FaceOfFile(std::string(FindFontFile(family, bold, italic).path));
    if (!face) {
        // A missing file draws in cairo's own built-in face rather than not at all.
        cairo_select_font_face(cr, family.c_str(), italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        return;
    }
    cairo_set_font_face(cr, face);
    // What Debian's fontconfig configuration gives every face natively: slight hinting.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_get_font_options(cr, options);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

}  // namespace morl
