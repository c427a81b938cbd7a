/*
 * Ties a native window to the form's properties, events and child components. Properties and
 * components can be set up before the window exists: setters store their values, and CreateHandle
 * applies them and starts the timers and memos. After that, messages enter through WndProc, which
 * sends painting, timer ticks and mouse input to the handlers of the form, its labels and its
 * memos. Labels have no window, so the form paints them and finds the one under the mouse itself.
 */
#include "forms/form.h"

#include "forms/application.h"

namespace morl {

// The low word holds x and the high word y. The signed casts keep points left of or above the
// client area negative: 0x0010FFFB gives x = -5, y = 16.
TPoint MousePoint(const TMsg& msg) {
    const auto bits = static_cast<std::uint32_t>(msg.lParam);
    return TPoint{static_cast<std::int16_t>(bits & 0xFFFFu), static_cast<std::int16_t>((bits >> 16) & 0xFFFFu)};
}

TForm::TForm(TApplication& application) : application_(application) {}

TForm::~TForm() {
    // Timers die with the window; stop them first so no tick refers to a dead form.
    for (auto& timer : timers_) KillNativeTimer(timer->Id());
}

void TForm::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (native_) native_->SetCaption(caption_);
}

// Before the window exists this is the requested width; afterwards it is what the window really
// has, which may differ after a resize.
std::int32_t TForm::ClientWidth() const {
    return native_ ? native_->ClientRect().Right - native_->ClientRect().Left : client_width_;
}

std::int32_t TForm::ClientHeight() const {
    return native_ ? native_->ClientRect().Bottom - native_->ClientRect().Top : client_height_;
}

void TForm::SetBounds(std::int32_t left, std::int32_t top, std::int32_t client_width, std::int32_t client_height) {
    left_ = left;
    top_ = top;
    client_width_ = client_width;
    client_height_ = client_height;
    if (native_) native_->SetBounds(left_, top_, client_width_, client_height_);
}

void TForm::SetClientSize(std::int32_t client_width, std::int32_t client_height) {
    client_width_ = client_width;
    client_height_ = client_height;
    if (native_) native_->SetClientSize(client_width, client_height);
}

// Later calls return at once, so Show can call this every time. The window must be stored in
// native_ before the timers are updated, because SetNativeTimer does nothing without one.
void TForm::CreateHandle() {
    if (native_) return;
    native_ = application_.GetPlatform().CreateNativeWindow(*this);
    native_->SetCaption(caption_);
    native_->SetBounds(left_, top_, client_width_, client_height_);
    Canvas.SetDevice(&native_->Device());
    for (auto& timer : timers_) timer->UpdateTimer();
    for (auto& memo : memos_) memo->CreateHandle();
}

WindowHandle TForm::Handle() const { return native_ ? native_->Handle() : 0; }

void TForm::Show() {
    CreateHandle();
    if (!visible_) {
        // Set before OnShow runs, so a handler that calls Show again doesn't start OnShow a second
        // time.
        visible_ = true;
        // An error in OnShow is reported, and the window is shown all the same.
        application_.Guard([&] {
            if (OnShow) OnShow(this);
        });
    }
    // WindowState is read after OnShow, so the handler can still change it. This runs for a form
    // already visible too, without another OnShow.
    native_->Show(WindowState);
}

void TForm::Hide() {
    if (!visible_) return;
    // Cleared before OnHide, so a Hide from inside the handler returns at once.
    visible_ = false;
    if (native_) native_->Hide();
    application_.Guard([&] {
        if (OnHide) OnHide(this);
    });
}

void TForm::Close() {
    const bool main_window = application_.MainForm() == this;
    // The default action passed to OnClose. Afterwards only caNone makes a difference: with any
    // other action the main window ends the application and another form hides.
    TCloseAction action = main_window ? TCloseAction::caFree : TCloseAction::caHide;
    if (OnClose) OnClose(this, action);
    if (action == TCloseAction::caNone) return;
    if (main_window) application_.Terminate();
    else Hide();
}

void TForm::Invalidate() {
    if (native_) native_->Invalidate();
}

void TForm::InvalidateRect(const TRect& rect) {
    if (native_) native_->InvalidateRect(rect);
}

TTimer& TForm::AddTimer() {
    // Ids count up from 1, and timers are only ever added, so each stays unique within the form.
    // Holding the timers by pointer keeps the returned reference valid when the vector grows.
    timers_.push_back(std::make_unique<TTimer>(*this, static_cast<std::uint32_t>(timers_.size() + 1)));
    return *timers_.back();
}

TLabel& TForm::AddLabel() {
    labels_.push_back(std::make_unique<TLabel>(*this));
    return *labels_.back();
}

TMemo& TForm::AddMemo() {
    memos_.push_back(std::make_unique<TMemo>(*this));
    // Covers a memo added once the window exists; for one added earlier, the form's CreateHandle
    // makes this call again.
    memos_.back()->CreateHandle();
    return *memos_.back();
}

TMediaPlayer& TForm::AddMediaPlayer() {
    players_.push_back(std::make_unique<TMediaPlayer>(*this));
    return *players_.back();
}

// Where memos overlap, the first created wins, the reverse of LabelAt.
TMemo* TForm::MemoAt(TPoint point) const {
    for (const auto& memo : memos_) {
        if (TRect{memo->Left, memo->Top, memo->Left + memo->Width, memo->Top + memo->Height}.Contains(point)) {
            return memo.get();
        }
    }
    return nullptr;
}

void TForm::Activated() {
    if (ActiveControl && ActiveControl->Native()) ActiveControl->Native()->SetFocus();
}

TLabel* TForm::LabelAt(TPoint point) const {
    // Labels paint in creation order, so searching backwards meets the topmost first. Hidden
    // labels are passed over and let a label beneath take the mouse.
    for (auto it = labels_.rbegin(); it != labels_.rend(); ++it) {
        if ((*it)->Visible && (*it)->BoundsRect().Contains(point)) return it->get();
    }
    return nullptr;
}

void TForm::SetNativeTimer(std::uint32_t id, std::uint32_t interval_ms) {
    if (native_) native_->SetTimer(id, interval_ms);
}

void TForm::KillNativeTimer(std::uint32_t id) {
    if (native_) native_->KillTimer(id);
}

bool TForm::WndProc(const TMsg& msg) {
    // Only an unknown message clears this. A known one counts as handled even when no event is
    // bound or its handler fails.
    bool handled = true;
    application_.Guard([&] {
        switch (msg.message) {
            case wm::Paint:
                if (native_) PaintWindow(native_->Device());
                break;
            case wm::Timer: TimerTick(msg); break;
            case wm::MouseMove: MouseMove(msg); break;
            case wm::LButtonDown: ButtonDown(msg); break;
            case wm::LButtonUp: ButtonUp(msg); break;
            case wm::Close: Close(); break;
            case wm::MonitorsChanged:
                if (OnMonitorsChange) OnMonitorsChange(this);
                break;
            default: handled = false; break;
        }
    });
    return handled;
}

void TForm::PaintWindow(CanvasDevice& device) {
    if (!native_) return;
    device.FillRect(native_->ClientRect(), application_.GetPlatform().ColorToRGB(Color));
    // OnPaint draws on the form's canvas, pointed at the painting device meanwhile.
    CanvasDevice* window_device = Canvas.Device();
    Canvas.SetDevice(&device);
    if (OnPaint) application_.Guard([&] { OnPaint(this); });
    Canvas.SetDevice(window_device);
    // Labels paint with their own settings; the form's canvas keeps what the handlers set.
    TCanvas label_canvas;
    label_canvas.SetDevice(&device);
    for (const auto& label : labels_) label->Paint(label_canvas);
}

// A tick already queued when its timer was disabled is dropped by the Enabled check.
void TForm::TimerTick(const TMsg& msg) {
    for (auto& timer : timers_) {
        if (timer->Id() == msg.wParam && timer->Enabled() && timer->OnTimer) {
            timer->OnTimer(timer.get());
            // Leaves the loop without touching timers_ again, since the handler may have added a
            // timer and moved the vector's storage.
            return;
        }
    }
}

// The memo under the mouse comes first, then the topmost label, then the form. A memo or label
// without a handler still keeps the move from the form. Points are made relative to the control: x
// = 50 over a label with Left 40 arrives as 10.
void TForm::MouseMove(const TMsg& msg) {
    const TPoint point = MousePoint(msg);
    TShiftState shift;
    // Tells of a press that this form received itself, not of the button's state elsewhere.
    shift.Left = pressed_ != nullptr;
    if (TMemo* memo = MemoAt(point)) {
        if (memo->OnMouseMove) memo->OnMouseMove(memo, shift, point.x - memo->Left, point.y - memo->Top);
        return;
    }
    if (TLabel* label = LabelAt(point)) {
        if (label->OnMouseMove) label->OnMouseMove(label, shift, point.x - label->Left, point.y - label->Top);
        return;
    }
    if (OnMouseMove) OnMouseMove(this, shift, point.x, point.y);
}

void TForm::ButtonDown(const TMsg& msg) {
    TLabel* label = LabelAt(MousePoint(msg));
    pressed_ = label ? static_cast<TObject*>(label) : static_cast<TObject*>(this);
}

// A click needs press and release on the same target. Pressing one label and releasing on another
// does nothing, and the form's own click needs both away from labels, with the release inside the
// client area.
void TForm::ButtonUp(const TMsg& msg) {
    TObject* pressed = pressed_;
    // Cleared before any handler runs, so a handler that pumps messages doesn't see the button as
    // still down.
    pressed_ = nullptr;
    const TPoint point = MousePoint(msg);
    TLabel* label = LabelAt(point);
    if (label && label == pressed) {
        if (label->OnClick) label->OnClick(label);
    } else if (!label && pressed == this && native_ && native_->ClientRect().Contains(point)) {
        if (OnClick) OnClick(this);
    }
}

}  // namespace morl
