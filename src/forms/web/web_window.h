#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "forms/cairo/followed_device.h"
#include "forms/desktop/queued_window.h"

namespace morl {

class WebPlatform;

// A form's window in the page. The form shown maximised (the saver's window) is the one the
// canvas shows, and the canvas is its image: what it draws is sent there (no image of the
// screen's size is kept here), at the next animation frame after it, not before.
class WebWindow : public QueuedWindow {
public:
    WebWindow(WebPlatform& platform, TForm& form);
    ~WebWindow() override;
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    // Shows what was drawn since the last frame on the canvas.
    void Flush() override;

    // NativeWindow.
    void Show(TWindowState state) override;
    void Hide() override;
    void SetCaption(const std::string&) override {}
    void SetBounds(std::int32_t left, std::int32_t top, std::int32_t client_width, std::int32_t client_height) override;
    void SetClientSize(std::int32_t client_width, std::int32_t client_height) override;
    TRect ClientRect() const override { return TRect{0, 0, width_, height_}; }
    void Invalidate() override;
    std::unique_ptr<NativeMemo> CreateMemo(TMemo& memo) override;
    CanvasDevice& Device() override { return device_; }

private:
    void Resize(std::int32_t width, std::int32_t height);
    bool OnCanvas() const { return visible_ && saver_; }

    WebPlatform& platform_;
    FollowedDevice device_;
    bool sized_ = false;
    bool visible_ = false;
    bool saver_ = false;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};

}  // namespace morl
