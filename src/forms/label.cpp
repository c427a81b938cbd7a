/*
 * Paints a caption on the canvas it is given, and asks the owning form to repaint its rectangle
 * when the caption or font color changes.
 */
#include "forms/label.h"

#include "forms/form.h"

namespace morl {

void TLabel::SetCaption(const std::string& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    Invalidate();
}

void TLabel::SetFontColor(TColor color) {
    if (color == Font.Color) return;
    Font.Color = color;
    Invalidate();
}

void TLabel::Invalidate() { owner_.InvalidateRect(BoundsRect()); }

void TLabel::Paint(TCanvas& canvas) const {
    if (!Visible) return;
    const TRect bounds = BoundsRect();
    if (!Transparent) {
        canvas.Brush.Style = TBrushStyle::bsSolid;
        canvas.Brush.Color = Color;
        canvas.FillRect(bounds);
    }
    canvas.Brush.Style = TBrushStyle::bsClear;
    // Set before TextExtent, which measures with the canvas's font.
    canvas.Font = Font;
    std::int32_t x = Left;
    // With Width 100 and text 60 wide, x moves right by 20.
    if (Alignment == TAlignment::taCenter) x += (Width - canvas.TextExtent(caption_).x) / 2;
    canvas.TextRect(bounds, x, Top, caption_);
}

}  // namespace morl
