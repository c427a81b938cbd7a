/*
 * Checks the tables the plasma is built from, together with the pixel writer and the angle scale.
 * Fixed numbers for chosen entries come with whole-table properties such as symmetry and range, so
 * a wrong constant and a wrong shape show up separately. Tables are filled locally in the test
 * that uses them, so the tests share no state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "plasma/palette.h"
#include "plasma/wave_table.h"

namespace morl {
namespace {

TEST(Palette, RisesToCreamAndMirrorsBack) {
    PaletteTable palette{};
    FillPalette(palette);
    // low and high are mirror entries that add up to 255. Red is twice the low index: entry 90
    // gives 180, and so does entry 165.
    const struct {
        int low, high, red, green, blue;
    } rows[] = {{0, 255, 0, 0, 0},        {1, 254, 2, 1, 1},        {32, 223, 64, 60, 52},
                {64, 191, 128, 120, 104}, {90, 165, 180, 168, 146}, {109, 146, 218, 204, 177},
                {127, 128, 254, 238, 206}};
    for (const auto& row : rows) {
        for (int entry : {row.low, row.high}) {
            EXPECT_EQ(palette[entry].red, row.red) << entry;
            EXPECT_EQ(palette[entry].green, row.green) << entry;
            EXPECT_EQ(palette[entry].blue, row.blue) << entry;
        }
    }
    for (int k = 0; k < 128; ++k) {
        EXPECT_EQ(palette[k].red, palette[255 - k].red);
        EXPECT_EQ(palette[k].green, palette[255 - k].green);
        EXPECT_EQ(palette[k].blue, palette[255 - k].blue);
    }
}

TEST(PlotPixel, WritesEntryIndexMod255AsBlueGreenRed) {
    PaletteTable palette{};
    FillPalette(palette);
    // The index wraps at 255, not 256, so palette entry 255 is not reached: 255 and 510 give entry
    // 0, and 364 gives entry 109, whose red is 218.
    const struct {
        std::int32_t index;
        std::uint8_t blue, green, red;
    } cases[] = {{255, 0, 0, 0}, {254, 1, 1, 2}, {364, 177, 204, 218}, {127, 206, 238, 254}, {128, 206, 238, 254},
                 {0, 0, 0, 0},   {510, 0, 0, 0}, {473, 60, 69, 74}};
    for (const auto& c : cases) {
        std::uint8_t row[12];
        // The filler shows stray writes: column 2 owns bytes 6 to 8 at three bytes per pixel, and
        // the other nine must keep 0xEE.
        std::fill(std::begin(row), std::end(row), 0xEE);
        PlotPixel(palette, 2, c.index, row);
        EXPECT_EQ(row[6], c.blue) << c.index;
        EXPECT_EQ(row[7], c.green) << c.index;
        EXPECT_EQ(row[8], c.red) << c.index;
        for (int other : {0, 1, 2, 3, 4, 5, 9, 10, 11}) EXPECT_EQ(row[other], 0xEE) << "byte " << other;
    }
}

TEST(TableAngle, IsXOver40TimesPi) {
    EXPECT_DOUBLE_EQ(TableAngle(0), 0.0);
    EXPECT_DOUBLE_EQ(TableAngle(20), std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(TableAngle(40), std::numbers::pi);
    EXPECT_DOUBLE_EQ(TableAngle(7), 7.0 / 40 * std::numbers::pi);
}

TEST(WaveTable, KnownCellsForBothAmplitudes) {
    const struct {
        int cell;
        std::int32_t at32, at64;
    } cells[] = {{0, 32, 32},   {1, 35, 37},    {16, 62, 93},   {20, 64, 96},   {22, 64, 95},    {27, 59, 87},
                 {48, 51, 70},  {843, 31, 31},  {1220, 9, -13}, {1580, 0, -32}, {1600, 32, 32}};
    WaveTableCells amplitude32{};
    WaveTableCells amplitude64{};
    FillWaveTable(amplitude32, 32);
    FillWaveTable(amplitude64, 64);
    for (const auto& c : cells) {
        EXPECT_EQ(amplitude32[c.cell], c.at32) << "cell " << c.cell;
        EXPECT_EQ(amplitude64[c.cell], c.at64) << "cell " << c.cell;
    }
}

TEST(WaveTable, ShapeHoldsForBothAmplitudes) {
    for (const auto& [amplitude, smallest, largest] : {std::tuple{32.0, 0, 64}, std::tuple{64.0, -32, 96}}) {
        WaveTableCells table{};
        FillWaveTable(table, amplitude);
        EXPECT_EQ(*std::min_element(table.begin(), table.end()), smallest);
        EXPECT_EQ(*std::max_element(table.begin(), table.end()), largest);
        for (int k = 0; k <= 1600; k += 40) EXPECT_EQ(table[k], 32) << "cell " << k;
        // The hump heights follow a cosine that reaches zero at hump 20, so cells stay at or above
        // 32 until just past it.
        for (int k = 0; k <= 841; ++k) EXPECT_GE(table[k], 32) << "cell " << k;
        for (int p = 0; p < 40; ++p) {
            // Cell 40p + 20 is the middle of hump p. For p = 30 and amplitude 64 the sum is 32 -
            // 45.25 = -13.25, so cell 1220 holds -13.
            const int middle = static_cast<int>(std::lround(32 + amplitude * std::cos(p * std::numbers::pi / 40)));
            EXPECT_NEAR(table[40 * p + 20], middle, 0) << "hump " << p;
        }

        // Refilling a used table must give the same cells, so a fill may not build on what is
        // already there.
        WaveTableCells again = table;
        FillWaveTable(again, amplitude);
        EXPECT_EQ(again, table);
    }
}

}  // namespace
}  // namespace morl
