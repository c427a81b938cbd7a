#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "forms/canvas.h"
#include "forms/events.h"
#include "forms/label.h"
#include "forms/media_player.h"
#include "forms/memo.h"
#include "forms/platform.h"
#include "forms/timer.h"

namespace morl {

class TApplication;

// A top-level window. A derived class sets its form data (properties, components, event
// bindings) in its constructor; TApplication::CreateForm then creates the native window and
// runs OnCreate. Messages in the Windows numbering arrive through WndProc and become events.
class TForm : public TObject {
public:
    explicit TForm(TApplication& application);
    ~TForm() override;
    TForm(const TForm&) = delete;
    // The class's name, which names its native window class too.
    virtual std::string ClassName() const { return "TForm"; }
    TForm& operator=(const TForm&) = delete;

    // Form data, read when the native window is created.
    TBorderStyle BorderStyle = TBorderStyle::bsSizeable;
    TWindowState WindowState = TWindowState::wsNormal;
    TFormStyle FormStyle = TFormStyle::fsNormal;
    TColor Color = clBtnFace;
    TPixelScaling PixelScaling = TPixelScaling::psScreenPixels;

    TCanvas Canvas;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnClick;
    TNotifyEvent OnPaint;
    // The monitors changed (one came, went, or changed its size), where the backend follows them.
    TNotifyEvent OnMonitorsChange;
    TMouseMoveEvent OnMouseMove;
    TCloseEvent OnClose;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    std::int32_t Left() const { return left_; }
    std::int32_t Top() const { return top_; }
    std::int32_t ClientWidth() const;
    std::int32_t ClientHeight() const;
    void SetBounds(std::int32_t left, std::int32_t top, std::int32_t client_width, std::int32_t client_height);
    // Keeps the window's top-left corner.
    void SetClientSize(std::int32_t client_width, std::int32_t client_height);

    bool Visible() const { return visible_; }
    // Runs OnShow, then makes the window visible in its WindowState.
    void Show();
    // Makes the window invisible, then runs OnHide.
    void Hide();
    // Runs OnClose; the main window then ends the application, any other window hides.
    void Close();
    void Invalidate();
    void InvalidateRect(const TRect& rect);

    TTimer& AddTimer();
    TLabel& AddLabel();
    TMemo& AddMemo();
    TMediaPlayer& AddMediaPlayer();
    // The control that takes the keyboard focus whenever the window is activated.
    TMemo* ActiveControl = nullptr;
    const std::vector<std::unique_ptr<TLabel>>& Labels() const { return labels_; }
    // The topmost visible label under a client point: the last created one wins.
    TLabel* LabelAt(TPoint point) const;

    // For the application and the backends.
    void CreateHandle();
    bool HandleAllocated() const { return native_ != nullptr; }
    WindowHandle Handle() const;
    NativeWindow* Native() const { return native_.get(); }
    TApplication& Application() const { return application_; }
    // Handles one message; false when the backend should apply its default handling.
    bool WndProc(const TMsg& msg);
    // Erases the background, runs OnPaint, then paints the labels in creation order, all on
    // the given device (the window's own, or a backend's back buffer).
    void PaintWindow(CanvasDevice& device);
    // The window became the active one: the active control gets the focus.
    void Activated();
    const std::vector<std::unique_ptr<TMemo>>& Memos() const { return memos_; }
    // The memo whose bounds hold a client point, if any: memos lie above the labels.
    TMemo* MemoAt(TPoint point) const;
    void SetNativeTimer(std::uint32_t id, std::uint32_t interval_ms);
    void KillNativeTimer(std::uint32_t id);

private:
    void MouseMove(const TMsg& msg);
    void ButtonDown(const TMsg& msg);
    void ButtonUp(const TMsg& msg);
    void TimerTick(const TMsg& msg);

    TApplication& application_;
    std::unique_ptr<NativeWindow> native_;
    std::string caption_;
    std::int32_t left_ = 0;
    std::int32_t top_ = 0;
    std::int32_t client_width_ = 0;
    std::int32_t client_height_ = 0;
    bool visible_ = false;
    std::vector<std::unique_ptr<TTimer>> timers_;
    std::vector<std::unique_ptr<TLabel>> labels_;
    std::vector<std::unique_ptr<TMemo>> memos_;
    std::vector<std::unique_ptr<TMediaPlayer>> players_;
    // The control the left button went down on (nullptr: none; the form itself: this).
    TObject* pressed_ = nullptr;
};

// Client coordinates of a mouse message, as signed 16-bit numbers.
TPoint MousePoint(const TMsg& msg);

}  // namespace morl
