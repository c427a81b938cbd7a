#pragma once
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/Fl_Window.H>

#include <string>

#include "forms/memo.h"
#include "forms/platform.h"

namespace morl {

class X11Platform;

// The memo's text box: FLTK's editor at the memo's bounds in its form's window, with word
// wrap at the box's edge, a vertical scroll bar and the memo's font.
class X11Memo : public NativeMemo {
public:
    X11Memo(X11Platform& platform, Fl_Window& window, TMemo& memo);
    ~X11Memo() override;

    WindowHandle Handle() const override { return handle_; }
    // Line breaks are kept as single line feeds: FLTK shows a carriage return as a glyph.
    void SetText(const std::string& text) override;
    std::string Text() const override;
    void SetFocus() override;
    bool Focused() const override;

    Fl_Text_Editor& Editor() { return editor_; }

private:
    Fl_Window& window_;
    WindowHandle handle_;
    Fl_Text_Buffer buffer_;
    Fl_Text_Editor editor_;
};

}  // namespace morl
