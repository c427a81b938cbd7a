#include "forms/win32/win32_memo.h"

#include <cstdlib>

namespace morl {

namespace {

// The EDIT control breaks lines at CR LF only.
std::string WithCrLf(const std::string& text) {
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\n' && (k == 0 || text[k - 1] != '\r')) result += '\r';
        result += text[k];
    }
    return result;
}

}  // namespace

Win32Memo::Win32Memo(HWND parent, TMemo& memo) : memo_(memo) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
    if (memo.VerticalScrollBar) style |= WS_VSCROLL;
    if (!memo.WordWrap) style |= ES_AUTOHSCROLL | WS_HSCROLL;
    if (memo.ReadOnly) style |= ES_READONLY;
    hwnd_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", style, memo.Left, memo.Top, memo.Width, memo.Height,
                            parent, nullptr, reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)),
                            nullptr);
    const int height = memo.Font.PixelHeight != 0 ? -std::abs(memo.Font.PixelHeight) : -MulDiv(memo.Font.Size, 96, 72);
    font_ = CreateFontW(height, 0, 0, 0, memo.Font.Style.Bold ? FW_BOLD : FW_NORMAL, memo.Font.Style.Italic, FALSE,
                        FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        FIXED_PITCH | FF_MODERN, Widen(memo.Font.Name).c_str());
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    edit_proc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32Memo::SubclassProc)));
}

Win32Memo::~Win32Memo() {
    if (hwnd_) {
        SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(edit_proc_));
        DestroyWindow(hwnd_);
    }
    if (font_) DeleteObject(font_);
}

void Win32Memo::SetText(const std::string& text) { SetWindowTextW(hwnd_, Widen(WithCrLf(text)).c_str()); }

std::string Win32Memo::Text() const {
    const int length = GetWindowTextLengthW(hwnd_);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(hwnd_, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return Narrow(text);
}

LRESULT CALLBACK Win32Memo::SubclassProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<Win32Memo*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_MOUSEMOVE && self->memo_.OnMouseMove) {
        TShiftState shift;
        shift.Left = (wparam & MK_LBUTTON) != 0;
        shift.Shift = (wparam & MK_SHIFT) != 0;
        shift.Ctrl = (wparam & MK_CONTROL) != 0;
        self->memo_.OnMouseMove(&self->memo_, shift, static_cast<short>(LOWORD(lparam)),
                                static_cast<short>(HIWORD(lparam)));
    }
    return CallWindowProcW(self->edit_proc_, hwnd, message, wparam, lparam);
}

}  // namespace morl
