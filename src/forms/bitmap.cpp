#include "forms/bitmap.h"

namespace morl {

void TBitmap::Resize(std::int32_t width, std::int32_t height) {
    width_ = width > 0 ? width : 0;
    height_ = height > 0 ? height : 0;
    stride_ = (static_cast<std::size_t>(width_) * 3 + 3) & ~static_cast<std::size_t>(3);
    pixels_.assign(stride_ * static_cast<std::size_t>(height_), 0);
    ++generation_;
    content_version_ = NextStamp();
}

}  // namespace morl
