#include "morl/x11_session.h"

#include <X11/Xlib.h>

#include <cstdlib>

#include "forms/x11/x11_platform.h"
#include "morl/desktop_identity_x11.h"
#include "morl/hack_modes_x11.h"
#include "morl/preview_x11.h"

namespace morl {

namespace {

class X11Session : public DesktopSession {
public:
    explicit X11Session(const MediaDeviceFactory& media) {
        GiveWindowsMorlsIdentity();
        platform_.EndOnSignals();
        platform_.media_factory = media;
    }
    Platform& WindowSystem() override { return platform_; }
    int RunPreview(std::uint32_t window) override {
        return RunX11Preview(platform_, window, PreviewResize::KeepSize);
    }
    int RunHackMode(const HackCommand& command) override { return morl::RunHackMode(command, platform_); }

private:
    X11Platform platform_;
};

// Why no display can be opened; empty when one can.
std::string WhyNoDisplay() {
    Display* display = XOpenDisplay(nullptr);
    if (display) {
        XCloseDisplay(display);
        return std::string();
    }
    const char* name = std::getenv("DISPLAY");
    return std::string("cannot open the display '") + (name ? name : "") + "'";
}

}  // namespace

DesktopBackend X11DesktopBackend(MediaDeviceFactory media) {
    return DesktopBackend{
        "x11",
        {DesktopNeed::Saver, DesktopNeed::Dialog, DesktopNeed::ForeignWindows},
        WhyNoDisplay,
        [](const MediaDeviceFactory& factory, const DesktopOptions&) { return std::make_unique<X11Session>(factory); },
        std::move(media),
    };
}

}  // namespace morl
