// Writes Morl's icon for the desktop's icon theme, drawn with cairo so that the ring's edges
// are smooth at every size: write_icon SIZE FILE.png, or write_icon --svg FILE.svg (the
// scalable icon: the ring as paths over the plasma as an image, which any size smooths).
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>

#include "morl/app_icon.h"
#include "plasma/palette.h"

namespace {

// The pixels of the plasma's image in the scalable icon: the waves are smooth, so an image of
// this size scaled up shows no steps.
constexpr int ScalablePlasmaPixels = 64;
constexpr int ScalableSize = 256;

void SetEntry(cairo_t* cr, const morl::PaletteTable& palette, int entry) {
    const morl::PaletteEntry& colour = palette[static_cast<std::size_t>(entry)];
    cairo_set_source_rgb(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
}

// The plasma sampled at the centres of pixels x pixels, as the windows' icon samples it.
cairo_surface_t* PlasmaImage(const morl::PaletteTable& palette, int pixels) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixels, pixels);
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < pixels; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < pixels; ++x) {
            const double entry = morl::AppIconPlasmaEntry((x + 0.5) / pixels, (y + 0.5) / pixels);
            const morl::PaletteEntry& colour = palette[static_cast<std::size_t>(std::clamp(entry, 0.0, 127.0))];
            row[x] = 0xFF000000u | (std::uint32_t{colour.red} << 16) | (std::uint32_t{colour.green} << 8) | colour.blue;
        }
    }
    cairo_surface_mark_dirty(image);
    return image;
}

// The icon on a size x size surface: the plasma from an image of plasma_pixels, the ring as
// two strokes about the centre, the darker and wider one under the cream one. extend: how the
// image's edge pixels are filtered; cairo's SVG surface writes an image that pads them (which
// an image surface does best) as a picture of the whole icon, its paths too, so the scalable
// icon takes none.
void DrawIcon(cairo_t* cr, double size, int plasma_pixels, cairo_extend_t extend) {
    morl::PaletteTable palette;
    morl::FillPalette(palette);
    cairo_surface_t* plasma = PlasmaImage(palette, plasma_pixels);
    cairo_save(cr);
    cairo_scale(cr, size / plasma_pixels, size / plasma_pixels);
    cairo_set_source_surface(cr, plasma, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), extend);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(plasma);

    using Ring = morl::AppIconRing;
    cairo_new_path(cr);
    cairo_arc(cr, size / 2, size / 2, Ring::Radius * size, 0, 2 * std::numbers::pi);
    cairo_set_line_width(cr, 2 * Ring::EdgeHalfWidth * size);
    SetEntry(cr, palette, Ring::EdgeEntry);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, 2 * Ring::CreamHalfWidth * size);
    SetEntry(cr, palette, Ring::CreamEntry);
    cairo_stroke(cr);
}

int Fail(const char* file, cairo_status_t status) {
    std::fprintf(stderr, "write_icon: cannot write %s: %s\n", file, cairo_status_to_string(status));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_icon SIZE FILE.png | write_icon --svg FILE.svg\n");
        return 2;
    }
    const char* file = argv[2];
    if (std::string(argv[1]) == "--svg") {
        cairo_surface_t* surface = cairo_svg_surface_create(file, ScalableSize, ScalableSize);
        cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
        cairo_t* cr = cairo_create(surface);
        DrawIcon(cr, ScalableSize, ScalablePlasmaPixels, CAIRO_EXTEND_NONE);
        cairo_destroy(cr);
        cairo_surface_finish(surface);
        const cairo_status_t status = cairo_surface_status(surface);
        cairo_surface_destroy(surface);
        return status == CAIRO_STATUS_SUCCESS ? 0 : Fail(file, status);
    }
    const int size = std::atoi(argv[1]);
    if (size < 1 || size > 1024) {
        std::fprintf(stderr, "write_icon: bad size '%s'\n", argv[1]);
        return 2;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size, size);
    cairo_t* cr = cairo_create(surface);
    DrawIcon(cr, size, size, CAIRO_EXTEND_PAD);
    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(surface, file);
    cairo_surface_destroy(surface);
    return status == CAIRO_STATUS_SUCCESS ? 0 : Fail(file, status);
}
