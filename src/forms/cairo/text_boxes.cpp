#include "forms/cairo/text_boxes.h"

namespace morl {

TRect TextBoxes::Of(CairoDevice& device, std::int32_t x, std::int32_t y, const std::string& text, const TFont& font,
                    const TBrush& brush) {
    std::string key = text;
    key += '\0';
    key += font.Name;
    key += '\0';
    for (const std::int32_t number : {font.Size, font.PixelHeight, static_cast<std::int32_t>(font.Style.Bold),
                                      static_cast<std::int32_t>(font.Style.Italic),
                                      static_cast<std::int32_t>(brush.Style == TBrushStyle::bsSolid)}) {
        key += std::to_string(number);
        key += ',';
    }
    auto known = at_origin_.find(key);
    if (known == at_origin_.end()) {
        // The saver's glyphs take a few hundred keys; a caller with ever new ones starts afresh.
        if (at_origin_.size() >= 4096) at_origin_.clear();
        known = at_origin_.emplace(std::move(key), device.TextBox(0, 0, text, font, brush)).first;
    }
    const TRect& box = known->second;
    return TRect{box.Left + x, box.Top + y, box.Right + x, box.Bottom + y};
}

}  // namespace morl
