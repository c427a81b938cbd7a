#pragma once
#include <cstdint>
#include <string>

#include "forms/canvas.h"
#include "forms/events.h"
#include "forms/types.h"

namespace morl {

class TForm;

// A text label without a native window: its form paints it and routes the mouse to it.
class TLabel : public TObject {
public:
    explicit TLabel(TForm& owner) : owner_(owner) {}

    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::string Caption;
    TFont Font;
    TColor Color = clBtnFace;
    bool Transparent = false;
    bool Visible = true;

    TNotifyEvent OnClick;
    TMouseMoveEvent OnMouseMove;

    TRect BoundsRect() const { return TRect{Left, Top, Left + Width, Top + Height}; }
    // Asks the form to repaint; call after changing what the label shows.
    void Invalidate();
    void Paint(TCanvas& canvas) const;

private:
    TForm& owner_;
};

}  // namespace morl
