#include "morl/linux/x11_session.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>

#include "forms/x11/x11_platform.h"
#include "morl/linux/desktop_identity_x11.h"
#include "morl/linux/hack_modes_x11.h"
#include "morl/linux/preview_x11.h"
#include "morl/linux/probed_connection.h"

namespace morl {

namespace {

using X11Connection = ProbedConnection<Display>;

class X11Session : public DesktopSession {
public:
    X11Session(const MediaDeviceFactory& media, Display* display) : platform_(display) {
        GiveWindowsMorlsIdentity();
        platform_.EndOnSignals();
        platform_.media_factory = media;
    }
    Platform& WindowSystem() override { return platform_; }
    bool EndedWithError() const override { return platform_.EndedWithError(); }
    void EndFromAnyThread() override { platform_.RequestEndFromAnyThread(); }
    int RunPreview(std::uint32_t window) override {
        if (!CanDrawInto(platform_, window)) return 1;
        return RunX11Preview(platform_, window, PreviewResize::KeepSize);
    }
    int RunHackMode(const HackCommand& command) override { return morl::RunHackMode(command, platform_); }
    bool DrawsIntoAPreviewBox(const HackCommand& command) override {
        return command.mode == HackMode::Root && command.window && IsInAManagedWindow(platform_, command.window);
    }

private:
    X11Platform platform_;
};

Display* OpenDisplay(std::string& why_not) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        const char* name = std::getenv("DISPLAY");
        why_not = std::string("cannot open the display '") + (name ? name : "") + "'";
    }
    return display;
}

}  // namespace

DesktopBackend X11DesktopBackend(MediaDeviceFactory media) {
    auto connection = std::make_shared<X11Connection>(OpenDisplay, [](Display* display) { XCloseDisplay(display); });
    return DesktopBackend{
        "x11",
        {DesktopNeed::Saver, DesktopNeed::Dialog, DesktopNeed::ForeignWindows},
        [connection] { return connection->WhyNot(); },
        [connection](const MediaDeviceFactory& factory, const DesktopOptions&) {
            return std::make_unique<X11Session>(factory, connection->Take());
        },
        std::move(media),
    };
}

}  // namespace morl
