#include "plasma/plasma_engine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "rtl/random.h"

namespace morl {

PlasmaEngine Plasma;

void PlasmaEngine::StartPlasma(const TBitmap& bitmap) {
    MaxX = bitmap.Width() - 1;
    MidX = bitmap.Width() / 2;
    MaxY = bitmap.Height() - 1;
    MidY = bitmap.Height() / 2;
    PhaseA = Random(90) + 64;
    PhaseB = Random(90) + 180;
    PhaseC = Random(90) + 90;
    PhaseD = Random(90) + 270;
}

void PlasmaEngine::RenderPlasmaFrame(TBitmap& bitmap) {
    // The streaks only ever overwrite pixels of their own row, and every row's plasma is
    // complete before any streak lands, so doing all plasma rows first and then all streaks
    // in row order gives the same image and the same sequence of draws as row by row.
    RenderPlasmaRows(bitmap);
    DropStreaks(bitmap);
}

// A pixel's colour index is a row term (two cells chosen by the folded row, the folded row
// itself and Level) plus a column term (two cells chosen by the folded column). The column
// terms are computed once per frame; a row is then one table lookup per pixel into a strip
// of palette colours already folded by the remainder of 255. Rows whose row term leaves the
// same remainder are identical, among them every logical row and its mirror about MidY, so
// each such row is computed once and copied.
void PlasmaEngine::RenderPlasmaRows(TBitmap& bitmap) {
    const std::int32_t width = bitmap.Width();
    const std::int32_t height = bitmap.Height();
    if (width <= 0 || height <= 0) return;

    column_offset_.resize(static_cast<std::size_t>(width));
    std::int32_t column_min = 0;
    std::int32_t column_max = 0;
    for (std::int32_t j = 0; j < width; ++j) {
        const std::int32_t c = Fold(j, MidX, MaxX);
        const std::int32_t term = WaveTable[static_cast<std::size_t>((c + PhaseA) / 4)] +
                                  WaveTable[static_cast<std::size_t>((c + PhaseB) / 8)];
        column_offset_[static_cast<std::size_t>(j)] = term;
        column_min = j == 0 ? term : std::min(column_min, term);
        column_max = j == 0 ? term : std::max(column_max, term);
    }
    for (auto& offset : column_offset_) offset = 3 * (offset - column_min);

    // colour_ring_[k] holds palette entry (k + column_min) mod 255, three bytes each, with one
    // spare byte at the end so every pixel can be copied as one 4-byte word.
    const std::size_t ring_length = 255 + static_cast<std::size_t>(column_max - column_min);
    colour_ring_.resize(3 * ring_length + 1);
    for (std::size_t k = 0; k < ring_length; ++k) {
        const std::int32_t entry = ((static_cast<std::int32_t>(k) + column_min) % 255 + 255) % 255;
        const PaletteEntry& colour = Palette[static_cast<std::size_t>(entry)];
        colour_ring_[3 * k] = colour.blue;
        colour_ring_[3 * k + 1] = colour.green;
        colour_ring_[3 * k + 2] = colour.red;
    }

    row_with_base_.assign(255, -1);
    const std::size_t row_bytes = 3 * static_cast<std::size_t>(width);
    for (std::int32_t i = 0; i < height; ++i) {
        const std::int32_t r = (i + PhaseC) % height;
        const std::int32_t b = Fold(i, MidY, MaxY);
        const std::int32_t row_term = WaveTable[static_cast<std::size_t>((b + PhaseC) / 6)] + b + Level +
                                      WaveTable[static_cast<std::size_t>((b + PhaseD) / 6)];
        const std::int32_t base = row_term % 255;
        std::uint8_t* row = bitmap.ScanLine(r);

        std::int32_t& same_row = row_with_base_[static_cast<std::size_t>(base)];
        if (same_row >= 0) {
            std::memcpy(row, bitmap.ScanLine(same_row), row_bytes);
            continue;
        }
        same_row = r;

        const std::uint8_t* strip = colour_ring_.data() + 3 * static_cast<std::size_t>(base);
        std::uint8_t* pixel = row;
        // 4-byte copies overlap the next pixel's first byte, which the next copy rewrites;
        // the last pixel is copied with 3 bytes so nothing past the row is touched.
        for (std::int32_t j = 0; j + 1 < width; ++j, pixel += 3) {
            std::memcpy(pixel, strip + column_offset_[static_cast<std::size_t>(j)], 4);
        }
        std::memcpy(pixel, strip + column_offset_[static_cast<std::size_t>(width - 1)], 3);
    }
}

void PlasmaEngine::DropStreaks(TBitmap& bitmap) {
    const std::int32_t height = bitmap.Height();
    struct Streak {
        bool above;  // the drawn value must exceed d (else: stay below it)
        bool middle_bound;  // draw from Random(MidY) instead of Random(MaxY)
        std::int32_t phase;
        bool mirrored;  // column MaxX - phase instead of phase
    };
    const Streak streaks[8] = {
        {false, false, PhaseA, false}, {false, false, PhaseA, true},
        {true, true, PhaseB, false},   {true, true, PhaseB, true},
        {false, false, PhaseC, false}, {false, false, PhaseC, true},
        {true, false, PhaseD, false},  {true, false, PhaseD, true},
    };
    for (std::int32_t i = 0; i < height; ++i) {
        std::uint8_t* row = bitmap.ScanLine((i + PhaseC) % height);
        const std::int32_t d = std::abs(i - MidY);
        for (const Streak& streak : streaks) {
            const std::int32_t drawn = Random(streak.middle_bound ? MidY : MaxY);
            const bool hit = streak.above ? drawn > d : drawn < d;
            if (hit && streak.phase <= MaxX) {
                PlotPixel(streak.mirrored ? MaxX - streak.phase : streak.phase, streak.phase / 2, row);
            }
        }
    }
}

void PlasmaEngine::AdvancePhases() {
    PhaseA = PhaseA + 1;
    if (PhaseA > 254) PhaseA = 0;
    PhaseB = PhaseB - 3;
    if (PhaseB <= 1) PhaseB = MaxX;
    PhaseC = PhaseC + 2;
    if (PhaseC >= MaxY) PhaseC = 0;
    PhaseD = PhaseD - 4;
    if (PhaseD <= 1) PhaseD = MaxY;
    Level = Level + LevelStep;
    if (Level == 64 || Level == 192) LevelStep = -LevelStep;
}

}  // namespace morl
