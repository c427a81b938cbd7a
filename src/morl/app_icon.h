#pragma once
#include <cstdint>
#include <vector>

namespace morl {

// Morl's icon, for the desktop's menu and the title bars of the dialog and -window: a square
// of size x size pixels of warm plasma in the saver's palette with a cream ring about the
// centre, as red, green, blue bytes row by row. The same for every size, scaled.
std::vector<std::uint8_t> DrawAppIcon(std::int32_t size);

// The icon's parts, for drawing it at any size with smooth edges (the package's icon files).
// The plasma under the ring: the palette entry at (u, v), each from 0 to 1 across the icon.
double AppIconPlasmaEntry(double u, double v);

// The ring about the centre, in lengths across the icon: a cream band with a darker band on
// either side of it, and the palette entries of both.
struct AppIconRing {
    static constexpr double Radius = 0.3;
    static constexpr double CreamHalfWidth = 0.045;
    static constexpr double EdgeHalfWidth = 0.075;
    static constexpr int CreamEntry = 127;
    static constexpr int EdgeEntry = 40;
};

}  // namespace morl
