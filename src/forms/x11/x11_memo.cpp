/*
 * Puts a memo's text box into its form's FLTK window as a text editor with its own buffer. The
 * constructor carries the memo's bounds, font, colour and wrapping over to the editor, and the
 * destructor takes the editor out of the window again. Text goes in with CR LF pairs reduced to
 * line feeds and comes out as the buffer holds it.
 */
#include "forms/x11/x11_memo.h"

#include <FL/Fl.H>

#include <cstdlib>

#include "forms/cairo/cairo_device.h"
#include "forms/x11/x11_platform.h"

namespace morl {

namespace {

WindowHandle next_memo_handle = 0x50000000u;

// FLTK names its faces by family, after a style letter: ' ' plain, 'B' bold, 'I' italic,
// 'P' bold italic. Each name gets a font slot of its own.
Fl_Font FontFor(const TFont& font) {
    static Fl_Font next_slot = FL_FREE_FONT;
    const char style = font.Style.Bold ? (font.Style.Italic ? 'P' : 'B') : (font.Style.Italic ? 'I' : ' ');
    const std::string name = std::string(1, style) + font.Name;
    // A name registered earlier keeps its slot, so memos with the same font and style share one.
    for (Fl_Font slot = FL_FREE_FONT; slot < next_slot; ++slot) {
        if (name == Fl::get_font(slot)) return slot;
    }
    Fl::set_font(next_slot, strdup(name.c_str()));  // FLTK keeps the pointer
    return next_slot++;
}

}  // namespace

X11Memo::X11Memo(X11Platform& platform, Fl_Window& window, TMemo& memo)
    : window_(window),
      handle_(next_memo_handle++),
      editor_(memo.Left, memo.Top, memo.Width, memo.Height) {
    editor_.buffer(&buffer_);
    editor_.textfont(FontFor(memo.Font));
    editor_.textsize(FontPixelHeight(memo.Font, platform.PixelsPerInch()));
    const TColor color = platform.ColorToRGB(memo.Font.Color);
    editor_.textcolor(fl_rgb_color(RedOf(color), GreenOf(color), BlueOf(color)));
    if (memo.WordWrap) editor_.wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
    editor_.scrollbar_align(memo.VerticalScrollBar ? FL_ALIGN_RIGHT : 0);
    window_.add(editor_);
}

X11Memo::~X11Memo() {
    // The editor is a member, so the window must let go of it first: an FLTK group deletes the
    // children it still has.
    window_.remove(editor_);
    editor_.buffer(nullptr);
}

void X11Memo::SetText(const std::string& text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        // Drops a carriage return just before a line feed, so "a\r\nb" becomes "a\nb"; a lone one
        // stays.
        if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') continue;
        plain += text[k];
    }
    buffer_.text(plain.c_str());
}

std::string X11Memo::Text() const {
    // The buffer returns an allocated copy that the caller must free.
    char* text = buffer_.text();
    std::string result(text);
    std::free(text);
    return result;
}

void X11Memo::SetFocus() { editor_.take_focus(); }

bool X11Memo::Focused() const { return Fl::focus() == &editor_; }

}  // namespace morl
