#pragma once
#include <string>

#include "forms/platform.h"

namespace morl {

// The text box of a form on a desktop that shows no dialog (Wayland, the browser): it keeps
// its text and nothing else.
class TextOnlyMemo : public NativeMemo {
public:
    explicit TextOnlyMemo(WindowHandle handle) : handle_(handle) {}
    WindowHandle Handle() const override { return handle_; }
    void SetText(const std::string& text) override { text_ = text; }
    std::string Text() const override { return text_; }
    void SetFocus() override {}
    bool Focused() const override { return false; }

private:
    WindowHandle handle_;
    std::string text_;
};

}  // namespace morl
