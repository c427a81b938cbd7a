/*
 * Checks what one timer tick draws once the saver window is shown: the order, geometry, colours
 * and text of the drawing calls, the pixels on the offscreen surface, and how far the random seed
 * and the animation phases move. Each test starts a fresh program at a chosen screen size, shows
 * the window, which turns the timer on, and then ticks. TracedTick() records just its own tick, so
 * the first paint is not counted. The expected numbers rest on program-wide state that
 * StartProgram() resets.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <string>
#include <vector>

#include "forms/offscreen/offscreen_window.h"
#include "saver_fixture.h"

namespace morl {
namespace {

using testing::SaverFixture;

class FrameComposition : public SaverFixture {
protected:
    // Keeps the drawing order, so index 0 of a filtered list is the first call of that kind: for
    // ellipses, the cream ring.
    static std::vector<DrawCall> OfKind(const std::vector<DrawCall>& calls, DrawCall::Kind kind) {
        std::vector<DrawCall> selected;
        for (const auto& call : calls) {
            if (call.kind == kind) selected.push_back(call);
        }
        return selected;
    }
};

TEST_F(FrameComposition, SixteenTilesThenTwoRingsThenFourGlyphs) {
    StartProgram(640, 480);
    ShowAndPaint();
    const auto calls = TracedTick();
    ASSERT_EQ(calls.size(), 22u);
    // The tiles fill a 4 by 4 grid row by row, each a quarter of the screen both ways, 160 by 120
    // here. Call 6 is column 2 of row 1, at Left 320, Top 120. Rings and glyphs must follow the
    // tiles, which would otherwise paint over them.
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(calls[k].kind, DrawCall::Kind::Draw);
        EXPECT_EQ(calls[k].rect.Left, (k % 4) * 160);
        EXPECT_EQ(calls[k].rect.Top, (k / 4) * 120);
    }
    EXPECT_EQ(calls[16].kind, DrawCall::Kind::Ellipse);
    EXPECT_EQ(calls[17].kind, DrawCall::Kind::Ellipse);
    for (int k = 18; k < 22; ++k) EXPECT_EQ(calls[k].kind, DrawCall::Kind::Text);
}

TEST_F(FrameComposition, RingRadiiOnTheFirstTwoTicksAt640By480) {
    StartProgram(640, 480);
    ShowAndPaint();
    // One tick per pair: the first is drawn at RingPhase 8, the second at 10. The rectangles are
    // centred on (320, 240), so cream radius 212 spans 108 to 532 across.
    for (const auto& [cream, black] : {std::pair{212, 254}, std::pair{185, 238}}) {
        const auto rings = OfKind(TracedTick(), DrawCall::Kind::Ellipse);
        ASSERT_EQ(rings.size(), 2u);
        EXPECT_EQ(rings[0].rect, (TRect{320 - cream, 240 - cream, 320 + cream, 240 + cream}));
        EXPECT_EQ(rings[0].color, RgbColor(255, 240, 208));
        EXPECT_EQ(rings[1].rect, (TRect{320 - black, 240 - black, 320 + black, 240 + black}));
        EXPECT_EQ(rings[1].color, RgbColor(0, 0, 0));
    }
}

TEST_F(FrameComposition, RingShrinksToAPointAndTurnsPastTheBounds) {
    StartProgram(640, 480);
    ShowAndPaint();
    // A tick draws with the phase it finds and advances it afterwards, so a phase set here is the
    // one drawn. The cream radius is zero at 24, the black one at 40.
    Form1->RingPhase = 24;
    auto rings = OfKind(TracedTick(), DrawCall::Kind::Ellipse);
    EXPECT_EQ(rings[0].rect, (TRect{320, 240, 320, 240}));
    Form1->RingPhase = 40;
    rings = OfKind(TracedTick(), DrawCall::Kind::Ellipse);
    EXPECT_EQ(rings[1].rect, (TRect{320, 240, 320, 240}));

    // 8, 10, ..., 320, 322, 320, ..., 8, 6, 8, 10
    Form1->RingPhase = 8;
    Form1->RingStep = 2;
    std::vector<std::int32_t> seen;
    // Each entry is the phase before its tick, so seen[k] is 8 + 2k on the way up and seen[157] is
    // 322. The step turns only after the phase has passed a bound, which is why 322 and 6 each
    // turn up once.
    for (int tick = 0; tick < 323; ++tick) {
        seen.push_back(Form1->RingPhase);
        Tick();
    }
    EXPECT_EQ(seen[156], 320);
    EXPECT_EQ(seen[157], 322);
    EXPECT_EQ(seen[158], 320);
    EXPECT_EQ(seen[314], 8);
    EXPECT_EQ(seen[315], 6);
    EXPECT_EQ(seen[316], 8);
    EXPECT_EQ(seen[317], 10);
}

TEST_F(FrameComposition, FirstTickGlyphsFromTheStartSeed) {
    struct Glyph {
        std::int32_t x, y, size;
        TColor color;
        std::string text;
    };
    const TColor black = RgbColor(0, 0, 0);
    const TColor cream = RgbColor(255, 240, 208);
    // Both screens start from the same seed, but the glyphs come after the plasma rows, which take
    // 8 draws each: 120 rows use 960 draws and 192 rows use 1536. The glyphs therefore come from
    // different points of the sequence.
    const struct {
        std::int32_t width, height;
        std::vector<Glyph> glyphs;
    } screens[] = {
        {640, 480, {{188, 151, 53, black, "5"}, {580, 252, 50, black, "A"}, {367, 130, 45, cream, "6"},
                    {420, 236, 55, cream, "A"}}},
        {1024, 768, {{451, 524, 38, black, "1"}, {678, 25, 54, black, "B"}, {153, 331, 45, cream, "1"},
                     {69, 126, 59, cream, "C"}}},
    };
    for (const auto& screen : screens) {
        StartProgram(screen.width, screen.height);
        ShowAndPaint();
        const auto texts = OfKind(TracedTick(), DrawCall::Kind::Text);
        ASSERT_EQ(texts.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k) {
            const Glyph& expected = screen.glyphs[k];
            EXPECT_EQ(texts[k].rect.Left, expected.x) << screen.width << " glyph " << k;
            EXPECT_EQ(texts[k].rect.Top, expected.y) << screen.width << " glyph " << k;
            EXPECT_EQ(texts[k].size, expected.size) << screen.width << " glyph " << k;
            EXPECT_EQ(texts[k].color, expected.color) << screen.width << " glyph " << k;
            EXPECT_EQ(texts[k].text, expected.text) << screen.width << " glyph " << k;
        }
        EXPECT_TRUE(Form1->Canvas.Font.Style.Bold);
        EXPECT_FALSE(Form1->Canvas.Font.Style.Italic);
    }
}

// 1366 / 4 gives tiles of 341 whole pixels. Four of them cover columns 0 to 1363, and columns 1364
// and 1365 are left over.
TEST_F(FrameComposition, EdgeStripsKeepTheWindowColourAt1366By768) {
    StartProgram(1366, 768);
    ShowAndPaint();
    Tick();
    cairo_surface_t* surface = platform->FindWindow(Form1->Handle())->Surface();
    // Cairo requires a flush before the pixel data is read directly, or pending drawing may be
    // absent from it.
    cairo_surface_flush(surface);
    const auto pixel = [&](int x, int y) {
        const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
    };
    const std::uint32_t button_face = 0xF0F0F0;
    for (int y : {0, 100, 400, 767}) {
        EXPECT_EQ(pixel(1364, y), button_face) << y;
        EXPECT_EQ(pixel(1365, y), button_face) << y;
    }
    // The last plasma column is the first tile's last column.
    const std::uint8_t* last = Form1->PlasmaBitmap->ScanLine(1) + 3 * 340;
    // Screen column 1363 is 3 * 341 + 340, so it shows bitmap column 340, which starts at byte 3 *
    // 340. The bitmap stores blue, green, red and the bytes are turned round to compare.
    EXPECT_EQ(pixel(1363, 1), (std::uint32_t{last[2]} << 16) | (std::uint32_t{last[1]} << 8) | last[0]);
}

TEST_F(FrameComposition, EachTickDrawsTheFrameRowsThenSixteen) {
    StartProgram(640, 480);
    ShowAndPaint();
    const std::uint32_t before = RandomState.RandSeed;
    Tick();
    // The seed moves one step per Random() call whatever the range, so only the number of draws
    // matters: 120 bitmap rows times 8, plus 16, makes 976.
    RandomGenerator expected;
    expected.RandSeed = before;
    for (int draw = 0; draw < 120 * 8 + 16; ++draw) expected.Random(2);
    EXPECT_EQ(RandomState.RandSeed, expected.RandSeed);
    EXPECT_EQ(Plasma.PhaseA, 65);  // advanced after the drawing
    EXPECT_EQ(Form1->RingPhase, 10);
}

TEST_F(FrameComposition, WhileTheDisplayIsOffTicksDrawNothingAndTheAnimationWaitsForIt) {
    StartProgram(640, 480);
    ShowAndPaint();
    Tick();
    const std::uint32_t seed = RandomState.RandSeed;
    platform->SetDisplayOff(true);
    // The missed ticks are not caught up later: PhaseA goes from 65 to 66 when the display
    // returns, not to 69.
    for (int tick = 0; tick < 3; ++tick) EXPECT_TRUE(TracedTick().empty()) << tick;
    EXPECT_EQ(RandomState.RandSeed, seed);
    EXPECT_EQ(Plasma.PhaseA, 65);
    EXPECT_EQ(Form1->RingPhase, 10);

    platform->SetDisplayOff(false);  // the next tick draws the frame that was due
    const auto calls = TracedTick();
    EXPECT_EQ(calls.size(), 22u);
    EXPECT_EQ(OfKind(calls, DrawCall::Kind::Draw).size(), 16u);
    EXPECT_EQ(Plasma.PhaseA, 66);
    EXPECT_EQ(Form1->RingPhase, 12);
}

}  // namespace
}  // namespace morl
