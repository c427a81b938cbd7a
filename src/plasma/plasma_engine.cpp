#include "plasma/plasma_engine.h"

#include <algorithm>
#include <array>
#include <bit>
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

namespace {

// Stores the value's bytes lowest first, whatever the machine's byte order.
template <class Word>
void StoreLittleEndian(std::uint8_t* target, Word value) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(target, &value, sizeof value);
    } else {
        for (std::size_t k = 0; k < sizeof value; ++k) target[k] = static_cast<std::uint8_t>(value >> (8 * k));
    }
}

}  // namespace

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
    for (auto& offset : column_offset_) offset -= column_min;

    // colour_ring_[k] holds palette entry (k + column_min) mod 255 as one word whose low three
    // bytes are blue, green and red, the byte order of a pixel.
    const std::size_t ring_length = 255 + static_cast<std::size_t>(column_max - column_min);
    colour_ring_.resize(ring_length);
    std::int32_t entry = (column_min % 255 + 255) % 255;
    for (std::size_t k = 0; k < ring_length; ++k) {
        const PaletteEntry& colour = Palette[static_cast<std::size_t>(entry)];
        colour_ring_[k] = colour.blue | (std::uint32_t{colour.green} << 8) | (std::uint32_t{colour.red} << 16);
        entry = entry == 254 ? 0 : entry + 1;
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
        } else {
            same_row = r;
            WritePlasmaRow(colour_ring_.data() + base, column_offset_.data(), width, row);
        }
    }
}

// Four pixels at a time are packed into three words, so each takes three stores instead of
// twelve byte stores; the last few pixels of the row go one by one.
void PlasmaEngine::WritePlasmaRow(const std::uint32_t* strip, const std::int32_t* offsets, std::int32_t width,
                                  std::uint8_t* row) {
    std::int32_t j = 0;
    for (; j + 4 <= width; j += 4, row += 12) {
        const std::uint32_t p0 = strip[offsets[j]];
        const std::uint32_t p1 = strip[offsets[j + 1]];
        const std::uint32_t p2 = strip[offsets[j + 2]];
        const std::uint32_t p3 = strip[offsets[j + 3]];
        const std::uint64_t low = p0 | (std::uint64_t{p1} << 24) | (std::uint64_t{p2} << 48);
        const std::uint32_t high = (p2 >> 16) | (p3 << 8);
        StoreLittleEndian(row, low);
        StoreLittleEndian(row + 8, high);
    }
    for (; j < width; ++j, row += 3) {
        const std::uint32_t p = strip[offsets[j]];
        row[0] = static_cast<std::uint8_t>(p);
        row[1] = static_cast<std::uint8_t>(p >> 8);
        row[2] = static_cast<std::uint8_t>(p >> 16);
    }
}

// Eight streak steps per logical row, each one draw and at most one pixel. Whether a pixel
// is written depends on the draw, so it cannot be predicted: every step writes, either to
// its pixel or to a scratch pixel, which keeps the loop free of unpredictable branches.
void PlasmaEngine::DropStreaks(TBitmap& bitmap) {
    const std::int32_t height = bitmap.Height();
    struct Streak {
        std::int32_t bound;      // draw from Random(bound)
        bool above;              // the pixel is written when the draw exceeds d (else: is below d)
        std::ptrdiff_t offset;   // byte offset of the column in the row
        bool inside;             // the phase lies within the row
        std::uint8_t colour[3];  // palette entry (phase div 2) mod 255, as blue, green, red
    };
    auto make = [&](std::int32_t bound, bool above, std::int32_t phase, bool mirrored) {
        Streak streak{bound, above, 0, phase <= MaxX, {}};
        streak.offset = 3 * static_cast<std::ptrdiff_t>(mirrored ? MaxX - phase : phase);
        PlotPixel(0, phase / 2, streak.colour);
        return streak;
    };
    const Streak streaks[8] = {
        make(MaxY, false, PhaseA, false), make(MaxY, false, PhaseA, true),
        make(MidY, true, PhaseB, false),  make(MidY, true, PhaseB, true),
        make(MaxY, false, PhaseC, false), make(MaxY, false, PhaseC, true),
        make(MaxY, true, PhaseD, false),  make(MaxY, true, PhaseD, true),
    };

    // The eight seeds of a row are computed side by side from the row's starting seed rather
    // than one after the other; they are the same eight seeds the draws step through.
    static constexpr auto jumps = [] {
        std::array<RandomGenerator::Jump, 8> table{};
        for (int k = 0; k < 8; ++k) table[static_cast<std::size_t>(k)] = RandomGenerator::JumpOf(k + 1);
        return table;
    }();
    std::uint32_t seed = RandomState.RandSeed;
    std::uint8_t scratch[3];
    for (std::int32_t i = 0; i < height; ++i) {
        std::uint8_t* row = bitmap.ScanLine((i + PhaseC) % height);
        const std::int32_t d = std::abs(i - MidY);
        for (std::size_t k = 0; k < 8; ++k) {
            const Streak& streak = streaks[k];
            const std::int32_t drawn = RandomGenerator::Scale(jumps[k].Apply(seed), streak.bound);
            const bool hit = streak.inside & ((drawn > d) == streak.above) & (drawn != d);
            // Select the target without a branch: all-ones mask for a hit, zero otherwise.
            const std::uintptr_t mask = 0 - static_cast<std::uintptr_t>(hit);
            const auto spare = reinterpret_cast<std::uintptr_t>(scratch);
            const auto target = reinterpret_cast<std::uintptr_t>(row + streak.offset);
            auto* pixel = reinterpret_cast<std::uint8_t*>(spare ^ ((spare ^ target) & mask));
            pixel[0] = streak.colour[0];
            pixel[1] = streak.colour[1];
            pixel[2] = streak.colour[2];
        }
        seed = jumps[7].Apply(seed);
    }
    RandomState.RandSeed = seed;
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
