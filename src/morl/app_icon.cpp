#include "morl/app_icon.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "plasma/palette.h"

namespace morl {

double AppIconPlasmaEntry(double u, double v) {
    // Three crossing waves, as the plasma is made of, kept in the rising half of the palette
    // (black to cream).
    const double pi = std::numbers::pi;
    return 78 + 22 * std::sin(2 * pi * (1.3 * u + 0.1)) + 18 * std::sin(2 * pi * (1.1 * v + 0.3)) +
           14 * std::sin(2 * pi * (u + v));
}

std::vector<std::uint8_t> DrawAppIcon(std::int32_t size) {
    PaletteTable palette;
    FillPalette(palette);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 3);
    for (std::int32_t y = 0; y < size; ++y) {
        for (std::int32_t x = 0; x < size; ++x) {
            // Coordinates from 0 to 1 across the icon, so every size shows the same picture.
            const double u = (x + 0.5) / size;
            const double v = (y + 0.5) / size;
            double entry = AppIconPlasmaEntry(u, v);
            // The ring about the centre, in cream, with a darker edge on either side.
            const double distance = std::hypot(u - 0.5, v - 0.5);
            const double from_ring = std::abs(distance - AppIconRing::Radius);
            if (from_ring < AppIconRing::CreamHalfWidth) entry = AppIconRing::CreamEntry;
            else if (from_ring < AppIconRing::EdgeHalfWidth) entry = std::min(entry, double{AppIconRing::EdgeEntry});
            const std::size_t index = static_cast<std::size_t>(std::clamp(entry, 0.0, 127.0));
            std::uint8_t* pixel = &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                                           static_cast<std::size_t>(x)) * 3];
            pixel[0] = palette[index].red;
            pixel[1] = palette[index].green;
            pixel[2] = palette[index].blue;
        }
    }
    return pixels;
}

}  // namespace morl
