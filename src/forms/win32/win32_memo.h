#pragma once
#include "forms/memo.h"
#include "forms/platform.h"
#include "system/windows_api.h"

namespace morl {

// The memo as the system's multi-line EDIT control, a child of its form's window. Mouse moves
// over it reach the memo's OnMouseMove.
class Win32Memo : public NativeMemo {
public:
    Win32Memo(HWND parent, TMemo& memo);
    ~Win32Memo() override;

    WindowHandle Handle() const override { return reinterpret_cast<WindowHandle>(hwnd_); }
    void SetText(const std::string& text) override;
    std::string Text() const override;
    void SetFocus() override { ::SetFocus(hwnd_); }
    bool Focused() const override { return GetFocus() == hwnd_; }

private:
    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

    TMemo& memo_;
    HWND hwnd_ = nullptr;
    HFONT font_ = nullptr;
    WNDPROC edit_proc_ = nullptr;
};

}  // namespace morl
