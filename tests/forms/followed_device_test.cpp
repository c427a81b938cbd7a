#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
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
        for (std::int32_t row = 0; row < tile_height_; ++row) {
            for (std::int32_t column = 0; column < tile_width_; ++column) {
                if (x + column < 0 || x + column >= width_ || y + row < 0 || y + row >= height_) continue;
                std::memcpy(At(x + column, y + row), &tile_[4 * (static_cast<std::size_t>(row) * tile_width_ + column)], 4);
            }
        }
        ++places;
    }
    void PutBox(const std::uint8_t* rgba, std::int32_t width, std::int32_t height, const TRect& box) override {
        ASSERT_EQ(width, width_);
        ASSERT_EQ(height, height_);
        ASSERT_TRUE(box.Left >= 0 && box.Top >= 0 && box.Right <= width && box.Bottom <= height);
        for (std::int32_t y = box.Top; y < box.Bottom; ++y) {
            std::memcpy(At(box.Left, y), rgba + 4 * (static_cast<std::size_t>(y) * width + box.Left),
                        4 * static_cast<std::size_t>(box.Right - box.Left));
        }
        put_pixels += static_cast<std::size_t>(box.Right - box.Left) * (box.Bottom - box.Top);
    }

    // Pixels where the copy differs from the image.
    std::int32_t DifferencesFrom(cairo_surface_t* image) {
        cairo_surface_flush(image);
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
    std::size_t put_pixels = 0;

private:
    std::uint8_t* At(std::int32_t x, std::int32_t y) {
        return &pixels_[4 * (static_cast<std::size_t>(y) * width_ + x)];
    }

    std::int32_t width_;
    std::int32_t height_;
    std::vector<std::uint8_t> pixels_;
    std::vector<std::uint8_t> tile_;
    std::int32_t tile_width_ = 0;
    std::int32_t tile_height_ = 0;
};

class FollowedDeviceTest : public ::testing::Test {
protected:
    static constexpr std::int32_t Width = 403;
    static constexpr std::int32_t Height = 301;

    void SetUp() override {
        image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, Width, Height);
        device.SetTarget(image);
        device.SetCopy(&copy);
        plasma.SetSize(Width / 4, Height / 4);
    }
    void TearDown() override {
        device.SetTarget(nullptr);
        cairo_surface_destroy(image);
    }
    void Repaint(std::uint32_t seed) {
        for (std::int32_t y = 0; y < plasma.Height(); ++y) {
            std::uint8_t* row = plasma.ScanLine(y);
            for (std::int32_t x = 0; x < 3 * plasma.Width(); ++x) row[x] = static_cast<std::uint8_t>(seed * 31 + x * 7 + y);
        }
    }
    // What the saver draws in a tick: the tiles, two rings about the middle, four glyphs.
    void Tick(std::mt19937& random, bool new_plasma) {
        if (new_plasma) Repaint(random());
        for (std::int32_t i = 0; i < 4; ++i) {
            for (std::int32_t j = 0; j < 4; ++j) device.Draw(j * plasma.Width(), i * plasma.Height(), plasma);
        }
        for (const TColor colour : {TColor{0xE7F8FF}, clBlack}) {
            const auto r = static_cast<std::int32_t>(random() % (Width / 2));
            device.Ellipse(TRect{Width / 2 - r, Height / 2 - r, Width / 2 + r, Height / 2 + r}, TPen{.Color = colour},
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
            device.TextOut(static_cast<std::int32_t>(random() % Width), static_cast<std::int32_t>(random() % Height), text,
                           font, TBrush{.Style = TBrushStyle::bsClear});
        }
    }

    cairo_surface_t* image = nullptr;
    CopyInMemory copy{Width, Height};
    FollowedDevice device{[](TColor colour) { return colour; }, 96};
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
        ASSERT_EQ(copy.DifferencesFrom(image), 0) << "frame " << frame;
    }
}

TEST_F(FollowedDeviceTest, OtherDrawingIsSentAsTheBoxesItTouched) {
    device.FillRect(TRect{0, 0, Width, Height}, clWhite);
    device.CatchUp();
    copy.put_pixels = 0;

    std::mt19937 random(11);
    Tick(random, true);
    device.CatchUp();
    EXPECT_EQ(copy.DifferencesFrom(image), 0);
    EXPECT_EQ(copy.places, 16);
    EXPECT_LT(copy.put_pixels, static_cast<std::size_t>(Width) * Height / 2);

    // Filled shapes, clipped text and a solid brush behind text.
    device.Ellipse(TRect{-20, 30, 90, 100}, TPen{.Color = clBlack, .Width = 3}, TBrush{.Color = clWhite});
    device.Ellipse(TRect{300, 200, 420, 260}, TPen{.Color = clBlack}, TBrush{.Style = TBrushStyle::bsClear});
    TFont font;
    font.Name = "Arial";
    font.Size = 40;
    device.TextOut(390, 280, "Wg", font, TBrush{.Color = TColor{0x00FF00}});
    device.TextRect(TRect{100, 100, 130, 120}, 95, 90, "Mj", font, TBrush{.Color = TColor{0xFF0000}});
    device.CatchUp();
    EXPECT_EQ(copy.DifferencesFrom(image), 0);
}

// The copy holds one tile, the bitmap's latest pixels: a place drawn from earlier pixels is
// sent as they were.
TEST_F(FollowedDeviceTest, ATileDrawnBeforeItsBitmapChangedKeepsItsPixels) {
    device.CatchUp();
    Repaint(1);
    device.Draw(0, 0, plasma);
    Repaint(2);
    device.Draw(Width / 2, Height / 2, plasma);
    device.CatchUp();
    EXPECT_EQ(copy.DifferencesFrom(image), 0);
    EXPECT_EQ(copy.places, 1);
}

TEST_F(FollowedDeviceTest, ANewCopyOrANewImageIsSentWhole) {
    std::mt19937 random(3);
    Tick(random, true);
    device.CatchUp();

    CopyInMemory other(Width, Height);
    device.SetCopy(&other);
    device.CatchUp();
    EXPECT_EQ(other.DifferencesFrom(image), 0);

    cairo_surface_t* replacement = cairo_image_surface_create(CAIRO_FORMAT_RGB24, Width, Height);
    cairo_t* cr = cairo_create(replacement);
    cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
    cairo_paint(cr);
    cairo_destroy(cr);
    device.SetTarget(replacement);
    device.CatchUp();
    EXPECT_EQ(other.DifferencesFrom(replacement), 0);
    device.SetTarget(image);
    cairo_surface_destroy(replacement);
}

}  // namespace
}  // namespace morl
