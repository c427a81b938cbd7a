#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace morl {

enum class TPixelFormat { pfDevice, pf24bit };

// A device-independent 24-bit image: three bytes per pixel in the order blue, green, red, rows
// top-down, each row padded to a multiple of 4 bytes as Windows bitmaps are, so a backend can
// hand the memory to the system as it stands.
class TBitmap {
public:
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    TPixelFormat PixelFormat() const { return pixel_format_; }

    void SetWidth(std::int32_t width) { Resize(width, height_); }
    void SetHeight(std::int32_t height) { Resize(width_, height); }
    void SetSize(std::int32_t width, std::int32_t height) { Resize(width, height); }
    // Pixels are always stored at 24 bits; the format is kept so the owner reads back what it set.
    void SetPixelFormat(TPixelFormat format) { pixel_format_ = format; }

    // Address of the first byte of a row; the row's pixels follow at 3 bytes each. Asking for
    // a writable row counts as a change of content (see ContentVersion).
    std::uint8_t* ScanLine(std::int32_t row) {
        content_version_ = NextStamp();
        return pixels_.data() + static_cast<std::size_t>(row) * stride_;
    }
    const std::uint8_t* ScanLine(std::int32_t row) const {
        return pixels_.data() + static_cast<std::size_t>(row) * stride_;
    }
    std::size_t Stride() const { return stride_; }
    std::size_t SizeInBytes() const { return pixels_.size(); }

    // Bumped by every change of size; backends that keep a converted copy compare it.
    std::uint64_t Generation() const { return generation_; }
    // Moves whenever a writable row is handed out or the size changes: a backend that keeps a
    // copy of the pixels refreshes it when this has moved. The values come from one sequence
    // for all bitmaps, so a bitmap that takes the place of a freed one never repeats its value.
    std::uint64_t ContentVersion() const { return content_version_; }

private:
    static std::uint64_t NextStamp() {
        static std::uint64_t last_stamp = 0;
        return ++last_stamp;
    }
    void Resize(std::int32_t width, std::int32_t height);

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::size_t stride_ = 0;
    TPixelFormat pixel_format_ = TPixelFormat::pfDevice;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t generation_ = 0;
    std::uint64_t content_version_ = 0;
};

}  // namespace morl
