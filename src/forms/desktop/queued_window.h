#pragma once
#include <cstdint>

#include "forms/platform.h"

namespace morl {

class QueuedPlatform;

// What every window of a platform with its own queue shares: it is registered under its
// handle for as long as it lives, its timers are the platform's, and what happens to it
// reaches its form as a message in the platform's queue.
class QueuedWindow : public NativeWindow {
public:
    // A window the platform draws and flushes (own), or a form's place in a window that
    // belongs to another program, which the platform leaves alone.
    enum class Kind { Own, Foreign };

    QueuedWindow(QueuedPlatform& platform, TForm& form, Kind kind = Kind::Own);
    ~QueuedWindow() override;
    QueuedWindow(const QueuedWindow&) = delete;
    QueuedWindow& operator=(const QueuedWindow&) = delete;

    TForm& Form() const { return form_; }
    // Posts a message to the form; a point of {0, 0} stands for the platform's own.
    void Post(std::uint32_t message, std::uintptr_t wparam = 0, std::intptr_t lparam = 0, TPoint point = {});
    // Sends what was drawn on to the display; the platform calls it before it waits.
    virtual void Flush() {}

    // NativeWindow.
    WindowHandle Handle() const override { return handle_; }
    void SetTimer(std::uint32_t id, std::uint32_t interval_ms) override;
    void KillTimer(std::uint32_t id) override;
    // A window that cannot repaint a part alone repaints the whole.
    void InvalidateRect(const TRect&) override { Invalidate(); }

private:
    QueuedPlatform& platform_;
    TForm& form_;
    WindowHandle handle_;
};

}  // namespace morl
