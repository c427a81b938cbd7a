#pragma once
#include <string>

#include "forms/memo.h"
#include "forms/cairo/cairo_device.h"
#include "forms/platform.h"

namespace morl {

class OffscreenPlatform;

// The memo's text box on the offscreen platform: it holds the text and the focus, takes the
// characters typed into it, and paints as a plain white box with the text's first lines.
class OffscreenMemo : public NativeMemo {
public:
    OffscreenMemo(OffscreenPlatform& platform, TMemo& memo);
    ~OffscreenMemo() override;

    WindowHandle Handle() const override { return handle_; }
    void SetText(const std::string& text) override { text_ = text; }
    std::string Text() const override { return text_; }
    void SetFocus() override;
    bool Focused() const override;

    // A character (WM_CHAR) typed into the box: backspace removes, return breaks the line.
    void Type(std::uint32_t character);
    void Paint(CanvasDevice& device) const;
    TMemo& Memo() const { return memo_; }

private:
    OffscreenPlatform& platform_;
    TMemo& memo_;
    WindowHandle handle_;
    std::string text_;
};

}  // namespace morl
