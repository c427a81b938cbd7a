#include "forms/cairo/followed_device.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace morl {

namespace {

std::int32_t ImageWidth(cairo_surface_t* image) { return image ? cairo_image_surface_get_width(image) : 0; }
std::int32_t ImageHeight(cairo_surface_t* image) { return image ? cairo_image_surface_get_height(image) : 0; }

// Cairo's RGB24 word 0xXXRRGGBB as the word whose bytes in memory are red, green, blue and an
// opaque alpha.
std::uint32_t RgbaOf(std::uint32_t word) {
    const std::uint32_t red = (word >> 16) & 0xFF;
    const std::uint32_t green = (word >> 8) & 0xFF;
    const std::uint32_t blue = word & 0xFF;
    if constexpr (std::endian::native == std::endian::little) return 0xFF000000u | blue << 16 | green << 8 | red;
    return red << 24 | green << 16 | blue << 8 | 0xFFu;
}

}  // namespace

void FollowedDevice::SetTarget(cairo_surface_t* image) {
    device_.SetTarget(image);
    if (image == image_) return;
    image_ = image;
    rgba_.assign(static_cast<std::size_t>(ImageWidth(image)) * ImageHeight(image) * 4, 0);
    TouchedAll();
}

void FollowedDevice::SetCopy(ImageCopy* copy) {
    if (copy == copy_) return;
    copy_ = copy;
    uploaded_bitmap_ = nullptr;
    TouchedAll();
}

void FollowedDevice::TouchedAll() {
    tiles_.clear();
    boxes_.assign(1, TRect{0, 0, ImageWidth(image_), ImageHeight(image_)});
    behind_ = true;
}

void FollowedDevice::Touched(const TRect& box) {
    behind_ = true;
    boxes_.push_back(box);
}

void FollowedDevice::Draw(std::int32_t x, std::int32_t y, const TBitmap& bitmap) {
    device_.Draw(x, y, bitmap);
    if (!image_ || !copy_ || bitmap.Width() <= 0 || bitmap.Height() <= 0) return;
    Upload(bitmap);
    behind_ = true;
    tiles_.push_back(PlacedTile{TRect{x, y, x + bitmap.Width(), y + bitmap.Height()}, uploads_});
}

void FollowedDevice::Upload(const TBitmap& bitmap) {
    if (uploaded_bitmap_ == &bitmap && uploaded_version_ == bitmap.ContentVersion()) return;
    const std::int32_t width = bitmap.Width();
    const std::int32_t height = bitmap.Height();
    tile_rgba_.resize(static_cast<std::size_t>(width) * height * 4);
    std::uint8_t* out = tile_rgba_.data();
    // The bitmap's rows are blue, green, red; the copy's are red, green, blue, opaque.
    for (std::int32_t row = 0; row < height; ++row) {
        const std::uint8_t* in = bitmap.ScanLine(row);
        for (std::int32_t column = 0; column < width; ++column, in += 3, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 0xFF;
        }
    }
    copy_->TakeTile(tile_rgba_.data(), width, height);
    uploaded_bitmap_ = &bitmap;
    uploaded_version_ = bitmap.ContentVersion();
    ++uploads_;
}

void FollowedDevice::Ellipse(const TRect& rect, const TPen& pen, const TBrush& brush) {
    device_.Ellipse(rect, pen, brush);
    if (!copy_) return;
    for (const TRect& box : device_.EllipseBoxes(rect, pen, brush)) Touched(box);
}

void FollowedDevice::TextOut(std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                             const TBrush& brush) {
    device_.TextOut(x, y, text, font, brush);
    if (copy_) Touched(device_.TextBox(x, y, text, font, brush));
}

void FollowedDevice::TextRect(const TRect& clip, std::int32_t x, std::int32_t y, const std::string& text,
                              const TFont& font, const TBrush& brush) {
    device_.TextRect(clip, x, y, text, font, brush);
    if (!copy_) return;
    const TRect box = device_.TextBox(x, y, text, font, brush);
    Touched(TRect{std::max(box.Left, clip.Left), std::max(box.Top, clip.Top), std::min(box.Right, clip.Right),
                  std::min(box.Bottom, clip.Bottom)});
}

void FollowedDevice::FillRect(const TRect& rect, TColor color) {
    device_.FillRect(rect, color);
    if (copy_) Touched(rect);
}

void FollowedDevice::CatchUp() {
    if (!image_ || !copy_ || !behind_) return;
    behind_ = false;
    cairo_surface_flush(image_);
    // A tile drawn from the tile the copy holds is placed there; one drawn from an earlier
    // upload (the bitmap changed again before this frame ended) is sent as pixels instead,
    // after every tile, like any other box: the image holds the last word on every pixel.
    for (const PlacedTile& tile : tiles_) {
        if (tile.upload == uploads_) {
            copy_->PlaceTile(tile.rect.Left, tile.rect.Top);
        } else {
            boxes_.push_back(tile.rect);
        }
    }
    const std::int32_t width = ImageWidth(image_);
    const std::int32_t height = ImageHeight(image_);
    for (const TRect& touched : boxes_) {
        const TRect box{std::max(touched.Left, 0), std::max(touched.Top, 0), std::min(touched.Right, width),
                        std::min(touched.Bottom, height)};
        if (box.Left >= box.Right || box.Top >= box.Bottom) continue;
        Convert(box);
        copy_->PutBox(rgba_.data(), width, height, box);
    }
    tiles_.clear();
    boxes_.clear();
}

void FollowedDevice::Convert(const TRect& box) {
    const std::int32_t stride = cairo_image_surface_get_stride(image_);
    const std::uint8_t* data = cairo_image_surface_get_data(image_);
    const std::size_t row_bytes = static_cast<std::size_t>(ImageWidth(image_)) * 4;
    for (std::int32_t y = box.Top; y < box.Bottom; ++y) {
        const std::uint8_t* in = data + static_cast<std::ptrdiff_t>(y) * stride + 4 * box.Left;
        std::uint8_t* out = rgba_.data() + y * row_bytes + 4 * box.Left;
        for (std::int32_t x = box.Left; x < box.Right; ++x, in += 4, out += 4) {
            std::uint32_t word;
            std::memcpy(&word, in, 4);
            const std::uint32_t rgba = RgbaOf(word);
            std::memcpy(out, &rgba, 4);
        }
    }
}

}  // namespace morl
