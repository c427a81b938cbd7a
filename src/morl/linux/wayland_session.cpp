#include "morl/linux/wayland_session.h"

#include <cstdio>
#include <memory>

#include "forms/wayland/wayland_platform.h"
#include "morl/linux/probed_connection.h"
#include "morl/try_window.h"

namespace morl {

namespace {

using WaylandConnection = ProbedConnection<wl_display>;

class WaylandSession : public DesktopSession {
public:
    WaylandSession(const MediaDeviceFactory& media, const DesktopOptions& options, wl_display* display)
        : platform_(display, options.background ? WaylandLayer::Background : WaylandLayer::Overlay) {
        platform_.EndOnSignals();
        platform_.media_factory = media;
        // A background is under the windows: the cursor is the desktop's.
        if (options.background) platform_.SetCursorHiding(false);
        // Once the end signals end its waits: the choice may ask the compositor a few things.
        platform_.ChooseSaverOutput(options.output);
    }
    Platform& WindowSystem() override { return platform_; }
    bool EndedWithError() const override { return platform_.EndedWithError(); }
    void EndFromAnyThread() override { platform_.RequestEndFromAnyThread(); }
    int RunPreview(std::uint32_t) override { return Refuse("the preview (/p)"); }
    int RunHackMode(const HackCommand& command) override {
        if (command.mode != HackMode::Window) return Refuse(command.mode == HackMode::Root ? "-root" : "--window-id");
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
    auto connection = std::make_shared<WaylandConnection>(WaylandPlatform::ConnectUsable, wl_display_disconnect);
    return DesktopBackend{
        "wayland",
        {DesktopNeed::Saver},
        [connection] { return connection->WhyNot(); },
        [connection](const MediaDeviceFactory& factory, const DesktopOptions& options) {
            return std::make_unique<WaylandSession>(factory, options, connection->Take());
        },
        std::move(media),
    };
}

}  // namespace morl
