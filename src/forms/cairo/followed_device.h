#pragma once
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/cairo/cairo_device.h"
#include "forms/cairo/text_boxes.h"
#include "forms/canvas.h"

namespace morl {

// An image kept somewhere else (a browser page's canvas), in RGBA bytes: red first, opaque,
// rows packed. It holds one tile that it can place anywhere, takes boxes of pixels and fills.
// What it was last given stays there: the image lives there, not here.
class ImageCopy {
public:
    virtual ~ImageCopy() = default;
    // The tile to place from now on. Its pixels stay where they are until the next tile comes,
    // so a copy may keep only their address.
    virtual void TakeTile(const std::uint8_t* rgba, std::int32_t width, std::int32_t height) = 0;
    // The tile with its corner at (x, y), cut to the copy.
    virtual void PlaceTile(std::int32_t x, std::int32_t y) = 0;
    // The top left `box` width by height pixels of an image of `pixels_width` by `pixels_height`
    // at `pixels`, with their corner at the box's. The same image often comes again with other
    // boxes; its pixels may change once this returns.
    virtual void PutBox(const std::uint8_t* pixels, std::int32_t pixels_width, std::int32_t pixels_height,
                        const TRect& box) = 0;
    // The box in one colour.
    virtual void Fill(const TRect& box, std::uint8_t red, std::uint8_t green, std::uint8_t blue) = 0;
};

// A cairo device whose image is a copy elsewhere, brought up to date after each frame with
// little to send and little kept here: a bitmap drawn as tiles goes over once and is placed
// there as often as it was drawn, a filled box goes as a fill, and of everything else only the
// boxes it touched are sent, each composed here from the tiles, fills and drawing of the frame
// that fall into it. No image of the screen's size is kept: only the pixels that the frame's
// tiles and fills leave bare (a saver's edge strips, where glyphs stay), in blocks, and the last
// frame's drawing, from which such a block is made when it first falls bare.
//
// A new copy or a new size starts black, as a new canvas does, and has what is drawn from then on.
class FollowedDevice final : public CanvasDevice {
public:
    FollowedDevice(CairoDevice::ColorResolver resolve_color, std::int32_t pixels_per_inch);
    ~FollowedDevice() override;
    FollowedDevice(const FollowedDevice&) = delete;
    FollowedDevice& operator=(const FollowedDevice&) = delete;

    // The image's size; a new one starts black.
    void SetSize(std::int32_t width, std::int32_t height);
    // The copy to keep up to date, or none (then nothing drawn is kept). A new copy starts black.
    void SetCopy(ImageCopy* copy);
    // Something was drawn that the copy has not had yet.
    bool Behind() const { return !drawn_.empty(); }
    // Makes the copy equal to the image.
    void CatchUp();
    // The pixels held between frames: the tiles' and the bare blocks'.
    std::size_t PixelsKept() const;

    // CanvasDevice: sent at the next CatchUp.
    void Draw(std::int32_t x, std::int32_t y, const TBitmap& bitmap) override;
    void Ellipse(const TRect& rect, const TPen& pen, const TBrush& brush) override;
    void TextOut(std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                 const TBrush& brush) override;
    void FillRect(const TRect& rect, TColor color) override;
    TPoint TextExtent(const std::string& text, const TFont& font) override { return device_.TextExtent(text, font); }
    void TextRect(const TRect& clip, std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                  const TBrush& brush) override;

private:
    // A bitmap's pixels as the copy takes them, which are also the words the device composes
    // boxes of (see RedAndBlueSwapped).
    struct Tile {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::vector<std::uint32_t> words;
    };
    // One call of the canvas, kept until the frame after the one it was sent in.
    struct Drawn {
        enum class Kind { Tile, Fill, Ellipse, Text } kind = Kind::Fill;
        TRect bounds;  // every pixel it may change, cut to the image
        std::shared_ptr<const Tile> tile;
        std::uint32_t pixel = 0;  // a fill's word
        TRect rect;
        TPen pen;
        TBrush brush;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::string text;
        TFont font;
        std::optional<TRect> clip;
        std::vector<TRect> boxes;  // an ellipse's or a text's boxes to send, cut to the image
        bool Covers() const { return kind == Kind::Tile || kind == Kind::Fill; }
    };

    static constexpr std::int32_t BlockSize = 64;

    // Forgets everything: the image is black and the copy is to be told so.
    void StartBlack();
    void Add(Drawn drawn);
    static Drawn TextDrawn(const TRect& box, std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                           const TBrush& brush);
    TRect CutToImage(const TRect& box) const;
    // The bitmap as a tile, converted when its pixels are not the last ones converted, and
    // given to the copy then.
    std::shared_ptr<const Tile> TileOf(const TBitmap& bitmap);
    // The drawing's pixels inside `area` onto an RGB24 surface of the area's size.
    void Render(const std::vector<Drawn>& drawing, cairo_surface_t* surface, const TRect& area);
    void RenderDrawn(const Drawn& drawn, cairo_surface_t* surface, const TRect& area);
    // The part's words of a surface of `area` marked opaque, after cairo drew there.
    static void MakeOpaque(cairo_surface_t* surface, const TRect& area, const TRect& part);
    // Which blocks the frame's tiles and fills leave bare, found again when their places changed.
    void FindBareBlocks();
    TRect BlockRect(std::size_t block) const;
    // Brings the bare blocks to the end of the frame, making those that were covered before.
    void UpdateBareBlocks();
    // The image's final pixels inside the box, as RGBA, to the copy.
    void SendBox(const TRect& box);
    // The boxes of an ellipse, those that touch above and below joined where one call for both
    // costs less than two.
    static std::vector<TRect> JoinedBoxes(const std::vector<TRect>& boxes);

    CairoDevice device_;
    cairo_surface_t* measuring_ = nullptr;  // the device's target while it only measures text
    ImageCopy* copy_ = nullptr;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;

    std::vector<Drawn> drawn_;     // since the last CatchUp
    std::vector<Drawn> previous_;  // sent at the last CatchUp
    std::shared_ptr<Tile> tile_;   // the copy's tile
    const TBitmap* tile_bitmap_ = nullptr;
    std::uint64_t tile_version_ = 0;
    std::vector<std::shared_ptr<Tile>> spare_tiles_;

    std::int32_t block_columns_ = 0;
    std::int32_t block_rows_ = 0;
    std::vector<cairo_surface_t*> blocks_;  // by block: the pixels of a bare one; none where covered
    std::vector<bool> bare_;
    std::vector<TRect> bare_found_for_;  // the places of the tiles and fills bare_ was found for
    bool bare_known_ = false;

    // The boxes being composed, each at its top left, rows of the image's width: one image for
    // every box, so that the copy can keep taking it as it is.
    std::vector<std::uint32_t> box_words_;
    std::int32_t box_rows_ = 0;
    TextBoxes text_boxes_;
};

}  // namespace morl
