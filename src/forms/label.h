#pragma once
#include <cstdint>
#include <string>

#include "forms/canvas.h"
#include "forms/events.h"
#include "forms/types.h"

namespace morl {

class TForm;

enum class TAlignment { taLeftJustify, taCenter };

// A one-line text label without a native window: its form paints it (clipped to its bounds)
// and routes the mouse to it.
class TLabel : public TObject {
public:
    explicit TLabel(TForm& owner) : owner_(owner) {}

    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    TFont Font;
    TColor Color = clBtnFace;
    bool Transparent = false;
    bool Visible = true;
    TAlignment Alignment = TAlignment::taLeftJustify;

    TNotifyEvent OnClick;
    TMouseMoveEvent OnMouseMove;

    const std::string& Caption() const { return caption_; }
    // Both repaint the label, and only when the value really changes.
    void SetCaption(const std::string& caption);
    void SetFontColor(TColor color);

    TRect BoundsRect() const { return TRect{Left, Top, Left + Width, Top + Height}; }
    void Invalidate();
    void Paint(TCanvas& canvas) const;

private:
    TForm& owner_;
    std::string caption_;
};

}  // namespace morl
