#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

#include "forms/cairo/cairo_device.h"
#include "forms/canvas.h"

namespace morl {

// The boxes a cairo device's texts may change (CairoDevice::TextBox), for the backends that
// tell someone else only what changed: a compositor's damage, the page's copy of the image.
// A text's place moves its box by whole pixels, so each text in each font is measured once:
// measuring it anew for each glyph of each frame cost as much as drawing it.
class TextBoxes {
public:
    TRect Of(CairoDevice& device, std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
             const TBrush& brush);

private:
    std::unordered_map<std::string, TRect> at_origin_;  // at (0, 0), by text, font and brush
};

}  // namespace morl
