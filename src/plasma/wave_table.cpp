#include "plasma/wave_table.h"

#include <cmath>
#include <numbers>

#include "rtl/rounding.h"

namespace morl {

double TableAngle(double x) { return x / 40 * std::numbers::pi; }

void FillWaveTable(WaveTableCells& table, double amplitude) {
    // q runs to 40, so the last cell of each hump is also the first of the next; both writes
    // store 32 because the sine vanishes at 0 and (after rounding) at pi.
    for (int p = 0; p <= 39; ++p) {
        for (int q = 0; q <= 40; ++q) {
            const double c = std::cos(TableAngle(p));
            const double s = std::sin(TableAngle(q));
            table[static_cast<std::size_t>(40 * p + q)] = RoundHalfEven(c * s * amplitude) + 32;
        }
    }
}

}  // namespace morl
