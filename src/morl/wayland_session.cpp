#include "morl/wayland_session.h"

#include <cstdio>

#include "forms/wayland/wayland_platform.h"
#include "morl/try_window.h"

namespace morl {

namespace {

class WaylandSession : public DesktopSession {
public:
    WaylandSession(const MediaDeviceFactory& media, const DesktopOptions& options) {
        platform_.EndOnSignals();
        platform_.media_factory = media;
        if (!options.output.empty()) platform_.SetSaverOutput(options.output);
        if (options.background) {
            platform_.SetLayer(WaylandLayer::Background);
            platform_.SetCursorHiding(false);
        }
    }
    Platform& WindowSystem() override { return platform_; }
    int RunPreview(std::uint32_t) override { return Refuse("the preview (/p)"); }
    int RunHackMode(const HackCommand& command) override {
        if (command.mode != HackMode::Window) return Refuse(command.mode == HackMode::Root ? "-root" : "--window-id");
        platform_.SetCursorHiding(false);
        platform_.SetScreenSize(TryWindowWidth, TryWindowHeight);
        return RunSaverInTryWindow(platform_);
    }

private:
    static int Refuse(const char* what) {
        std::fprintf(stderr, "morl: %s draws into an X window and needs X11\n", what);
        return 1;
    }

    WaylandPlatform platform_;
};

}  // namespace

DesktopBackend WaylandDesktopBackend(MediaDeviceFactory media) {
    return DesktopBackend{
        "wayland",
        {DesktopNeed::Saver},
        [] { return WaylandPlatform::WhyNotUsable(); },
        [](const MediaDeviceFactory& factory, const DesktopOptions& options) {
            return std::make_unique<WaylandSession>(factory, options);
        },
        std::move(media),
    };
}

}  // namespace morl
