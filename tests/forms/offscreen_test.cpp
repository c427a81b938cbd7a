/*
 * Draws through the canvas of a maximised form on a 64 by 48 offscreen screen and reads the
 * resulting pixels back from the window's cairo surface. The first paint fills the window with
 * grey 240, which later serves as the mark of an untouched pixel. Canvas calls are checked
 * straight after they are made, without another pump. Font height and cursor functions are checked
 * by their return values.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include "forms/application.h"
#include "forms/cairo/cairo_device.h"
#include "forms/offscreen/offscreen_platform.h"
#include "forms/offscreen/offscreen_window.h"

namespace morl {
namespace {

struct OffscreenFixture : ::testing::Test {
    void SetUp() override {
        application.CreateForm(form);
        form->WindowState = TWindowState::wsMaximized;
        form->Color = clBtnFace;
        form->Show();
        // Creates the painted background the pixel checks rely on; the window pointer is looked up
        // afterwards and is only borrowed from the platform.
        application.ProcessMessages();
        window = platform.FindWindow(form->Handle());
    }
    // Flushing makes cairo finish pending drawing before its memory is read directly. The stride
    // counts bytes, so it is added before the cast to 32-bit pixels. Red is in bits 16 to 23:
    // 0xC80102 gives 200, 1, 2. Nothing checks the range, so x must stay in 0 to 63 and y in 0 to
    // 47.
    TColor PixelAt(std::int32_t x, std::int32_t y) const {
        cairo_surface_t* surface = window->Surface();
        cairo_surface_flush(surface);
        const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        const std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(row)[x];
        return RgbColor((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    }
    OffscreenPlatform platform{64, 48};
    TApplication application{platform};
    TForm* form = nullptr;
    OffscreenWindow* window = nullptr;
};

using Offscreen = OffscreenFixture;

TEST_F(Offscreen, MaximisedWindowCoversTheScreenInItsColour) {
    EXPECT_EQ(form->ClientWidth(), 64);
    EXPECT_EQ(form->ClientHeight(), 48);
    EXPECT_EQ(PixelAt(0, 0), RgbColor(240, 240, 240));
    EXPECT_EQ(PixelAt(63, 47), RgbColor(240, 240, 240));
}

TEST_F(Offscreen, DrawCopiesTheBitmapAtItsSizeAndClipsAtTheEdges) {
    TBitmap bitmap;
    bitmap.SetSize(3, 2);
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Three bytes per pixel, with row 0 drawn at the top. Column 2 of row 1 holds 200, 1,
            // 2 and lands at 12,21 when drawn at 10,20.
            std::uint8_t* p = bitmap.ScanLine(row) + 3 * column;
            p[0] = static_cast<std::uint8_t>(column);      // blue
            p[1] = static_cast<std::uint8_t>(row);         // green
            p[2] = 200;                                    // red
        }
    }
    form->Canvas.Draw(10, 20, bitmap);
    // Only columns 0 and 1 of row 0 fit here, so 63,47 receives column 1: 200, 0, 1.
    form->Canvas.Draw(62, 47, bitmap);  // mostly off the screen
    EXPECT_EQ(PixelAt(10, 20), RgbColor(200, 0, 0));
    EXPECT_EQ(PixelAt(12, 21), RgbColor(200, 1, 2));
    EXPECT_EQ(PixelAt(13, 21), RgbColor(240, 240, 240));
    EXPECT_EQ(PixelAt(63, 47), RgbColor(200, 0, 1));
}

TEST_F(Offscreen, EllipseWithClearBrushIsAnOutline) {
    form->Canvas.Brush.Style = TBrushStyle::bsClear;
    form->Canvas.Pen.Color = RgbColor(255, 0, 0);
    form->Canvas.Ellipse(10, 10, 40, 40);
    EXPECT_EQ(PixelAt(25, 25), RgbColor(240, 240, 240));  // centre untouched
    EXPECT_EQ(PixelAt(10, 25), RgbColor(255, 0, 0));      // left edge drawn inside the rectangle
    EXPECT_EQ(PixelAt(9, 25), RgbColor(240, 240, 240));

    form->Canvas.Brush.Style = TBrushStyle::bsSolid;
    form->Canvas.Brush.Color = RgbColor(0, 0, 255);
    form->Canvas.Ellipse(10, 10, 40, 40);
    EXPECT_EQ(PixelAt(25, 25), RgbColor(0, 0, 255));

    // The pen is still red and 30,30 is already blue, so a stray dot of outline would show.
    form->Canvas.Ellipse(30, 30, 30, 30);  // an empty rectangle draws nothing
    EXPECT_EQ(PixelAt(30, 30), RgbColor(0, 0, 255));
}

TEST_F(Offscreen, TextOutPutsTheCellTopAtYAndLeavesTheBackgroundWhenClear) {
    form->Canvas.Font.Name = "Arial";
    form->Canvas.Font.Size = 24;  // 32 pixels at 96 dots per inch
    form->Canvas.Font.Style.Bold = true;
    form->Canvas.Font.Color = clBlack;
    form->Canvas.Brush.Style = TBrushStyle::bsClear;
    form->Canvas.TextOut(2, 8, "B");
    int dark_rows_above = 0;
    int dark_pixels = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Only pure black counts, so blended edge pixels are left out and the threshold below
            // stays well under a full glyph.
            if (PixelAt(x, y) == clBlack) {
                ++dark_pixels;
                if (y < 8) ++dark_rows_above;
            }
        }
    }
    EXPECT_GT(dark_pixels, 50);
    EXPECT_EQ(dark_rows_above, 0);
    EXPECT_EQ(FontPixelHeight(form->Canvas.Font, 96), 32);
    EXPECT_EQ(PixelAt(60, 4), RgbColor(240, 240, 240));
}

TEST(FontPixelHeight, PointsAtTheScreenDensityRoundAsMulDiv) {
    TFont font;
    // The height is points times 96 / 72, rounded to nearest: 53 gives 70.67, so 71, where
    // truncation would give 70. 63 gives exactly 84.
    for (const auto& [points, pixels] : {std::pair{53, 71}, std::pair{32, 43}, std::pair{63, 84}, std::pair{8, 11}}) {
        font.Size = points;
        EXPECT_EQ(FontPixelHeight(font, 96), pixels) << points;
    }
    // The size is still 8 points, which would give 11, so a result of 12 shows that a set pixel
    // height wins.
    font.PixelHeight = 12;
    EXPECT_EQ(FontPixelHeight(font, 96), 12);
}

TEST_F(Offscreen, CursorCounterFollowsShowCursor) {
    // ShowCursor returns the counter after the change: hiding takes it from 0 to -1 and showing
    // brings it back.
    EXPECT_EQ(ShowCursor(false), -1);
    EXPECT_EQ(ShowCursor(true), 0);
    platform.SetCursorPos(TPoint{7, 9});
    EXPECT_EQ(GetCursorPos(), (TPoint{7, 9}));
}

}  // namespace
}  // namespace morl
