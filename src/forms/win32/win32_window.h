#pragma once
#include "forms/platform.h"
#include "forms/win32/gdi_device.h"
#include "system/windows_api.h"

namespace morl {

class Win32Platform;

// A form's top-level window. Its class keeps one device context for the window's life
// (CS_OWNDC), so painting and drawing between paints use the same device.
class Win32Window : public NativeWindow {
public:
    Win32Window(Win32Platform& platform, TForm& form);
    ~Win32Window() override;

    HWND Hwnd() const { return hwnd_; }

    WindowHandle Handle() const override { return reinterpret_cast<WindowHandle>(hwnd_); }
    void Show(TWindowState state) override;
    void Hide() override;
    void SetCaption(const std::string& caption) override;
    void SetBounds(std::int32_t left, std::int32_t top, std::int32_t client_width, std::int32_t client_height) override;
    void SetClientSize(std::int32_t client_width, std::int32_t client_height) override;
    TRect ClientRect() const override;
    void Invalidate() override { ::InvalidateRect(hwnd_, nullptr, FALSE); }
    void InvalidateRect(const TRect& rect) override;
    std::unique_ptr<NativeMemo> CreateMemo(TMemo& memo) override;
    CanvasDevice& Device() override { return device_; }
    void SetTimer(std::uint32_t id, std::uint32_t interval_ms) override { ::SetTimer(hwnd_, id, interval_ms, nullptr); }
    void KillTimer(std::uint32_t id) override { ::KillTimer(hwnd_, id); }

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

private:
    LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
    // Corrects the outer size once, so that the client area has the size asked.
    void FitClientArea(std::int32_t client_width, std::int32_t client_height);
    void Paint();

    Win32Platform& platform_;
    TForm& form_;
    HWND hwnd_ = nullptr;
    DWORD style_ = 0;
    DWORD ex_style_ = 0;
    GdiDevice device_;

    // The back buffer painting draws into before one copy to the screen, so a repaint of the
    // dialog's labels does not flicker.
    HDC buffer_dc_ = nullptr;
    HBITMAP buffer_bitmap_ = nullptr;
    HGDIOBJ buffer_previous_ = nullptr;
    SIZE buffer_size_{};
    GdiDevice buffer_device_;
};

}  // namespace morl
