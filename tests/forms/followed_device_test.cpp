#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <random>
#include <vector>

#include "forms/bitmap.h"
#include "forms/cairo/followed_device.h"

namespace morl {
namespace {

// The far side in memory: an RGBA image that starts as noise, so that whatever was never sent
// shows as a difference.
class CopyInMemory : public ImageCopy {
public:
    CopyInMemory(std::int32_t width, std::int32_t height)
        : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height * 4, 0x5A) {}

    void TakeTile(const std::uint8_t* rgba, std::int32_t width, std::int32_t height) override {
        tile_.assign(rgba, rgba + static_cast<std::size_t>(width) * height * 4);
        tile_width_ = width;
        tile_height_ = height;
    }
    void PlaceTile(std::int32_t x, std::int32_t y) override {
        Put(tile_.data(), tile_width_, tile_height_, x, y);
        ++places;
    }
    void PutBox(const std::uint8_t* pixels, std::int32_t pixels_width, std::int32_t pixels_height,
                const TRect& box) override {
        const std::int32_t width = box.Right - box.Left;
        const std::int32_t height = box.Bottom - box.Top;
        EXPECT_TRUE(width > 0 && height > 0 && width <= pixels_width && height <= pixels_height);
        std::vector<std::uint8_t> corner(4 * static_cast<std::size_t>(width) * height);
        for (std::int32_t row = 0; row < height; ++row) {
            std::memcpy(&corner[4 * static_cast<std::size_t>(row) * width],
                        pixels + 4 * static_cast<std::size_t>(row) * pixels_width, 4 * static_cast<std::size_t>(width));
        }
        Put(corner.data(), width, height, box.Left, box.Top);
        put_pixels += static_cast<std::size_t>(width) * height;
        ++puts;
    }
    void Fill(const TRect& box, std::uint8_t red, std::uint8_t green, std::uint8_t blue) override {
        for (std::int32_t y = std::max(box.Top, 0); y < std::min(box.Bottom, height_); ++y) {
            for (std::int32_t x = std::max(box.Left, 0); x < std::min(box.Right, width_); ++x) {
                const std::uint8_t pixel[4] = {red, green, blue, 0xFF};
                std::memcpy(At(x, y), pixel, 4);
            }
        }
    }

    // Pixels where the copy differs from the image.
    std::int32_t DifferencesFrom(cairo_surface_t* image) {
        cairo_surface_flush(image);
        EXPECT_EQ(cairo_image_surface_get_width(image), width_);
        EXPECT_EQ(cairo_image_surface_get_height(image), height_);
        const std::uint8_t* data = cairo_image_surface_get_data(image);
        const std::int32_t stride = cairo_image_surface_get_stride(image);
        std::int32_t differences = 0;
        for (std::int32_t y = 0; y < height_; ++y) {
            for (std::int32_t x = 0; x < width_; ++x) {
                std::uint32_t word;
                std::memcpy(&word, data + y * stride + 4 * x, 4);
                const std::uint8_t* copied = At(x, y);
                const bool same = copied[0] == ((word >> 16) & 0xFF) && copied[1] == ((word >> 8) & 0xFF) &&
                                  copied[2] == (word & 0xFF) && copied[3] == 0xFF;
                if (!same) ++differences;
            }
        }
        return differences;
    }

    std::int32_t places = 0;
    std::int32_t puts = 0;
    std::size_t put_pixels = 0;

private:
    std::uint8_t* At(std::int32_t x, std::int32_t y) {
        return &pixels_[4 * (static_cast<std::size_t>(y) * width_ + x)];
    }
    // An image with its corner at (x, y), cut to the copy.
    void Put(const std::uint8_t* rgba, std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y) {
        const std::int32_t first = std::max(0, -x);
        const std::int32_t last = std::min(width, width_ - x);
        if (first >= last) return;
        for (std::int32_t row = std::max(0, -y); row < std::min(height, height_ - y); ++row) {
            std::memcpy(At(x + first, y + row), rgba + 4 * (static_cast<std::size_t>(row) * width + first),
                        4 * static_cast<std::size_t>(last - first));
        }
    }

    std::int32_t width_;
    std::int32_t height_;
    std::vector<std::uint8_t> pixels_;
    std::vector<std::uint8_t> tile_;
    std::int32_t tile_width_ = 0;
    std::int32_t tile_height_ = 0;
};

// Every call to the followed device and to a plain device on a whole image of the screen's
// size that starts black, as a new copy does: the image is what the copy must show.
class Twice : public CanvasDevice {
public:
    Twice(FollowedDevice& followed, std::int32_t width, std::int32_t height)
        : followed_(followed), image_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)) {
        reference_.SetTarget(image_);
    }
    ~Twice() override {
        reference_.SetTarget(nullptr);
        cairo_surface_destroy(image_);
    }
    Twice(const Twice&) = delete;
    Twice& operator=(const Twice&) = delete;
    cairo_surface_t* Image() const { return image_; }

    void Draw(std::int32_t x, std::int32_t y, const TBitmap& bitmap) override {
        followed_.Draw(x, y, bitmap);
        reference_.Draw(x, y, bitmap);
    }
    void Ellipse(const TRect& rect, const TPen& pen, const TBrush& brush) override {
        followed_.Ellipse(rect, pen, brush);
        reference_.Ellipse(rect, pen, brush);
    }
    void TextOut(std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                 const TBrush& brush) override {
        followed_.TextOut(x, y, text, font, brush);
        reference_.TextOut(x, y, text, font, brush);
    }
    void FillRect(const TRect& rect, TColor color) override {
        followed_.FillRect(rect, color);
        reference_.FillRect(rect, color);
    }
    TPoint TextExtent(const std::string& text, const TFont& font) override { return reference_.TextExtent(text, font); }
    void TextRect(const TRect& clip, std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                  const TBrush& brush) override {
        followed_.TextRect(clip, x, y, text, font, brush);
        reference_.TextRect(clip, x, y, text, font, brush);
    }

private:
    FollowedDevice& followed_;
    CairoDevice reference_{[](TColor colour) { return colour; }, 96};
    cairo_surface_t* image_;
};

void Repaint(TBitmap& plasma, std::uint32_t seed) {
    for (std::int32_t y = 0; y < plasma.Height(); ++y) {
        std::uint8_t* row = plasma.ScanLine(y);
        for (std::int32_t x = 0; x < 3 * plasma.Width(); ++x) row[x] = static_cast<std::uint8_t>(seed * 31 + x * 7 + y);
    }
}

// What the saver draws in a tick on a screen of the given size: the tiles (those of the
// columns from `first_column` on), two rings about the middle, four glyphs.
void Tick(CanvasDevice& device, TBitmap& plasma, std::int32_t width, std::int32_t height, std::mt19937& random,
          bool new_plasma, std::int32_t first_column = 0) {
    if (new_plasma) Repaint(plasma, random());
    for (std::int32_t i = 0; i < 4; ++i) {
        for (std::int32_t j = first_column; j < 4; ++j) device.Draw(j * plasma.Width(), i * plasma.Height(), plasma);
    }
    for (const TColor colour : {TColor{0xE7F8FF}, clBlack}) {
        const auto r = static_cast<std::int32_t>(random() % (width / 2));
        device.Ellipse(TRect{width / 2 - r, height / 2 - r, width / 2 + r, height / 2 + r}, TPen{.Color = colour},
                       TBrush{.Style = TBrushStyle::bsClear});
    }
    for (std::int32_t glyph = 0; glyph < 4; ++glyph) {
        TFont font;
        font.Name = "Arial";
        font.Size = static_cast<std::int32_t>(32 + random() % 32);
        font.Color = glyph < 2 ? clBlack : TColor{0xE7F8FF};
        font.Style.Bold = true;
        font.Style.Italic = glyph == 3;
        const std::string text(1, static_cast<char>('0' + random() % 43));
        device.TextOut(static_cast<std::int32_t>(random() % width), static_cast<std::int32_t>(random() % height), text,
                       font, TBrush{.Style = TBrushStyle::bsClear});
    }
}

class FollowedDeviceTest : public ::testing::Test {
protected:
    static constexpr std::int32_t Width = 403;
    static constexpr std::int32_t Height = 301;

    void SetUp() override {
        device.SetSize(Width, Height);
        device.SetCopy(&copy);
        plasma.SetSize(Width / 4, Height / 4);
    }
    void Tick(std::mt19937& random, bool new_plasma, std::int32_t first_column = 0) {
        morl::Tick(both, plasma, Width, Height, random, new_plasma, first_column);
    }

    CopyInMemory copy{Width, Height};
    FollowedDevice device{[](TColor colour) { return colour; }, 96};
    Twice both{device, Width, Height};
    TBitmap plasma;
};

// Frames of one to three ticks each, the plasma changing in most ticks, on a screen that the
// tiles leave a bare strip of on the right and at the bottom, where glyphs stay.
TEST_F(FollowedDeviceTest, TheCopyEqualsTheImageAfterEveryFrame) {
    std::mt19937 random(7);
    for (std::int32_t frame = 0; frame < 60; ++frame) {
        const std::int32_t ticks = 1 + frame % 3;
        for (std::int32_t tick = 0; tick < ticks; ++tick) Tick(random, frame % 5 != 4);
        ASSERT_TRUE(device.Behind());
        device.CatchUp();
        ASSERT_FALSE(device.Behind());
        ASSERT_EQ(copy.DifferencesFrom(both.Image()), 0) << "frame " << frame;
    }
}

// Where a frame's tiles no longer reach, the copy keeps what the frames before left there: the
// tiles and glyphs of the frame that last covered it, and what came over them since.
TEST_F(FollowedDeviceTest, WhatTheTilesNoLongerCoverKeepsTheLastFramesPixels) {
    std::mt19937 random(5);
    for (const std::int32_t first_column : {0, 2, 2, 3, 0, 1, 1}) {
        Tick(random, true, first_column);
        device.CatchUp();
        ASSERT_EQ(copy.DifferencesFrom(both.Image()), 0) << "tiles from column " << first_column;
    }
}

TEST_F(FollowedDeviceTest, OtherDrawingIsSentAsTheBoxesItTouched) {
    both.FillRect(TRect{0, 0, Width, Height}, clWhite);
    device.CatchUp();
    EXPECT_EQ(copy.DifferencesFrom(both.Image()), 0);
    EXPECT_EQ(copy.put_pixels, 0u);

    std::mt19937 random(11);
    Tick(random, true);
    device.CatchUp();
    EXPECT_EQ(copy.DifferencesFrom(both.Image()), 0);
    EXPECT_EQ(copy.places, 16);
    // The rings' bands and the glyphs' boxes (bands joined where a call costs more than the
    // pixels it saves), far from the whole image.
    EXPECT_LT(copy.put_pixels, static_cast<std::size_t>(Width) * Height * 2 / 3);

    // Filled shapes, clipped text and a solid brush behind text, over tiles and bare strips.
    both.Ellipse(TRect{-20, 30, 90, 100}, TPen{.Color = clBlack, .Width = 3}, TBrush{.Color = clWhite});
    both.Ellipse(TRect{300, 200, 420, 260}, TPen{.Color = clBlack}, TBrush{.Style = TBrushStyle::bsClear});
    TFont font;
    font.Name = "Arial";
    font.Size = 40;
    both.TextOut(390, 280, "Wg", font, TBrush{.Color = TColor{0x00FF00}});
    both.TextRect(TRect{100, 100, 130, 120}, 95, 90, "Mj", font, TBrush{.Color = TColor{0xFF0000}});
    both.FillRect(TRect{395, 10, 410, 40}, TColor{0x102030});
    device.CatchUp();
    EXPECT_EQ(copy.DifferencesFrom(both.Image()), 0);
}

// The copy holds one tile, the bitmap's latest pixels: a place drawn from earlier pixels is
// sent as they were.
TEST_F(FollowedDeviceTest, ATileDrawnBeforeItsBitmapChangedKeepsItsPixels) {
    device.CatchUp();
    Repaint(plasma, 1);
    both.Draw(0, 0, plasma);
    Repaint(plasma, 2);
    both.Draw(Width / 2, Height / 2, plasma);
    device.CatchUp();
    EXPECT_EQ(copy.DifferencesFrom(both.Image()), 0);
    EXPECT_EQ(copy.places, 1);
}

TEST_F(FollowedDeviceTest, ANewCopyOrANewSizeStartsBlackAndHasWhatIsDrawnThen) {
    std::mt19937 random(3);
    Tick(random, true);
    device.CatchUp();

    // A new copy: black, then the frames drawn from then on.
    CopyInMemory other(Width, Height);
    device.SetCopy(&other);
    ASSERT_TRUE(device.Behind());
    device.CatchUp();
    Twice fresh(device, Width, Height);
    EXPECT_EQ(other.DifferencesFrom(fresh.Image()), 0);
    for (std::int32_t frame = 0; frame < 3; ++frame) {
        morl::Tick(fresh, plasma, Width, Height, random, true);
        device.CatchUp();
        EXPECT_EQ(other.DifferencesFrom(fresh.Image()), 0) << "frame " << frame;
    }

    // A new size, likewise.
    constexpr std::int32_t NewWidth = 250;
    constexpr std::int32_t NewHeight = 171;
    CopyInMemory resized(NewWidth, NewHeight);
    device.SetCopy(&resized);
    device.SetSize(NewWidth, NewHeight);
    Twice smaller(device, NewWidth, NewHeight);
    plasma.SetSize(NewWidth / 4, NewHeight / 4);
    for (std::int32_t frame = 0; frame < 3; ++frame) {
        morl::Tick(smaller, plasma, NewWidth, NewHeight, random, true);
        device.CatchUp();
        EXPECT_EQ(resized.DifferencesFrom(smaller.Image()), 0) << "frame " << frame;
    }
}

// Between frames the device keeps two tiles (this frame's and the last one's), the band the
// boxes are composed in and the blocks the tiles leave bare, never an image of the screen's
// size, on screens that the tiles cover whole or leave a strip of.
TEST(FollowedDeviceMemory, KeepsLessThanAThirdOfTheScreen) {
    for (const auto& [width, height] : {std::pair{1366, 768}, std::pair{3840, 2160},
                                       std::pair{7680, 4320}}) {
        FollowedDevice device{[](TColor colour) { return colour; }, 96};
        CopyInMemory copy(width, height);
        device.SetSize(width, height);
        device.SetCopy(&copy);
        TBitmap plasma;
        plasma.SetSize(width / 4, height / 4);
        std::mt19937 random(9);
        for (std::int32_t frame = 0; frame < 4; ++frame) {
            Tick(device, plasma, width, height, random, true);
            device.CatchUp();
        }
        EXPECT_GT(device.PixelsKept(), static_cast<std::size_t>(width / 4) * (height / 4)) << width << "x" << height;
        EXPECT_LT(device.PixelsKept(), static_cast<std::size_t>(width) * height / 3) << width << "x" << height;
    }
}

}  // namespace
}  // namespace morl
