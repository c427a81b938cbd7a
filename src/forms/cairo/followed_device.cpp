#include "forms/cairo/followed_device.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace morl {

namespace {

// The device draws with red and blue trading places: cairo's RGB24 word 0xXXRRGGBB then holds
// 0xXXBBGGRR, whose bytes in memory (on a little-endian machine) are red, green, blue and the
// unused byte, the copy's order. Blending treats the three channels alike, so the pixels are
// the same as those drawn in the right colours, each with its red and blue bytes swapped.
TColor RedAndBlueSwapped(TColor color) { return RgbColor(BlueOf(color), GreenOf(color), RedOf(color)); }

// WebAssembly's memory, where the page's copy reads the pixels, is little-endian, and so is
// every machine the checks run on: a word composed here is the copy's pixel, its unused byte
// set to say opaque wherever it was written (cairo's drawing leaves that byte as it likes).
static_assert(std::endian::native == std::endian::little);
constexpr std::uint32_t Opaque = 0xFF000000u;

TRect Intersection(const TRect& a, const TRect& b) {
    return TRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                 std::min(a.Bottom, b.Bottom)};
}

bool IsEmpty(const TRect& box) { return box.Left >= box.Right || box.Top >= box.Bottom; }

TRect Union(const TRect& a, const TRect& b) {
    if (IsEmpty(a)) return b;
    return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                 std::max(a.Bottom, b.Bottom)};
}

// The word at (x, y) of the image a surface of `area` holds (its corner at the area's).
std::uint32_t* WordAt(cairo_surface_t* surface, const TRect& area, std::int32_t x, std::int32_t y) {
    auto* data = cairo_image_surface_get_data(surface);
    const std::int32_t stride = cairo_image_surface_get_stride(surface);
    return reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y - area.Top) * stride) +
           (x - area.Left);
}

// A surface for the pixels of `area`, drawn on in the image's coordinates.
void PlaceSurface(cairo_surface_t* surface, const TRect& area) {
    cairo_surface_set_device_offset(surface, -area.Left, -area.Top);
}

}  // namespace

FollowedDevice::FollowedDevice(CairoDevice::ColorResolver resolve_color, std::int32_t pixels_per_inch)
    : device_([resolve = std::move(resolve_color)](TColor color) { return RedAndBlueSwapped(resolve(color)); },
              pixels_per_inch),
      measuring_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1)) {
    device_.SetTarget(measuring_);
}

FollowedDevice::~FollowedDevice() {
    for (cairo_surface_t* block : blocks_) {
        if (block) cairo_surface_destroy(block);
    }
    device_.SetTarget(nullptr);
    cairo_surface_destroy(measuring_);
}

void FollowedDevice::SetSize(std::int32_t width, std::int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    StartBlack();
}

void FollowedDevice::SetCopy(ImageCopy* copy) {
    if (copy == copy_) return;
    copy_ = copy;
    StartBlack();
}

void FollowedDevice::StartBlack() {
    drawn_.clear();
    previous_.clear();
    for (cairo_surface_t*& block : blocks_) {
        if (block) cairo_surface_destroy(block);
    }
    block_columns_ = (width_ + BlockSize - 1) / BlockSize;
    block_rows_ = (height_ + BlockSize - 1) / BlockSize;
    blocks_.assign(static_cast<std::size_t>(block_columns_) * block_rows_, nullptr);
    bare_known_ = false;
    // The copy holds no tile of ours yet.
    tile_.reset();
    tile_bitmap_ = nullptr;
    // The first thing the copy hears: it is black all over.
    Drawn black;
    black.kind = Drawn::Kind::Fill;
    black.bounds = TRect{0, 0, width_, height_};
    black.pixel = Opaque | device_.PenPixel(clBlack);
    Add(std::move(black));
}

void FollowedDevice::Add(Drawn drawn) {
    if (!copy_ || IsEmpty(drawn.bounds)) return;
    drawn_.push_back(std::move(drawn));
}

TRect FollowedDevice::CutToImage(const TRect& box) const { return Intersection(box, TRect{0, 0, width_, height_}); }

std::size_t FollowedDevice::PixelsKept() const {
    std::size_t pixels = box_words_.capacity();
    for (const auto& tile : spare_tiles_) pixels += static_cast<std::size_t>(tile->width) * tile->height;
    for (cairo_surface_t* block : blocks_) {
        if (block) {
            pixels += static_cast<std::size_t>(cairo_image_surface_get_width(block)) * cairo_image_surface_get_height(block);
        }
    }
    return pixels;
}

std::shared_ptr<const FollowedDevice::Tile> FollowedDevice::TileOf(const TBitmap& bitmap) {
    const std::int32_t width = bitmap.Width();
    const std::int32_t height = bitmap.Height();
    if (tile_ && tile_bitmap_ == &bitmap && tile_version_ == bitmap.ContentVersion() && tile_->width == width &&
        tile_->height == height) {
        return tile_;
    }
    // A tile that no drawing kept holds the new pixels; otherwise a new one (a frame keeps at
    // most the tiles of itself and of the frame before).
    std::shared_ptr<Tile> tile;
    for (const auto& spare : spare_tiles_) {
        if (spare.use_count() == 1) {
            tile = spare;
            break;
        }
    }
    if (!tile) {
        tile = std::make_shared<Tile>();
        spare_tiles_.push_back(tile);
    }
    tile->width = width;
    tile->height = height;
    tile->words.resize(static_cast<std::size_t>(width) * height);
    std::uint32_t* out = tile->words.data();
    // The bitmap's rows are blue, green, red; the tile's are the copy's words.
    for (std::int32_t row = 0; row < height; ++row, out += width) {
        const std::uint8_t* in = bitmap.ScanLine(row);
        std::int32_t column = 0;
        // Four pixels are three words: cut apart, with red and blue swapped.
        for (; column + 4 <= width; column += 4) {
            std::uint32_t first;
            std::uint32_t second;
            std::uint32_t third;
            std::memcpy(&first, in + 3 * column, 4);
            std::memcpy(&second, in + 3 * column + 4, 4);
            std::memcpy(&third, in + 3 * column + 8, 4);
            const std::uint32_t pixel0 = first & 0xFFFFFFu;
            const std::uint32_t pixel1 = (first >> 24) | ((second & 0xFFFFu) << 8);
            const std::uint32_t pixel2 = (second >> 16) | ((third & 0xFFu) << 16);
            const std::uint32_t pixel3 = third >> 8;
            out[column] = Opaque | (pixel0 & 0xFF00u) | (pixel0 >> 16) | ((pixel0 & 0xFFu) << 16);
            out[column + 1] = Opaque | (pixel1 & 0xFF00u) | (pixel1 >> 16) | ((pixel1 & 0xFFu) << 16);
            out[column + 2] = Opaque | (pixel2 & 0xFF00u) | (pixel2 >> 16) | ((pixel2 & 0xFFu) << 16);
            out[column + 3] = Opaque | (pixel3 & 0xFF00u) | (pixel3 >> 16) | ((pixel3 & 0xFFu) << 16);
        }
        for (; column < width; ++column) {
            const std::uint8_t* pixel = in + 3 * column;
            out[column] = Opaque | static_cast<std::uint32_t>(pixel[0]) << 16 | static_cast<std::uint32_t>(pixel[1]) << 8 |
                          pixel[2];
        }
    }
    copy_->TakeTile(reinterpret_cast<const std::uint8_t*>(tile->words.data()), width, height);
    tile_ = tile;
    tile_bitmap_ = &bitmap;
    tile_version_ = bitmap.ContentVersion();
    // Tiles of another size are of no more use.
    std::erase_if(spare_tiles_, [&](const auto& spare) {
        return spare.use_count() == 1 && (spare->width != width || spare->height != height);
    });
    return tile;
}

void FollowedDevice::Draw(std::int32_t x, std::int32_t y, const TBitmap& bitmap) {
    if (!copy_ || bitmap.Width() <= 0 || bitmap.Height() <= 0) return;
    const TRect bounds = CutToImage(TRect{x, y, x + bitmap.Width(), y + bitmap.Height()});
    if (IsEmpty(bounds)) return;
    Drawn drawn;
    drawn.kind = Drawn::Kind::Tile;
    drawn.bounds = bounds;
    drawn.tile = TileOf(bitmap);
    drawn.x = x;
    drawn.y = y;
    Add(std::move(drawn));
}

void FollowedDevice::FillRect(const TRect& rect, TColor color) {
    if (!copy_) return;
    Drawn drawn;
    drawn.kind = Drawn::Kind::Fill;
    drawn.bounds = CutToImage(rect);
    drawn.pixel = Opaque | device_.PenPixel(color);
    Add(std::move(drawn));
}

void FollowedDevice::Ellipse(const TRect& rect, const TPen& pen, const TBrush& brush) {
    if (!copy_) return;
    // As the device draws it: an ellipse without an inside draws nothing.
    if ((rect.Right - rect.Left) / 2.0 - 0.5 <= 0 || (rect.Bottom - rect.Top) / 2.0 - 0.5 <= 0) return;
    Drawn drawn;
    drawn.kind = Drawn::Kind::Ellipse;
    drawn.rect = rect;
    drawn.pen = pen;
    drawn.brush = brush;
    std::vector<TRect> boxes;
    for (const TRect& box : device_.EllipseBoxes(rect, pen, brush)) {
        const TRect cut = CutToImage(box);
        if (!IsEmpty(cut)) boxes.push_back(cut);
    }
    drawn.boxes = JoinedBoxes(boxes);
    for (const TRect& box : drawn.boxes) drawn.bounds = Union(drawn.bounds, box);
    Add(std::move(drawn));
}

std::vector<TRect> FollowedDevice::JoinedBoxes(const std::vector<TRect>& boxes) {
    // A box sent costs a browser about as much as this many more pixels in a box (measured in
    // chromium: 3.5 us a call, 0.9 ns a pixel).
    constexpr std::int64_t PixelsOfACall = 4000;
    // And no taller than this, so that the image the boxes are composed in stays a band.
    constexpr std::int32_t TallestJoined = 96;
    const auto area = [](const TRect& box) {
        return static_cast<std::int64_t>(box.Right - box.Left) * (box.Bottom - box.Top);
    };
    std::vector<TRect> joined;
    for (const TRect& box : boxes) {
        // The bands of a ring come row after row, left side and right side: a box joins one of
        // the last few it stands right under.
        bool placed = false;
        for (std::size_t back = 0; back < std::min<std::size_t>(joined.size(), 3) && !placed; ++back) {
            TRect& above = joined[joined.size() - 1 - back];
            if (above.Bottom != box.Top || above.Right <= box.Left || box.Right <= above.Left ||
                box.Bottom - above.Top > TallestJoined) {
                continue;
            }
            const TRect both = Union(above, box);
            if (area(both) - area(above) - area(box) > PixelsOfACall) continue;
            above = both;
            placed = true;
        }
        if (!placed) joined.push_back(box);
    }
    return joined;
}

FollowedDevice::Drawn FollowedDevice::TextDrawn(const TRect& box, std::int32_t x, std::int32_t y,
                                                const std::string& text, const TFont& font, const TBrush& brush) {
    Drawn drawn;
    drawn.kind = Drawn::Kind::Text;
    drawn.bounds = box;
    drawn.brush = brush;
    drawn.x = x;
    drawn.y = y;
    drawn.text = text;
    drawn.font = font;
    return drawn;
}

void FollowedDevice::TextOut(std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                             const TBrush& brush) {
    if (!copy_) return;
    const TRect box = CutToImage(text_boxes_.Of(device_, x, y, text, font, brush));
    Drawn drawn = TextDrawn(box, x, y, text, font, brush);
    drawn.boxes.push_back(box);
    Add(std::move(drawn));
}

void FollowedDevice::TextRect(const TRect& clip, std::int32_t x, std::int32_t y, const std::string& text,
                              const TFont& font, const TBrush& brush) {
    if (!copy_) return;
    const TRect box = CutToImage(Intersection(text_boxes_.Of(device_, x, y, text, font, brush), clip));
    Drawn drawn = TextDrawn(box, x, y, text, font, brush);
    drawn.clip = clip;
    drawn.boxes.push_back(box);
    Add(std::move(drawn));
}

void FollowedDevice::MakeOpaque(cairo_surface_t* surface, const TRect& area, const TRect& part) {
    cairo_surface_flush(surface);
    for (std::int32_t y = part.Top; y < part.Bottom; ++y) {
        std::uint32_t* words = WordAt(surface, area, part.Left, y);
        for (std::int32_t x = part.Left; x < part.Right; ++x) *words++ |= Opaque;
    }
    cairo_surface_mark_dirty(surface);
}

void FollowedDevice::Render(const std::vector<Drawn>& drawing, cairo_surface_t* surface, const TRect& area) {
    for (const Drawn& drawn : drawing) {
        if (!IsEmpty(Intersection(drawn.bounds, area))) RenderDrawn(drawn, surface, area);
    }
}

void FollowedDevice::RenderDrawn(const Drawn& drawn, cairo_surface_t* surface, const TRect& area) {
    const TRect part = Intersection(drawn.bounds, area);
    const auto columns = static_cast<std::size_t>(part.Right - part.Left);
    switch (drawn.kind) {
        case Drawn::Kind::Tile: {
            cairo_surface_flush(surface);
            const Tile& tile = *drawn.tile;
            for (std::int32_t y = part.Top; y < part.Bottom; ++y) {
                const std::uint32_t* from =
                    tile.words.data() + static_cast<std::size_t>(y - drawn.y) * tile.width + (part.Left - drawn.x);
                std::memcpy(WordAt(surface, area, part.Left, y), from, columns * 4);
            }
            cairo_surface_mark_dirty(surface);
            return;
        }
        case Drawn::Kind::Fill:
            cairo_surface_flush(surface);
            for (std::int32_t y = part.Top; y < part.Bottom; ++y) {
                std::fill_n(WordAt(surface, area, part.Left, y), columns, drawn.pixel);
            }
            cairo_surface_mark_dirty(surface);
            return;
        case Drawn::Kind::Ellipse:
            // An outline alone is the pixels the device sets on a whole image of this size, so the
            // part here is cut from them and equals the whole image's.
            if (drawn.brush.Style != TBrushStyle::bsSolid) {
                if (const std::vector<PixelRun>* runs =
                        device_.OutlinePixels(drawn.rect, std::max(drawn.pen.Width, 1), width_, height_)) {
                    const std::uint32_t pixel = Opaque | device_.PenPixel(drawn.pen.Color);
                    cairo_surface_flush(surface);
                    auto run = std::lower_bound(runs->begin(), runs->end(), part.Top,
                                                [](const PixelRun& r, std::int32_t y) { return r.y < y; });
                    for (; run != runs->end() && run->y < part.Bottom; ++run) {
                        const std::int32_t left = std::max(run->left, part.Left);
                        const std::int32_t right = std::min(run->right, part.Right);
                        if (left < right) std::fill_n(WordAt(surface, area, left, run->y), right - left, pixel);
                    }
                    cairo_surface_mark_dirty(surface);
                    return;
                }
            }
            device_.SetTarget(surface);
            device_.Ellipse(drawn.rect, drawn.pen, drawn.brush);
            device_.SetTarget(measuring_);
            MakeOpaque(surface, area, part);
            return;
        case Drawn::Kind::Text:
            device_.SetTarget(surface);
            if (drawn.clip) {
                device_.TextRect(*drawn.clip, drawn.x, drawn.y, drawn.text, drawn.font, drawn.brush);
            } else {
                device_.TextOut(drawn.x, drawn.y, drawn.text, drawn.font, drawn.brush);
            }
            device_.SetTarget(measuring_);
            MakeOpaque(surface, area, part);
            return;
    }
}

TRect FollowedDevice::BlockRect(std::size_t block) const {
    const auto column = static_cast<std::int32_t>(block % block_columns_);
    const auto row = static_cast<std::int32_t>(block / block_columns_);
    return TRect{column * BlockSize, row * BlockSize, std::min((column + 1) * BlockSize, width_),
                 std::min((row + 1) * BlockSize, height_)};
}

void FollowedDevice::FindBareBlocks() {
    std::vector<TRect> covering;
    for (const Drawn& drawn : drawn_) {
        if (drawn.Covers()) covering.push_back(drawn.bounds);
    }
    if (bare_known_ && covering == bare_found_for_) return;
    bare_.assign(blocks_.size(), true);
    std::vector<bool> partly(blocks_.size(), false);
    for (const TRect& rect : covering) {
        for (std::int32_t row = rect.Top / BlockSize; row <= (rect.Bottom - 1) / BlockSize; ++row) {
            for (std::int32_t column = rect.Left / BlockSize; column <= (rect.Right - 1) / BlockSize; ++column) {
                const std::size_t block = static_cast<std::size_t>(row) * block_columns_ + column;
                if (Intersection(rect, BlockRect(block)) == BlockRect(block)) {
                    bare_[block] = false;
                } else {
                    partly[block] = true;
                }
            }
        }
    }
    // A block that no one rect covers may still be covered by several together.
    static_assert(BlockSize <= 64);
    for (std::size_t block = 0; block < blocks_.size(); ++block) {
        if (!bare_[block] || !partly[block]) continue;
        const TRect area = BlockRect(block);
        std::vector<std::uint64_t> rows(static_cast<std::size_t>(area.Bottom - area.Top), 0);
        for (const TRect& rect : covering) {
            const TRect part = Intersection(rect, area);
            if (IsEmpty(part)) continue;
            const std::int32_t width = part.Right - part.Left;
            const std::uint64_t bits = (width == 64 ? ~0ull : ((1ull << width) - 1)) << (part.Left - area.Left);
            for (std::int32_t y = part.Top; y < part.Bottom; ++y) rows[y - area.Top] |= bits;
        }
        const std::int32_t width = area.Right - area.Left;
        const std::uint64_t full = width == 64 ? ~0ull : ((1ull << width) - 1);
        bare_[block] = !std::all_of(rows.begin(), rows.end(), [&](std::uint64_t bits) { return bits == full; });
    }
    bare_found_for_ = std::move(covering);
    bare_known_ = true;
}

void FollowedDevice::UpdateBareBlocks() {
    for (std::size_t block = 0; block < blocks_.size(); ++block) {
        cairo_surface_t*& pixels = blocks_[block];
        if (!bare_[block]) {
            // Covered by this frame's tiles and fills: the frame holds what it shows.
            if (pixels) cairo_surface_destroy(pixels);
            pixels = nullptr;
            continue;
        }
        const TRect area = BlockRect(block);
        if (!pixels) {
            // Bare for the first time: the last frame covered it, so it holds what that frame drew.
            pixels = cairo_image_surface_create(CAIRO_FORMAT_RGB24, area.Right - area.Left, area.Bottom - area.Top);
            PlaceSurface(pixels, area);
            Render(previous_, pixels, area);
        }
        Render(drawn_, pixels, area);
        cairo_surface_flush(pixels);
    }
}

void FollowedDevice::SendBox(const TRect& box) {
    const std::int32_t width = box.Right - box.Left;
    const std::int32_t height = box.Bottom - box.Top;
    if (height > box_rows_ || box_words_.size() != static_cast<std::size_t>(width_) * box_rows_) {
        box_rows_ = std::max(height, box_rows_);
        box_words_.assign(static_cast<std::size_t>(width_) * box_rows_, 0);
    }
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(box_words_.data()), CAIRO_FORMAT_RGB24, width, height, width_ * 4);
    PlaceSurface(surface, box);
    Render(drawn_, surface, box);
    // Where the frame left the image bare, the bare block has the last word.
    cairo_surface_flush(surface);
    for (std::int32_t row = box.Top / BlockSize; row <= (box.Bottom - 1) / BlockSize; ++row) {
        for (std::int32_t column = box.Left / BlockSize; column <= (box.Right - 1) / BlockSize; ++column) {
            const std::size_t block = static_cast<std::size_t>(row) * block_columns_ + column;
            if (!bare_[block]) continue;
            const TRect area = BlockRect(block);
            const TRect part = Intersection(area, box);
            for (std::int32_t y = part.Top; y < part.Bottom; ++y) {
                std::memcpy(WordAt(surface, box, part.Left, y), WordAt(blocks_[block], area, part.Left, y),
                            static_cast<std::size_t>(part.Right - part.Left) * 4);
            }
        }
    }
    cairo_surface_destroy(surface);
    copy_->PutBox(reinterpret_cast<const std::uint8_t*>(box_words_.data()), width_, box_rows_, box);
}

void FollowedDevice::CatchUp() {
    if (!copy_ || drawn_.empty()) return;
    FindBareBlocks();
    UpdateBareBlocks();
    // Tiles and fills in their order; then every other box with the image's last word there.
    for (const Drawn& drawn : drawn_) {
        if (drawn.kind == Drawn::Kind::Tile) {
            // A tile drawn from pixels the bitmap has since replaced goes as those pixels.
            if (drawn.tile == tile_) {
                copy_->PlaceTile(drawn.x, drawn.y);
            } else {
                const Tile& tile = *drawn.tile;
                copy_->PutBox(reinterpret_cast<const std::uint8_t*>(tile.words.data()), tile.width, tile.height,
                              TRect{drawn.x, drawn.y, drawn.x + tile.width, drawn.y + tile.height});
            }
        } else if (drawn.kind == Drawn::Kind::Fill) {
            // The fill's word has red and blue swapped: red is its lowest byte.
            copy_->Fill(drawn.bounds, static_cast<std::uint8_t>(drawn.pixel), static_cast<std::uint8_t>(drawn.pixel >> 8),
                        static_cast<std::uint8_t>(drawn.pixel >> 16));
        }
    }
    for (const Drawn& drawn : drawn_) {
        for (const TRect& box : drawn.boxes) SendBox(box);
    }
    previous_ = std::move(drawn_);
    drawn_.clear();
}

}  // namespace morl
