#pragma once
#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

#include "forms/bitmap.h"
#include "plasma/palette.h"
#include "plasma/wave_table.h"

namespace morl {

// Folds a row or column about its middle: v up to mid stays, beyond it counts back from max.
// With an even size the fold is not an exact mirror (width 8 gives 0 1 2 3 4 2 1 0).
constexpr std::int32_t Fold(std::int32_t v, std::int32_t mid, std::int32_t max) { return v <= mid ? v : max - v; }

// The largest bitmap the wave table covers in every frame, whatever the phases. The deepest
// reads are a column's cell (c + PhaseB) div 8 and a row's cell (b + PhaseD) div 6 (also
// (b + PhaseC) div 6, which stays lower): c and b reach MidX and MidY, and PhaseB and PhaseD
// return to MaxX and MaxY (or start at most at 269 and 359). A larger owner draws at most this
// much, from its top-left corner.
constexpr std::int32_t LargestCoveredSize(std::int32_t divisor, std::int32_t highest_start_phase) {
    const std::int32_t last_cell = static_cast<std::int32_t>(std::tuple_size_v<WaveTableCells>) - 1;
    std::int32_t size = 1;
    while (((size + 1) / 2 + std::max(size, highest_start_phase)) / divisor <= last_cell) ++size;
    return size;
}
inline constexpr std::int32_t MaxPlasmaWidth = LargestCoveredSize(8, 269);
inline constexpr std::int32_t MaxPlasmaHeight = LargestCoveredSize(6, 359);

// The plasma: its two tables, its geometry and animation state, and the operations that
// prepare, compute and animate frames. One instance serves the whole program; tests make
// their own.
class PlasmaEngine {
public:
    PaletteTable Palette{};
    WaveTableCells WaveTable{};

    std::int32_t MaxX = 0;
    std::int32_t MidX = 0;
    std::int32_t MaxY = 0;
    std::int32_t MidY = 0;
    std::int32_t PhaseA = 0;
    std::int32_t PhaseB = 0;
    std::int32_t PhaseC = 0;
    std::int32_t PhaseD = 0;
    std::int32_t Level = 0;
    std::int32_t LevelStep = 0;

    void FillPalette() { morl::FillPalette(Palette); }
    void FillWaveTable(double amplitude) { morl::FillWaveTable(WaveTable, amplitude); }
    void PlotPixel(std::int32_t x, std::int32_t index, std::uint8_t* row) const {
        morl::PlotPixel(Palette, x, index, row);
    }

    // Geometry from the bitmap, then the four start phases from four draws of Random(90).
    void StartPlasma(const TBitmap& bitmap);

    // One frame into the bitmap: the plasma, then the streaks, eight draws per row.
    void RenderPlasmaFrame(TBitmap& bitmap);

    // Steps the four phases and Level; no draws.
    void AdvancePhases();

private:
    void RenderPlasmaRows(TBitmap& bitmap);
    void DropStreaks(TBitmap& bitmap);
    static void WritePlasmaRow(const std::uint32_t* strip, const std::int32_t* offsets, std::int32_t width,
                               std::uint8_t* row);

    // Per-frame scratch, kept to avoid allocating on every frame.
    std::vector<std::int32_t> column_offset_;
    std::vector<std::uint32_t> colour_ring_;
    std::vector<std::int32_t> row_with_base_;
};

extern PlasmaEngine Plasma;

}  // namespace morl
