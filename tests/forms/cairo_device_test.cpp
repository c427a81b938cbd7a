#include <gtest/gtest.h>

#include <cairo.h>

#include <new>

#include "forms/bitmap.h"
#include "forms/cairo/cairo_device.h"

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
    // The colour at (x, y) of what was drawn so far.
    std::uint32_t PixelAt(std::int32_t x, std::int32_t y) const {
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

INSTANTIATE_TEST_SUITE_P(ImageAndOther, CairoDeviceOn, ::testing::Values(false, true));

}  // namespace
}  // namespace morl
