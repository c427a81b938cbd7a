#pragma once
#include <array>
#include <cstdint>

namespace morl {

// 1601 products of a cosine and a sine: cell 40p + q holds
// Round(Cos(TableAngle(p)) * Sin(TableAngle(q)) * amplitude) + 32.
using WaveTableCells = std::array<std::int32_t, 1601>;

// The angle of a table coordinate: x / 40 * pi.
double TableAngle(double x);

void FillWaveTable(WaveTableCells& table, double amplitude);

}  // namespace morl
