#include "morl/app_icon.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "plasma/palette.h"

namespace morl {

std::vector<std::uint8_t> DrawAppIcon(std::int32_t size) {
    PaletteTable palette;
    FillPalette(palette);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 3);
    const double pi = std::numbers::pi;
    for (std::int32_t y = 0; y < size; ++y) {
        for (std::int32_t x = 0; x < size; ++x) {
            // Coordinates from 0 to 1 across the icon, so every size shows the same picture.
            const double u = (x + 0.5) / size;
            const double v = (y + 0.5) / size;
            // Three crossing waves, as the plasma is made of, kept in the rising half of the
            // palette (black to cream).
            double entry = 78 + 22 * std::sin(2 * pi * (1.3 * u + 0.1)) + 18 * std::sin(2 * pi * (1.1 * v + 0.3)) +
                           14 * std::sin(2 * pi * (u + v));
            // A ring about the centre, in cream, with a darker edge on either side.
            const double distance = std::hypot(u - 0.5, v - 0.5);
            const double from_ring = std::abs(distance - 0.3);
            if (from_ring < 0.045) entry = 127;
            else if (from_ring < 0.075) entry = std::min(entry, 40.0);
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
