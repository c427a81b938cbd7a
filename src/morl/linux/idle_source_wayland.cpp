// A Wayland compositor's idle time: the standard idle notifier (KDE, newer wlroots) or KDE's
// older protocol (sway 1.7, cage). Either tells one notification object idle and back again,
// for as long as it lives, and holds the idle turn back itself while an application inhibits
// idleness. The compositor's socket is watched by the main loop; its end is the session's.
#include <glib-unix.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"
#include "forms/wayland/wayland_registry.h"
#include "morl/linux/idle_sources.h"

namespace morl {

namespace {

class WaylandIdleSource : public IdleSource {
public:
    WaylandIdleSource(wl_display* display, std::chrono::milliseconds idle_time)
        : display_(display), idle_time_(idle_time) {}

    ~WaylandIdleSource() override {
        if (fd_watch_) g_source_remove(fd_watch_);
        if (notification_) ext_idle_notification_v1_destroy(notification_);
        if (kde_timeout_) org_kde_kwin_idle_timeout_release(kde_timeout_);
        registry_.reset();
        wl_display_disconnect(display_);
    }

    // Finds the globals; false, with why set, when the compositor offers no idle protocol.
    bool Bind(std::string& why) {
        registry_ = std::make_unique<WaylandRegistry>(
            display_, [this](std::uint32_t name, const char* interface, std::uint32_t version) {
                GlobalAnnounced(name, interface, version);
            });
        if (wl_display_roundtrip(display_) < 0) {
            why = "the Wayland compositor did not answer";
            return false;
        }
        if (!seat_ || (!notifier_ && !kde_idle_)) {
            why = "the Wayland compositor tells no idle time";
            return false;
        }
        return true;
    }

    std::string Name() const override {
        return notifier_ ? "the Wayland compositor's idle notifier" : "the Wayland compositor's KDE idle protocol";
    }

    void Watch(IdleListener& listener) override {
        listener_ = &listener;
        const auto timeout = static_cast<std::uint32_t>(idle_time_.count());
        if (notifier_) {
            static const ext_idle_notification_v1_listener events = {&NotifierIdled, &NotifierResumed};
            notification_ = ext_idle_notifier_v1_get_idle_notification(notifier_, timeout, seat_);
            ext_idle_notification_v1_add_listener(notification_, &events, this);
        } else {
            static const org_kde_kwin_idle_timeout_listener events = {&KdeIdle, &KdeResumed};
            kde_timeout_ = org_kde_kwin_idle_get_idle_timeout(kde_idle_, seat_, timeout);
            org_kde_kwin_idle_timeout_add_listener(kde_timeout_, &events, this);
        }
        wl_display_flush(display_);
        fd_watch_ = g_unix_fd_add(wl_display_get_fd(display_),
                                  static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), &Readable, this);
    }

private:
    void Idled() {
        if (listener_) listener_->UserIdle();
    }

    // What the compositor sent; the end of its connection ends the watch.
    gboolean Read(GIOCondition condition) {
        const bool open = (condition & G_IO_IN) ? wl_display_dispatch(display_) >= 0
                                                : !(condition & (G_IO_HUP | G_IO_ERR));
        if (open) {
            wl_display_flush(display_);
            return G_SOURCE_CONTINUE;
        }
        fd_watch_ = 0;
        if (listener_) std::exchange(listener_, nullptr)->DesktopGone();
        return G_SOURCE_REMOVE;
    }

    void GlobalAnnounced(std::uint32_t name, const char* interface, std::uint32_t version) {
        WaylandRegistry& registry = *registry_;
        if (IsInterface(interface, ext_idle_notifier_v1_interface) && !notifier_) {
            notifier_ = registry.Bind(name, ext_idle_notifier_v1_interface, version, 1, ext_idle_notifier_v1_destroy);
        } else if (IsInterface(interface, org_kde_kwin_idle_interface) && !kde_idle_) {
            kde_idle_ = registry.Bind(name, org_kde_kwin_idle_interface, version, 1, org_kde_kwin_idle_destroy);
        } else if (IsInterface(interface, wl_seat_interface) && !seat_) {
            // The first seat: a desktop with several has the others for other people.
            seat_ = registry.Bind(name, wl_seat_interface, version, 1, wl_seat_destroy);
        }
    }
    static void NotifierIdled(void* self, ext_idle_notification_v1*) { static_cast<WaylandIdleSource*>(self)->Idled(); }
    static void NotifierResumed(void*, ext_idle_notification_v1*) {}
    static void KdeIdle(void* self, org_kde_kwin_idle_timeout*) { static_cast<WaylandIdleSource*>(self)->Idled(); }
    static void KdeResumed(void*, org_kde_kwin_idle_timeout*) {}
    static gboolean Readable(gint, GIOCondition condition, gpointer self) {
        return static_cast<WaylandIdleSource*>(self)->Read(condition);
    }

    wl_display* display_;
    std::chrono::milliseconds idle_time_;
    std::unique_ptr<WaylandRegistry> registry_;
    wl_seat* seat_ = nullptr;
    ext_idle_notifier_v1* notifier_ = nullptr;
    org_kde_kwin_idle* kde_idle_ = nullptr;
    ext_idle_notification_v1* notification_ = nullptr;
    org_kde_kwin_idle_timeout* kde_timeout_ = nullptr;
    IdleListener* listener_ = nullptr;
    guint fd_watch_ = 0;
};

}  // namespace

std::unique_ptr<IdleSource> OpenWaylandIdleSource(std::chrono::milliseconds idle_time, std::string& why) {
    // Only the session's own compositor: no guess at a socket another session may have left.
    const char* socket = std::getenv("WAYLAND_DISPLAY");
    if ((!socket || !*socket) && !std::getenv("WAYLAND_SOCKET")) {
        why = "no Wayland compositor";
        return nullptr;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        why = "no Wayland compositor answers";
        return nullptr;
    }
    auto source = std::make_unique<WaylandIdleSource>(display, idle_time);
    if (!source->Bind(why)) return nullptr;
    return source;
}

}  // namespace morl
