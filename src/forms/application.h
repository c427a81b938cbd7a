#pragma once
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "forms/events.h"
#include "forms/form.h"
#include "forms/messages.h"
#include "forms/platform.h"

namespace morl {

// The application object: its title, its forms (the first created is the main window), the
// message loop with its OnMessage filter, and the standard error box.
class TApplication {
public:
    explicit TApplication(Platform& platform);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    void Initialize() {}

    // The program's title: the text of the application's own window, which the system shows
    // for the running program (taskbar, task switcher, task list), and the caption of the
    // error boxes. Assigning it renames that window at once.
    class TTitle {
    public:
        explicit TTitle(TApplication& application) : application_(application) {}
        TTitle(const TTitle&) = delete;
        TTitle& operator=(const TTitle&) = delete;
        TTitle& operator=(std::string title);
        operator const std::string&() const { return title_; }
        const std::string& Text() const { return title_; }
        friend bool operator==(const TTitle& title, const std::string& text) { return title.title_ == text; }

    private:
        TApplication& application_;
        std::string title_ = "Morl";  // the program's name until the program sets its own
    } Title{*this};

    TMessageEvent OnMessage;

    // Builds the form from its form data, creates its window and runs OnCreate; the form
    // stays hidden. The reference is set before OnCreate runs.
    template <class Form>
    void CreateForm(Form*& reference) {
        auto form = std::make_unique<Form>(*this);
        reference = form.get();
        forms_.push_back(std::move(form));
        if (!main_form_) main_form_ = reference;
        reference->CreateHandle();
        Guard([&] {
            if (reference->OnCreate) reference->OnCreate(reference);
        });
    }

    TForm* MainForm() const { return main_form_; }

    // Shows the main window and handles messages until the application terminates.
    void Run();
    // Handles every waiting message, then returns without waiting.
    void ProcessMessages();
    // One message: the filter first, then, unless it handled the message, its window.
    void HandleMessage(TMsg& msg);
    void Terminate();
    bool Terminated() const { return terminated_; }

    // Runs an event handler; an error it raises goes to the standard error box and the
    // rest of that handler is skipped.
    template <class Handler>
    void Guard(Handler&& handler) {
        try {
            handler();
        } catch (const std::exception& error) {
            ShowException(error);
        }
    }
    void ShowException(const std::exception& error);

    Platform& GetPlatform() const { return platform_; }

private:
    Platform& platform_;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* main_form_ = nullptr;
    bool terminated_ = false;
};

// The screen the application runs on, as the platform reports it.
class TScreen {
public:
    explicit TScreen(Platform& platform) : platform_(platform) {}
    std::int32_t Width() const { return platform_.ScreenWidth(); }
    std::int32_t Height() const { return platform_.ScreenHeight(); }
    std::int32_t PixelsPerInch() const { return platform_.PixelsPerInch(); }
    // The monitors of the virtual screen as the platform reports them now.
    std::vector<TMonitor> Monitors() const { return platform_.Monitors(); }
    std::int32_t MonitorCount() const { return static_cast<std::int32_t>(Monitors().size()); }
    // Whether the display is asleep now, as the platform reports it.
    bool DisplayOff() const { return platform_.DisplayOff(); }

private:
    Platform& platform_;
};

// The program-wide application and screen objects; a TApplication installs both while it lives.
extern TApplication* Application;
extern TScreen* Screen;

// The mouse cursor's position in screen coordinates, and its display counter.
TPoint GetCursorPos();
std::int32_t ShowCursor(bool show);

}  // namespace morl
