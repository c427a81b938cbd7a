#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <new>
#include <vector>

#include "forms/bitmap.h"
#include "forms/cairo/cairo_device.h"
#include "rtl/errors.h"

namespace morl {
namespace {

// The device on an image in memory, or on a surface that is not an image (a recording
// surface stands in for a window on an X server): there the bitmap is copied to the target's
// side once and painted from there.
class CairoDeviceOn : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        target = GetParam() ? cairo_recording_surface_create(CAIRO_CONTENT_COLOR, nullptr)
                            : cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
        device.SetTarget(target);
    }
    void TearDown() override {
        device.SetTarget(nullptr);
        cairo_surface_destroy(target);
    }
    // The colour at (x, y) of what was drawn so far, the tiles the device holds back included.
    std::uint32_t PixelAt(std::int32_t x, std::int32_t y) {
        device.Flush();
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
        cairo_t* cr = cairo_create(image);
        cairo_set_source_surface(cr, target, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(image);
        const auto* row = cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
        const std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
        cairo_surface_destroy(image);
        return pixel;
    }
    static void Fill(TBitmap& bitmap, std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
        for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
            std::uint8_t* row = bitmap.ScanLine(y);
            for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
                row[3 * x] = blue;
                row[3 * x + 1] = green;
                row[3 * x + 2] = red;
            }
        }
    }

    cairo_surface_t* target = nullptr;
    CairoDevice device{[](TColor color) { return color; }, 96};
};

TEST_P(CairoDeviceOn, ABitmapIsDrawnWithItsPixelsAsTheyAreAtEachDraw) {
    TBitmap bitmap;
    bitmap.SetSize(3, 2);
    Fill(bitmap, 0, 0, 255);
    device.Draw(1, 1, bitmap);
    device.Draw(5, 5, bitmap);
    EXPECT_EQ(PixelAt(1, 1), 0xFF0000u);
    EXPECT_EQ(PixelAt(7, 6), 0xFF0000u);
    EXPECT_EQ(PixelAt(4, 1), 0u);  // just right of the first copy

    Fill(bitmap, 255, 128, 0);  // a new frame in the same bitmap
    device.Draw(1, 1, bitmap);
    EXPECT_EQ(PixelAt(3, 2), 0x0080FFu);
}

TEST_P(CairoDeviceOn, EveryPixelOfARowKeepsItsOwnColour) {
    TBitmap bitmap;
    bitmap.SetSize(7, 2);  // one group of four pixels and three more in each row
    for (std::int32_t y = 0; y < 2; ++y) {
        for (std::int32_t x = 0; x < 7; ++x) {
            std::uint8_t* pixel = bitmap.ScanLine(y) + 3 * x;
            pixel[0] = static_cast<std::uint8_t>(0x10 + x + 8 * y);  // blue
            pixel[1] = static_cast<std::uint8_t>(0x80 + x + 8 * y);  // green
            pixel[2] = static_cast<std::uint8_t>(0xF0 - x - 8 * y);  // red
        }
    }
    device.Draw(1, 3, bitmap);
    for (std::int32_t y = 0; y < 2; ++y) {
        for (std::int32_t x = 0; x < 7; ++x) {
            const std::uint32_t expected = (static_cast<std::uint32_t>(0xF0 - x - 8 * y) << 16) |
                                           (static_cast<std::uint32_t>(0x80 + x + 8 * y) << 8) |
                                           static_cast<std::uint32_t>(0x10 + x + 8 * y);
            EXPECT_EQ(PixelAt(1 + x, 3 + y), expected) << x << "," << y;
        }
    }
}

TEST_P(CairoDeviceOn, ABitmapInThePlaceOfAFreedOneIsNotTakenForIt) {
    alignas(TBitmap) unsigned char storage[sizeof(TBitmap)];
    auto* bitmap = new (storage) TBitmap;
    bitmap->SetSize(2, 2);
    Fill(*bitmap, 0, 255, 0);
    device.Draw(0, 0, *bitmap);
    bitmap->~TBitmap();
    bitmap = new (storage) TBitmap;  // same address, same size, same number of changes
    bitmap->SetSize(2, 2);
    Fill(*bitmap, 0, 0, 255);
    device.Draw(0, 0, *bitmap);
    EXPECT_EQ(PixelAt(1, 1), 0xFF0000u);
    bitmap->~TBitmap();
}

TEST_P(CairoDeviceOn, ABitmapPartlyOffTheTargetShowsOnlyItsPartOnIt) {
    // On an 8x8 target a 3x2 bitmap over each edge and corner, and wholly off it.
    const TPoint places[] = {{-2, 3}, {6, 3}, {3, -1}, {3, 7}, {-1, -1}, {6, 7}, {-3, 0}, {8, 2}, {2, -2}, {9, 9}};
    for (const TPoint at : places) {
        TearDown();
        SetUp();
        TBitmap bitmap;
        bitmap.SetSize(3, 2);
        Fill(bitmap, 0x30, 0x20, 0x10);
        device.Draw(at.x, at.y, bitmap);
        for (std::int32_t y = 0; y < 8; ++y) {
            for (std::int32_t x = 0; x < 8; ++x) {
                const bool covered = x >= at.x && x < at.x + 3 && y >= at.y && y < at.y + 2;
                EXPECT_EQ(PixelAt(x, y), covered ? 0x102030u : 0u)
                    << "bitmap at " << at.x << "," << at.y << ": " << x << "," << y;
            }
        }
    }
}

TEST_P(CairoDeviceOn, ABitmapCairoCannotHoldIsAnErrorToReportAndTheDeviceGoesOn) {
    // Wider than any image cairo makes: its copy is no surface, as when memory runs out.
    TBitmap too_wide;
    too_wide.SetSize(40000, 1);
    EXPECT_THROW(device.Draw(0, 0, too_wide), Exception);
    TBitmap bitmap;
    bitmap.SetSize(2, 2);
    Fill(bitmap, 0, 0, 255);
    device.Draw(0, 0, bitmap);
    EXPECT_EQ(PixelAt(1, 1), 0xFF0000u);
}

INSTANTIATE_TEST_SUITE_P(ImageAndOther, CairoDeviceOn, ::testing::Values(false, true));

// On a target that is not an image (a window on an X server), copies of one bitmap are held
// back and sent when the frame is flushed or something else is drawn: laid edge to edge they
// are one paint of the bitmap repeated over their box, and otherwise one paint each, with the
// pixels the bitmap had at each draw. A recording surface stands for the window. Each case is
// drawn twice, by two devices: once for its pixels, once through an observer (which counts
// what reaches its target, but does not pass repeated sources on faithfully).
class CairoDeviceTiles : public ::testing::Test {
protected:
    static constexpr std::int32_t Width = 16;
    static constexpr std::int32_t Height = 12;
    void SetUp() override {
        fills = 0;
        const cairo_rectangle_t extents{0, 0, Width, Height};
        recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR, &extents);
        counted_recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR, &extents);
        observed = cairo_surface_create_observer(counted_recording, CAIRO_SURFACE_OBSERVER_NORMAL);
        cairo_surface_observer_add_fill_callback(
            observed, [](cairo_surface_t*, cairo_surface_t*, void* count) { ++*static_cast<int*>(count); }, &fills);
        device.SetTarget(recording);
        counted.SetTarget(observed);
    }
    void TearDown() override {
        device.SetTarget(nullptr);
        counted.SetTarget(nullptr);
        cairo_surface_destroy(observed);
        cairo_surface_destroy(counted_recording);
        cairo_surface_destroy(recording);
    }
    // What reached the target, as an image.
    cairo_surface_t* Drawn() const {
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, Width, Height);
        cairo_t* cr = cairo_create(image);
        cairo_set_source_surface(cr, recording, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(image);
        return image;
    }
    static std::uint32_t PixelOf(cairo_surface_t* image, std::int32_t x, std::int32_t y) {
        return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(image) +
                                                       y * cairo_image_surface_get_stride(image))[x] &
               0xFFFFFFu;
    }

    int fills = 0;
    cairo_surface_t* recording = nullptr;
    cairo_surface_t* counted_recording = nullptr;
    cairo_surface_t* observed = nullptr;
    CairoDevice device{[](TColor color) { return color; }, 96};
    CairoDevice counted{[](TColor color) { return color; }, 96};
};

TEST_F(CairoDeviceTiles, TilesThatFillABoxAreOnePaintWithTheSamePixelsAsSeparateCopies) {
    struct Case {
        const char* name;
        std::vector<TPoint> corners;  // of 3x2 tiles on the 16x12 target
        int fills;                    // that reach the target
    };
    const Case cases[] = {
        {"four by four from the corner, as the saver lays them", {}, 1},
        {"a grid from an offset, partly off the target", {{-1, 5}, {2, 5}, {5, 5}, {-1, 7}, {2, 7}, {5, 7}}, 1},
        {"one tile", {{4, 4}}, 1},
        {"the same tile twice", {{4, 4}, {4, 4}}, 1},
        {"a grid with a cell missing", {{0, 0}, {3, 0}, {0, 2}}, 3},
        {"tiles that overlap", {{0, 0}, {1, 1}}, 2},
    };
    for (Case c : cases) {
        TearDown();
        SetUp();
        if (c.corners.empty()) {
            for (std::int32_t i = 0; i < 4; ++i) {
                for (std::int32_t j = 0; j < 4; ++j) c.corners.push_back(TPoint{3 * j, 2 * i});
            }
        }
        TBitmap bitmap;
        bitmap.SetSize(3, 2);
        for (std::int32_t y = 0; y < 2; ++y) {
            for (std::int32_t x = 0; x < 3; ++x) {
                std::uint8_t* pixel = bitmap.ScanLine(y) + 3 * x;
                pixel[0] = static_cast<std::uint8_t>(10 * x + y);
                pixel[1] = static_cast<std::uint8_t>(100 + 20 * y);
                pixel[2] = static_cast<std::uint8_t>(200 + x);
            }
        }
        // The same copies, each one drawn at once, on an image in memory.
        cairo_surface_t* expected = cairo_image_surface_create(CAIRO_FORMAT_RGB24, Width, Height);
        CairoDevice reference{[](TColor color) { return color; }, 96};
        reference.SetTarget(expected);
        for (const TPoint corner : c.corners) reference.Draw(corner.x, corner.y, bitmap);
        reference.SetTarget(nullptr);
        cairo_surface_flush(expected);

        for (CairoDevice* drawer : {&device, &counted}) {
            for (const TPoint corner : c.corners) drawer->Draw(corner.x, corner.y, bitmap);
            drawer->Flush();
        }
        EXPECT_EQ(fills, c.fills) << c.name;
        cairo_surface_t* drawn = Drawn();
        for (std::int32_t y = 0; y < Height; ++y) {
            for (std::int32_t x = 0; x < Width; ++x) {
                ASSERT_EQ(PixelOf(drawn, x, y), PixelOf(expected, x, y)) << c.name << " at " << x << "," << y;
            }
        }
        cairo_surface_destroy(drawn);
        cairo_surface_destroy(expected);
    }
}

TEST_F(CairoDeviceTiles, HeldTilesReachTheTargetBeforeWhatIsDrawnOverThemAndKeepTheirPixels) {
    TBitmap bitmap;
    bitmap.SetSize(4, 4);
    auto fill = [&bitmap](std::uint8_t red) {
        for (std::int32_t y = 0; y < 4; ++y) {
            for (std::int32_t x = 0; x < 4; ++x) {
                std::uint8_t* pixel = bitmap.ScanLine(y) + 3 * x;
                pixel[0] = 0;
                pixel[1] = 0;
                pixel[2] = red;
            }
        }
    };
    for (CairoDevice* drawer : {&device, &counted}) {
        fill(0x10);
        drawer->Draw(0, 0, bitmap);
        drawer->Draw(4, 0, bitmap);
        drawer->FillRect(TRect{1, 1, 2, 2}, RgbColor(0, 0, 0xFF));  // over the first tile
        fill(0x20);  // the next frame's pixels, drawn below the first two tiles
        drawer->Draw(0, 4, bitmap);
        drawer->Draw(4, 4, bitmap);
        drawer->SetTarget(nullptr);  // sends what is held
    }
    EXPECT_EQ(fills, 3);  // two tiles, the rectangle, two tiles
    cairo_surface_t* drawn = Drawn();
    EXPECT_EQ(PixelOf(drawn, 1, 1), 0x0000FFu);
    EXPECT_EQ(PixelOf(drawn, 2, 2), 0x100000u);
    EXPECT_EQ(PixelOf(drawn, 6, 1), 0x100000u);
    EXPECT_EQ(PixelOf(drawn, 1, 5), 0x200000u);
    EXPECT_EQ(PixelOf(drawn, 6, 6), 0x200000u);
    cairo_surface_destroy(drawn);
}

}  // namespace
}  // namespace morl

namespace morl {
namespace {

// An outline as cairo strokes it straight onto the target, with smoothing off: what the
// device's drawing through a reused mask must give, pixel for pixel.
void StrokeOutline(cairo_surface_t* target, const TRect& rect, std::uint32_t rgb, std::int32_t pen_width) {
    cairo_t* cr = cairo_create(target);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_save(cr);
    cairo_translate(cr, (rect.Left + rect.Right) / 2.0, (rect.Top + rect.Bottom) / 2.0);
    cairo_scale(cr, (rect.Right - rect.Left) / 2.0 - 0.5, (rect.Bottom - rect.Top) / 2.0 - 0.5);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_set_source_rgb(cr, (rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, ((rgb >> 16) & 0xFF) / 255.0);
    cairo_set_line_width(cr, pen_width);
    cairo_stroke(cr);
    cairo_destroy(cr);
}

// The pixels of a surface as an image of the given size.
std::vector<std::uint32_t> PixelsOf(cairo_surface_t* surface, std::int32_t width, std::int32_t height) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image);
    std::vector<std::uint32_t> pixels;
    for (std::int32_t y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(image) +
                                                                 y * cairo_image_surface_get_stride(image));
        for (std::int32_t x = 0; x < width; ++x) pixels.push_back(row[x] & 0xFFFFFF);
    }
    cairo_surface_destroy(image);
    return pixels;
}

// On an image, where the device fills the runs of pixels of a stroke it made once, and on a
// surface that is not in memory (a recording surface), where it paints through masks; a
// window's outlines are also checked against its X server's own strokes in the X11 backend's
// tests.
class CairoDeviceOutlinesOn : public ::testing::TestWithParam<bool> {};

// Rings of many sizes around a fixed centre and around others, some running off every edge,
// each drawn twice (the second time from what the first left behind), in two colours over a
// frame that is not blank, with thin and thick pens.
TEST_P(CairoDeviceOutlinesOn, AnOutlineIsTheSamePixelsAsAStrokeOnTheTarget) {
    constexpr std::int32_t width = 97;
    constexpr std::int32_t height = 61;
    const cairo_rectangle_t extents{0, 0, width, height};
    cairo_surface_t* drawn = GetParam() ? cairo_recording_surface_create(CAIRO_CONTENT_COLOR, &extents)
                                        : cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_t* expected = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    CairoDevice device{[](TColor color) { return color; }, 96};
    device.SetTarget(drawn);
    for (cairo_surface_t* surface : {drawn, expected}) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    const TBrush clear{.Style = TBrushStyle::bsClear};
    std::int32_t rings = 0;
    for (std::int32_t pass = 0; pass < 2; ++pass) {
        for (const TPoint centre : {TPoint{48, 30}, TPoint{3, 57}, TPoint{90, 2}, TPoint{47, 31}}) {
            for (std::int32_t r = 1; r < 70; r += 3) {
                const std::int32_t pen_width = 1 + (r % 7 == 0 ? 2 : 0);
                const TRect rect{centre.x - r, centre.y - r + (r % 4), centre.x + r, centre.y + r};
                const std::uint32_t rgb = (r / 3 + pass) % 2 ? 0xF0E0C0 : 0x000000;
                device.Ellipse(rect, TPen{.Color = rgb, .Width = pen_width}, clear);
                StrokeOutline(expected, rect, rgb, pen_width);
                ++rings;
            }
        }
    }
    EXPECT_GT(rings, 100);
    const auto got = PixelsOf(drawn, width, height);
    const auto want = PixelsOf(expected, width, height);
    std::int32_t differing = 0;
    for (std::size_t i = 0; i < got.size(); ++i) differing += got[i] != want[i];
    EXPECT_EQ(differing, 0);
    device.SetTarget(nullptr);
    cairo_surface_destroy(drawn);
    cairo_surface_destroy(expected);
}

INSTANTIATE_TEST_SUITE_P(ImageAndOther, CairoDeviceOutlinesOn, ::testing::Values(false, true));

// A window that draws into two buffers in turn keeps one device: the rings and the bitmap it
// drew into the first buffer come out right in the second, and right again in the first
// after a new frame changed the bitmap.
TEST(CairoDeviceOutlines, OneDeviceDrawsRightIntoTwoBuffersInTurn) {
    constexpr std::int32_t width = 64;
    constexpr std::int32_t height = 48;
    cairo_surface_t* buffers[2] = {cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height),
                                   cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)};
    CairoDevice device{[](TColor color) { return color; }, 96};
    TBitmap bitmap;
    bitmap.SetSize(16, 12);
    const TBrush clear{.Style = TBrushStyle::bsClear};
    const TRect ring{8, 6, 56, 42};
    for (std::int32_t frame = 0; frame < 4; ++frame) {
        for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
            std::uint8_t* row = bitmap.ScanLine(y);
            for (std::int32_t x = 0; x < 3 * bitmap.Width(); ++x) row[x] = static_cast<std::uint8_t>(x * 7 + y + frame * 40);
        }
        cairo_surface_t* buffer = buffers[frame % 2];
        device.SetTarget(buffer);
        cairo_surface_t* expected = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        CairoDevice fresh{[](TColor color) { return color; }, 96};
        fresh.SetTarget(expected);
        for (CairoDevice* drawing : {&device, &fresh}) {
            drawing->Draw(0, 0, bitmap);
            drawing->Draw(16, 12, bitmap);
            drawing->Ellipse(ring, TPen{.Color = 0xF0E0C0u + static_cast<std::uint32_t>(frame), .Width = 1}, clear);
        }
        EXPECT_EQ(PixelsOf(buffer, width, height), PixelsOf(expected, width, height)) << "frame " << frame;
        fresh.SetTarget(nullptr);
        cairo_surface_destroy(expected);
    }
    device.SetTarget(nullptr);
    for (cairo_surface_t* buffer : buffers) cairo_surface_destroy(buffer);
}

// A window that grows keeps its device: a ring first drawn on the small image, where it ran off
// the right and bottom edges, comes out whole on the large one.
TEST(CairoDeviceOutlines, ARingDrawnBeforeAWindowGrewIsWholeAfter) {
    const TRect ring{10, 5, 70, 65};
    const TPen pen{.Color = 0xF0E0C0u, .Width = 1};
    const TBrush clear{.Style = TBrushStyle::bsClear};
    cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 30);
    cairo_surface_t* large = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 97, 71);
    cairo_surface_t* expected = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 97, 71);
    CairoDevice device{[](TColor color) { return color; }, 96};
    device.SetTarget(small);
    device.Ellipse(ring, pen, clear);
    device.SetTarget(large);
    device.Ellipse(ring, pen, clear);
    StrokeOutline(expected, ring, 0xF0E0C0u, 1);
    EXPECT_EQ(PixelsOf(large, 97, 71), PixelsOf(expected, 97, 71));
    device.SetTarget(nullptr);
    for (cairo_surface_t* surface : {small, large, expected}) cairo_surface_destroy(surface);
}

}  // namespace
}  // namespace morl
