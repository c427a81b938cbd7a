#include "forms/application.h"

namespace morl {

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {
std::unique_ptr<TScreen> screen_object;
}

TApplication::TTitle& TApplication::TTitle::operator=(std::string title) {
    title_ = std::move(title);
    application_.platform_.SetApplicationTitle(title_);
    return *this;
}

TApplication::TApplication(Platform& platform) : platform_(platform) {
    platform_.SetApplicationTitle(Title);
    Application = this;
    screen_object = std::make_unique<TScreen>(platform);
    Screen = screen_object.get();
}

TApplication::~TApplication() {
    // Forms go first, newest first, while the platform still serves them.
    while (!forms_.empty()) forms_.pop_back();
    if (Application == this) {
        Application = nullptr;
        Screen = nullptr;
        screen_object.reset();
    }
}

void TApplication::Run() {
    if (main_form_ && !terminated_) main_form_->Show();
    TMsg msg;
    while (!terminated_ && platform_.WaitMessage(msg)) HandleMessage(msg);
    terminated_ = true;
}

void TApplication::ProcessMessages() {
    TMsg msg;
    while (!terminated_ && platform_.TakeWaitingMessage(msg)) HandleMessage(msg);
}

void TApplication::HandleMessage(TMsg& msg) {
    if (msg.message == wm::Quit) {
        terminated_ = true;
        return;
    }
    bool handled = false;
    if (OnMessage) {
        // Copy the filter: it may replace or remove itself while it runs.
        TMessageEvent filter = OnMessage;
        Guard([&] { filter(msg, handled); });
    }
    if (!handled) platform_.Dispatch(msg);
}

void TApplication::Terminate() {
    if (terminated_) return;
    terminated_ = true;
    platform_.PostQuit();
}

void TApplication::ShowException(const std::exception& error) {
    std::string text = error.what();
    if (!text.empty() && text.back() != '.') text += '.';
    platform_.ShowErrorBox(Title, text);
}

TPoint GetCursorPos() {
    Platform& platform = Application->GetPlatform();
    const TPoint at = platform.GetCursorPos();
    platform.CursorPosTold(at);
    return at;
}

std::int32_t ShowCursor(bool show) { return Application->GetPlatform().ShowCursor(show); }

}  // namespace morl
