#include "forms/web/web_window.h"

#include <algorithm>

#include "forms/desktop/text_only_memo.h"
#include "forms/form.h"
#include "forms/window_role.h"
#include "forms/web/web_canvas.h"
#include "forms/web/web_platform.h"

namespace morl {

WebWindow::WebWindow(WebPlatform& platform, TForm& form)
    : QueuedWindow(platform, form),
      platform_(platform),
      device_([&platform](TColor color) { return platform.ColorToRGB(color); }, platform.PixelsPerInch()) {}

WebWindow::~WebWindow() {
    platform_.ForgetCanvasWindow(*this);
    device_.SetCopy(nullptr);
}

void WebWindow::Show(TWindowState) {
    visible_ = true;
    saver_ = WindowRole(Form()) == TWindowRole::Saver;
    // The saver's window is the canvas, at the screen's size.
    if (saver_) {
        Resize(platform_.ScreenWidth(), platform_.ScreenHeight());
        platform_.SetCanvasWindow(*this);
        device_.SetCopy(&PageCanvas());
    }
    Invalidate();
}

void WebWindow::Hide() {
    visible_ = false;
    platform_.ForgetCanvasWindow(*this);
    device_.SetCopy(nullptr);
}

void WebWindow::SetBounds(std::int32_t, std::int32_t, std::int32_t client_width, std::int32_t client_height) {
    SetClientSize(client_width, client_height);
}

void WebWindow::SetClientSize(std::int32_t client_width, std::int32_t client_height) {
    if (!OnCanvas()) Resize(client_width, client_height);
}

void WebWindow::Resize(std::int32_t width, std::int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (sized_ && width == width_ && height == height_) return;
    sized_ = true;
    width_ = width;
    height_ = height;
    device_.SetSize(width, height);
    Invalidate();
}

void WebWindow::Invalidate() {
    if (visible_) platform_.PostPaint(Handle());
}

std::unique_ptr<NativeMemo> WebWindow::CreateMemo(TMemo&) { return std::make_unique<TextOnlyMemo>(platform_.NewHandle()); }

void WebWindow::Flush() {
    if (!OnCanvas() || !device_.Behind()) return;
    device_.CatchUp();
    CanvasFrameShown();
}

}  // namespace morl
