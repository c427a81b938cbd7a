#include "morl/win32/preview_mode.h"

#include <cstdint>
#include <memory>

#include "forms/application.h"
#include "forms/win32/gdi_device.h"
#include "system/windows_api.h"
#include "morl/preview_loop.h"
#include "rtl/str_to_int.h"

namespace morl {

namespace {

// The screen-saver settings' preview box as the preview's host.
class Win32PreviewHost : public PreviewHost {
public:
    explicit Win32PreviewHost(HWND window) : window_(window) {}

    // A handle that names no window (now or later) can never become visible: the wait ends.
    bool WaitUntilVisible() override {
        while (!IsWindowVisible(window_)) {
            if (!IsWindow(window_)) return false;
            Application->ProcessMessages();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        // The device context stays with the process.
        if (!device_) device_ = std::make_unique<GdiDevice>(GetDC(window_));
        return true;
    }
    bool Visible() const override { return IsWindowVisible(window_) != FALSE; }
    std::int32_t OuterWidth() const override { return OuterRect().right - OuterRect().left; }
    std::int32_t OuterHeight() const override { return OuterRect().bottom - OuterRect().top; }
    CanvasDevice& Device() override { return *device_; }
    void Pause(std::uint32_t milliseconds) override { Sleep(milliseconds); }

private:
    RECT OuterRect() const {
        RECT outer{};
        GetWindowRect(window_, &outer);
        return outer;
    }

    HWND window_;
    std::unique_ptr<GdiDevice> device_;
};

}  // namespace

int RunPreviewMode(const std::string& argument2, SaverSemaphore& semaphore) {
    const std::int32_t handle_value = StrToInt(argument2);
    const HWND PreviewWnd = reinterpret_cast<HWND>(static_cast<std::intptr_t>(handle_value));
    Win32PreviewHost host(PreviewWnd);
    const int code = RunPreviewLoop(host);
    semaphore.Close();
    return code;
}

}  // namespace morl
