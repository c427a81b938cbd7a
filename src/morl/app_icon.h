#pragma once
#include <cstdint>
#include <vector>

namespace morl {

// Morl's icon, for the desktop's menu and the title bars of the dialog and -window: a square
// of size x size pixels of warm plasma in the saver's palette with a cream ring about the
// centre, as red, green, blue bytes row by row. The same for every size, scaled.
std::vector<std::uint8_t> DrawAppIcon(std::int32_t size);

}  // namespace morl
