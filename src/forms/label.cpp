#include "forms/label.h"

#include "forms/form.h"

namespace morl {

void TLabel::Invalidate() { owner_.Invalidate(); }

void TLabel::Paint(TCanvas& canvas) const {
    if (!Visible) return;
    if (!Transparent) {
        canvas.Brush.Style = TBrushStyle::bsSolid;
        canvas.Brush.Color = Color;
        canvas.FillRect(BoundsRect());
    }
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Font = Font;
    canvas.TextOut(Left, Top, Caption);
}

}  // namespace morl
