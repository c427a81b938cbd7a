#include "forms/cairo/text_boxes.h"

#include <gtest/gtest.h>

#include <string>

namespace morl {

namespace {

struct TextCase {
    std::string text;
    std::string font;
    std::int32_t size;
    std::int32_t pixel_height;
    bool bold;
    bool italic;
    TBrushStyle brush;
    TPoint at;
};

// Texts that share all but one of what decides their box, each at places apart by whole pixels
// (negative ones too): a box kept for one must never stand in for another's.
const TextCase TextCases[] = {
    {"W", "Arial", 12, 0, false, false, TBrushStyle::bsClear, {0, 0}},
    {"W", "Arial", 12, 0, false, false, TBrushStyle::bsClear, {37, -5}},
    {"W", "Arial", 12, 0, false, false, TBrushStyle::bsSolid, {37, -5}},
    {"W", "Arial", 12, 0, true, false, TBrushStyle::bsClear, {-11, 300}},
    {"W", "Arial", 12, 0, false, true, TBrushStyle::bsClear, {-11, 300}},
    {"W", "Arial", 30, 0, false, false, TBrushStyle::bsClear, {5, 6}},
    {"W", "Arial", 12, 41, false, false, TBrushStyle::bsClear, {5, 6}},
    {"W", "Courier New", 12, 0, false, false, TBrushStyle::bsClear, {5, 6}},
    {"i", "Arial", 12, 0, false, false, TBrushStyle::bsClear, {5, 6}},
    {"Wi", "Arial", 12, 0, false, false, TBrushStyle::bsSolid, {1000, 700}},
};

TEST(TextBoxes, AreTheDevicesOwnBoxesAtEveryPlaceForEachTextAndFont) {
    CairoDevice device{[](TColor color) { return color; }, 96};
    TextBoxes boxes;
    // Twice over: first measured, then kept.
    for (int round = 0; round < 2; ++round) {
        int index = 0;
        for (const TextCase& c : TextCases) {
            TFont font;
            font.Name = c.font;
            font.Size = c.size;
            font.PixelHeight = c.pixel_height;
            font.Style.Bold = c.bold;
            font.Style.Italic = c.italic;
            const TBrush brush{.Color = clWhite, .Style = c.brush};
            EXPECT_EQ(boxes.Of(device, c.at.x, c.at.y, c.text, font, brush),
                      device.TextBox(c.at.x, c.at.y, c.text, font, brush))
                << "round " << round << ", case " << index;
            ++index;
        }
    }
}

}  // namespace

}  // namespace morl
