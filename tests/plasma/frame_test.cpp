/*
 * Checks the plasma engine's frame, its phases and its limits, mostly against a plain reference
 * renderer. Prepare sizes the bitmap and sets up the engine; a frame is then drawn with
 * RenderPlasmaFrame, and AdvancePhases moves the state on to the next one. Both renderers draw
 * from the one global RandomState, so a comparison needs the same seed put back before the second
 * renderer runs. Engine and bitmap are copied beforehand, which keeps the two results apart.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "plasma/plasma_engine.h"
#include "plasma/reference_plasma.h"
#include "rtl/random.h"

namespace morl {
namespace {

using testing::ReferenceRenderPlasmaFrame;

class PlasmaFrame : public ::testing::Test {
protected:
    // The generator is shared by the whole process, so each test starts it at 0 and leaves it at
    // 0.
    void SetUp() override { RandomState.RandSeed = 0; }
    void TearDown() override { RandomState.RandSeed = 0; }

    // Sizes the bitmap and prepares the engine as an owner does before its first frame.
    void Prepare(std::int32_t width, std::int32_t height, double amplitude) {
        bitmap.SetWidth(width);
        bitmap.SetHeight(height);
        bitmap.SetPixelFormat(TPixelFormat::pf24bit);
        engine.FillPalette();
        // Takes its geometry from the bitmap, so the size must be set before. It also draws the
        // four start phases from RandomState, which makes the seed at the time of the call part of
        // the result.
        engine.StartPlasma(bitmap);
        engine.FillWaveTable(amplitude);
        engine.Level = 128;
        engine.LevelStep = 1;
    }

    std::vector<std::uint8_t> Pixel(std::int32_t row, std::int32_t column) const {
        // A pixel takes three bytes, stored blue first; they are returned in reverse.
        const std::uint8_t* p = bitmap.ScanLine(row) + 3 * column;
        return {p[2], p[1], p[0]};  // red, green, blue
    }

    PlasmaEngine engine;
    TBitmap bitmap;
};

TEST_F(PlasmaFrame, StartPlasmaSetsGeometryAndTheFirstFourDraws) {
    Prepare(153, 113, 64);
    // Max is the last index and Mid its half: 153 columns give 152 and 76, 113 rows give 112 and
    // 56.
    EXPECT_EQ(engine.MaxX, 152);
    EXPECT_EQ(engine.MidX, 76);
    EXPECT_EQ(engine.MaxY, 112);
    EXPECT_EQ(engine.MidY, 56);
    EXPECT_EQ(engine.PhaseA, 64);
    EXPECT_EQ(engine.PhaseB, 182);
    EXPECT_EQ(engine.PhaseC, 167);
    EXPECT_EQ(engine.PhaseD, 288);
    RandomGenerator after_four;
    for (int i = 0; i < 4; ++i) after_four.Random(90);
    EXPECT_EQ(RandomState.RandSeed, after_four.RandSeed);
}

TEST_F(PlasmaFrame, FirstFrameAt256By192) {
    Prepare(256, 192, 32);
    PlasmaEngine copy = engine;
    TBitmap reference = bitmap;
    // Taken after Prepare, so it is the state from which both renderers must start.
    const std::uint32_t seed = RandomState.RandSeed;
    const auto counts = ReferenceRenderPlasmaFrame(copy, reference);
    EXPECT_EQ(counts.streak_pixels, 369);
    // PhaseD is 288 and the last column is 255, so it lies outside the bitmap and leaves no
    // streak.
    EXPECT_EQ(counts.streak_pixels_of_phase_d, 0);
    // Eight draws for each of the 192 rows.
    EXPECT_EQ(counts.draws, 1536);

    RandomState.RandSeed = seed;
    engine.RenderPlasmaFrame(bitmap);
    // Logical row 0, column 0: index 59 + 0 + 128 + 62 + 64 + 51 = 364, palette entry 109.
    EXPECT_EQ(Pixel(167, 0), (std::vector<std::uint8_t>{218, 204, 177}));
    EXPECT_EQ(std::vector<std::uint8_t>(bitmap.ScanLine(0), bitmap.ScanLine(0) + bitmap.SizeInBytes()),
              std::vector<std::uint8_t>(reference.ScanLine(0), reference.ScanLine(0) + reference.SizeInBytes()));

    engine.AdvancePhases();
    // The steps are +1, -3, +2 and -4 for the phases A to D, and Level goes up by LevelStep.
    EXPECT_EQ(engine.PhaseA, 65);
    EXPECT_EQ(engine.PhaseB, 179);
    EXPECT_EQ(engine.PhaseC, 169);
    EXPECT_EQ(engine.PhaseD, 284);
    EXPECT_EQ(engine.Level, 129);
}

TEST_F(PlasmaFrame, FirstFrameAt153By113WithAmplitude64) {
    Prepare(153, 113, 64);
    PlasmaEngine copy = engine;
    TBitmap reference = bitmap;
    const auto counts = ReferenceRenderPlasmaFrame(copy, reference);
    EXPECT_EQ(counts.streak_pixels, 50);  // only PhaseA lies within MaxX

    RandomState.RandSeed = 0;
    // Replays the four draws of StartPlasma, which brings the seed back to where it stood before
    // the reference frame.
    for (int i = 0; i < 4; ++i) Random(90);
    engine.RenderPlasmaFrame(bitmap);
    // Index 87 + 0 + 128 + 93 + 95 + 70 = 473, palette entry 218, into image row 54.
    EXPECT_EQ(Pixel(54, 0), (std::vector<std::uint8_t>{74, 69, 60}));

    engine.AdvancePhases();
    EXPECT_EQ(engine.PhaseC, 0);  // 169 is at least MaxY 112
}

TEST_F(PlasmaFrame, OneRowBitmapGetsNoStreaksButStillDrawsEight) {
    Prepare(300, 1, 32);
    engine.PhaseA = 10;  // every phase inside the row, so only the draws keep streaks away
    engine.PhaseB = 20;
    engine.PhaseC = 0;
    engine.PhaseD = 30;
    PlasmaEngine copy = engine;
    TBitmap reference = bitmap;
    const std::uint32_t seed = RandomState.RandSeed;
    const auto counts = ReferenceRenderPlasmaFrame(copy, reference);
    EXPECT_EQ(counts.streak_pixels, 0);
    EXPECT_EQ(counts.draws, 8);
    const std::uint32_t seed_after_reference = RandomState.RandSeed;

    RandomState.RandSeed = seed;
    engine.RenderPlasmaFrame(bitmap);
    // The eight draws are made even though no streak can result; skipping them would put the
    // generator out of step for everything drawn later.
    EXPECT_EQ(RandomState.RandSeed, seed_after_reference);
    EXPECT_EQ(std::vector<std::uint8_t>(bitmap.ScanLine(0), bitmap.ScanLine(0) + bitmap.SizeInBytes()),
              std::vector<std::uint8_t>(reference.ScanLine(0), reference.ScanLine(0) + reference.SizeInBytes()));
}

TEST_F(PlasmaFrame, ColumnFoldIsNotAnExactMirrorForEvenWidths) {
    for (const auto& [width, folded] : {std::pair{8, std::vector<int>{0, 1, 2, 3, 4, 2, 1, 0}},
                                        std::pair{7, std::vector<int>{0, 1, 2, 3, 2, 1, 0}}}) {
        Prepare(width, 1, 32);
        std::vector<int> columns;
        // Up to MidX a column stands for itself, after that for MaxX - j. With width 8, MaxX is 7
        // and MidX 4, so column 5 folds to 2 and 3 is passed over; with width 7 the halves match.
        for (int j = 0; j < width; ++j) columns.push_back(Fold(j, engine.MidX, engine.MaxX));
        EXPECT_EQ(columns, folded) << "width " << width;
    }
}

TEST_F(PlasmaFrame, PhasesAndLevelTurnAsDefined) {
    engine.MaxX = 300;
    engine.MaxY = 200;
    // Each value is one step short of its turn: PhaseA 254 + 1 would be 255 and becomes 0, and
    // Level reaches 192, where LevelStep changes sign.
    engine.PhaseA = 254;
    engine.PhaseB = 4;
    engine.PhaseC = 198;
    engine.PhaseD = 5;
    engine.Level = 191;
    engine.LevelStep = 1;
    engine.AdvancePhases();
    EXPECT_EQ(engine.PhaseA, 0);
    EXPECT_EQ(engine.PhaseB, 300);  // 1 is replaced by MaxX
    EXPECT_EQ(engine.PhaseC, 0);    // 200 is at least MaxY
    EXPECT_EQ(engine.PhaseD, 200);  // 1 is replaced by MaxY
    EXPECT_EQ(engine.Level, 192);
    EXPECT_EQ(engine.LevelStep, -1);
    engine.AdvancePhases();
    EXPECT_EQ(engine.PhaseA, 1);
    EXPECT_EQ(engine.PhaseB, 297);
    EXPECT_EQ(engine.PhaseD, 196);
    EXPECT_EQ(engine.Level, 191);

    // Level swings between 64 and 192 with a period of 256 frames; each end is used once.
    engine.Level = 128;
    engine.LevelStep = 1;
    std::vector<int> seen(256, 0);
    for (int frame = 0; frame < 256; ++frame) {
        ++seen[engine.Level];
        engine.AdvancePhases();
    }
    EXPECT_EQ(engine.Level, 128);
    EXPECT_EQ(seen[192], 1);
    EXPECT_EQ(seen[64], 1);
    // A level between the ends is met twice in a period, once falling and once rising.
    EXPECT_EQ(seen[100], 2);

    // PhaseA cycles through 0..254 without ever holding 255.
    for (int frame = 0; frame < 600; ++frame) {
        EXPECT_NE(engine.PhaseA, 255);
        EXPECT_NE(engine.PhaseB, 1);
        engine.AdvancePhases();
    }
}

// The largest plasma stays within the wave table with every phase at its deepest, and one
// pixel more would not.
TEST_F(PlasmaFrame, TheLargestSizesAreExactlyThoseTheWaveTableCovers) {
    const struct {
        std::int32_t width, height;
        bool covered;
    } sizes[] = {{MaxPlasmaWidth, 2, true},  {MaxPlasmaWidth + 1, 2, false},
                 {2, MaxPlasmaHeight, true}, {2, MaxPlasmaHeight + 1, false}};
    for (const auto& size : sizes) {
        Prepare(size.width, size.height, 64);
        // These are the highest values the phases take: A and C go back to 0 one step later, while
        // B and D restart from MaxX and MaxY.
        engine.PhaseA = 254;
        engine.PhaseB = engine.MaxX;
        engine.PhaseC = engine.MaxY - 1;
        engine.PhaseD = engine.MaxY;
        TBitmap reference = bitmap;
        if (!size.covered) {
            // The reference reports an index beyond the wave table by throwing. The engine's own
            // frame is drawn only at the sizes that are covered.
            EXPECT_THROW(ReferenceRenderPlasmaFrame(engine, reference), std::out_of_range)
                << size.width << "x" << size.height;
            continue;
        }
        const std::uint32_t seed = RandomState.RandSeed;
        ReferenceRenderPlasmaFrame(engine, reference);
        RandomState.RandSeed = seed;
        engine.RenderPlasmaFrame(bitmap);
        EXPECT_TRUE(std::equal(bitmap.ScanLine(0), bitmap.ScanLine(0) + bitmap.SizeInBytes(), reference.ScanLine(0)))
            << size.width << "x" << size.height;
    }
}

TEST_F(PlasmaFrame, EveryPixelIsRewrittenEachFrame) {
    Prepare(97, 61, 32);
    // Copied before the bitmap is filled with garbage, so the two frames start from different
    // contents and any byte left unwritten shows as a difference.
    TBitmap clean = bitmap;
    std::uint8_t* garbage = bitmap.ScanLine(0);
    for (std::size_t k = 0; k < bitmap.SizeInBytes(); ++k) garbage[k] = static_cast<std::uint8_t>(k * 7 + 3);
    const std::uint32_t seed = RandomState.RandSeed;
    engine.RenderPlasmaFrame(bitmap);
    RandomState.RandSeed = seed;
    engine.RenderPlasmaFrame(clean);
    for (std::int32_t row = 0; row < bitmap.Height(); ++row) {
        // Compares the 3 * 97 = 291 bytes of pixels in each row and leaves out any padding after
        // them.
        EXPECT_TRUE(std::equal(bitmap.ScanLine(row), bitmap.ScanLine(row) + 3 * 97, clean.ScanLine(row))) << row;
    }
}

// The fast frame against the straightforward one: every byte and the generator's seed after
// each of 300 consecutive frames, across sizes that exercise odd and even folds, a single
// pixel, a single row and phases beyond the bitmap.
TEST_F(PlasmaFrame, MatchesTheStraightforwardFrameOver300Frames) {
    const struct {
        std::int32_t width, height;
        double amplitude;
    } sizes[] = {{256, 192, 32}, {153, 113, 64}, {1, 1, 32}, {1, 1, 64}, {300, 1, 32}, {7, 5, 64},
                 {8, 2, 32},     {341, 192, 32}, {33, 17, 64}, {480, 270, 32}, {2, 300, 64}};
    for (const auto& size : sizes) {
        RandomState.RandSeed = 0;
        Prepare(size.width, size.height, size.amplitude);
        // Copied after Prepare, so both sides have the same phases, tables and Level without
        // drawing start phases a second time.
        PlasmaEngine reference_state = engine;
        TBitmap reference = bitmap;
        for (int frame = 0; frame < 300; ++frame) {
            const std::uint32_t seed = RandomState.RandSeed;
            ReferenceRenderPlasmaFrame(reference_state, reference);
            const std::uint32_t reference_seed = RandomState.RandSeed;
            // Winds the generator back for the engine's frame. It must then end at the seed the
            // reference left, which shows that both made the same number of draws.
            RandomState.RandSeed = seed;
            engine.RenderPlasmaFrame(bitmap);
            ASSERT_EQ(RandomState.RandSeed, reference_seed) << size.width << "x" << size.height << " frame " << frame;
            for (std::int32_t row = 0; row < size.height; ++row) {
                ASSERT_TRUE(std::equal(bitmap.ScanLine(row), bitmap.ScanLine(row) + 3 * size.width,
                                       reference.ScanLine(row)))
                    << size.width << "x" << size.height << " frame " << frame << " row " << row;
            }
            // Both states advance in step; otherwise the next frames would differ for reasons that
            // have nothing to do with the drawing.
            engine.AdvancePhases();
            reference_state.AdvancePhases();
        }
    }
}

}  // namespace
}  // namespace morl
