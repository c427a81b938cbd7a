#pragma once
#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "forms/cairo/cairo_device.h"
#include "forms/canvas.h"

namespace morl {

// A copy of an image kept somewhere else (a browser page's canvas), in RGBA bytes: red first,
// opaque, rows packed. It holds one tile that it can place anywhere, and takes boxes of pixels.
class ImageCopy {
public:
    virtual ~ImageCopy() = default;
    // The tile to place from now on. Its pixels stay where they are until the next tile comes,
    // so a copy may keep only their address.
    virtual void TakeTile(const std::uint8_t* rgba, std::int32_t width, std::int32_t height) = 0;
    // The tile with its corner at (x, y), cut to the copy.
    virtual void PlaceTile(std::int32_t x, std::int32_t y) = 0;
    // The pixels inside `box` of a full-size image, `width` by `height`.
    virtual void PutBox(const std::uint8_t* rgba, std::int32_t width, std::int32_t height, const TRect& box) = 0;
};

// A cairo device on an RGB24 image in memory whose copy elsewhere is brought up to date after
// each frame with little to send: a bitmap drawn as tiles goes over once and is placed there
// as often as it was drawn, and of everything else only the boxes it touched are converted and
// sent. Drawing a full frame of the saver this way sends a quarter-screen tile and the bands of
// its rings and glyphs instead of every pixel of the screen.
class FollowedDevice final : public CanvasDevice {
public:
    FollowedDevice(CairoDevice::ColorResolver resolve_color, std::int32_t pixels_per_inch)
        : device_(std::move(resolve_color), pixels_per_inch) {}

    // The image to draw on (RGB24, in memory), or none.
    void SetTarget(cairo_surface_t* image);
    // The copy to keep up to date, or none. A new copy is sent the whole image at first.
    void SetCopy(ImageCopy* copy);
    // Something was drawn that the copy has not had yet.
    bool Behind() const { return behind_; }
    // Makes the copy equal to the image.
    void CatchUp();

    // CanvasDevice: drawn on the image at once, sent at the next CatchUp.
    void Draw(std::int32_t x, std::int32_t y, const TBitmap& bitmap) override;
    void Ellipse(const TRect& rect, const TPen& pen, const TBrush& brush) override;
    void TextOut(std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                 const TBrush& brush) override;
    void FillRect(const TRect& rect, TColor color) override;
    TPoint TextExtent(const std::string& text, const TFont& font) override { return device_.TextExtent(text, font); }
    void TextRect(const TRect& clip, std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                  const TBrush& brush) override;

private:
    struct PlacedTile {
        TRect rect;
        std::uint64_t upload;  // which upload of a tile it was drawn from
    };
    void Touched(const TRect& box);
    void TouchedAll();
    // The bitmap as the copy's tile, sent when it is not the one the copy holds.
    void Upload(const TBitmap& bitmap);
    // The image's pixels inside the box into the RGBA buffer the copy takes boxes from.
    void Convert(const TRect& box);

    CairoDevice device_;
    cairo_surface_t* image_ = nullptr;
    ImageCopy* copy_ = nullptr;
    bool behind_ = false;

    std::vector<PlacedTile> tiles_;
    std::vector<TRect> boxes_;
    std::vector<std::uint8_t> rgba_;  // the image's size; only the boxes sent are filled
    std::vector<std::uint8_t> tile_rgba_;
    const TBitmap* uploaded_bitmap_ = nullptr;
    std::uint64_t uploaded_version_ = 0;
    std::uint64_t uploads_ = 0;  // counts the tiles sent; the copy holds the last one
};

}  // namespace morl
