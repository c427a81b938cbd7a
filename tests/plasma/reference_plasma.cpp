/*
 * Renders one plasma frame the slow way, row by row, from an engine state it leaves unchanged.
 * Wave-table cells add up to a palette index for each pixel, then streak pixels go over the
 * finished row. Random numbers come from the program-wide generator, so a comparison with the
 * engine needs the same seed before both frames.
 */
#include "plasma/reference_plasma.h"

#include <cstdlib>

#include "rtl/random.h"

namespace morl::testing {

ReferenceFrameCounts ReferenceRenderPlasmaFrame(const PlasmaEngine& s, TBitmap& bitmap) {
    ReferenceFrameCounts counts;
    const std::int32_t W = bitmap.Width();
    const std::int32_t H = bitmap.Height();
    const auto& T = s.WaveTable;
    auto draw = [&](std::int32_t bound) {
        ++counts.draws;
        return Random(bound);
    };
    for (std::int32_t i = 0; i < H; ++i) {
        // The picture is rotated by PhaseC while the fold and streak distances follow i: with H =
        // 100 and PhaseC = 30, i = 80 lands in row 10.
        const std::int32_t r = (i + s.PhaseC) % H;
        std::uint8_t* row = bitmap.ScanLine(r);
        const std::int32_t b = i <= s.MidY ? i : s.MaxY - i;
        for (std::int32_t j = 0; j < W; ++j) {
            const std::int32_t c = j <= s.MidX ? j : s.MaxX - j;
            // Checked reads: a cell beyond the table is an error here, not a silent read.
            const std::int32_t n = T.at((b + s.PhaseC) / 6) + b + s.Level + T.at((c + s.PhaseA) / 4) +
                                   T.at((c + s.PhaseB) / 8) + T.at((b + s.PhaseD) / 6);
            s.PlotPixel(j, n, row);
        }
        const std::int32_t d = std::abs(i - s.MidY);
        auto streak = [&](bool written, std::int32_t phase, std::int32_t column, bool phase_d) {
            if (written && phase <= s.MaxX) {
                s.PlotPixel(column, phase / 2, row);
                ++counts.streak_pixels;
                if (phase_d) ++counts.streak_pixels_of_phase_d;
            }
        };
        // The draw is an argument, so it happens even when the phase lies past MaxX and nothing is
        // plotted; that gives eight draws per row and keeps the random sequence in step.
        streak(draw(s.MaxY) < d, s.PhaseA, s.PhaseA, false);
        streak(draw(s.MaxY) < d, s.PhaseA, s.MaxX - s.PhaseA, false);
        streak(draw(s.MidY) > d, s.PhaseB, s.PhaseB, false);
        streak(draw(s.MidY) > d, s.PhaseB, s.MaxX - s.PhaseB, false);
        streak(draw(s.MaxY) < d, s.PhaseC, s.PhaseC, false);
        streak(draw(s.MaxY) < d, s.PhaseC, s.MaxX - s.PhaseC, false);
        streak(draw(s.MaxY) > d, s.PhaseD, s.PhaseD, true);
        streak(draw(s.MaxY) > d, s.PhaseD, s.MaxX - s.PhaseD, true);
    }
    return counts;
}

}  // namespace morl::testing
