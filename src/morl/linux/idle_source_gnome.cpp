// GNOME's idle time: Mutter's idle monitor on the session bus. An idle watch fires each time
// the user has been idle for the watch's time (at once when they are already); a user-active
// watch, set after each, fires on the next input and is gone. Applications hold idleness back
// through the session manager's inhibitors, which the monitor does not know of: the watcher
// asks the session manager at each idle turn.
#include <gio/gio.h>

#include <cstdint>
#include <utility>

#include "morl/linux/idle_sources.h"
#include "morl/linux/session_bus.h"

namespace morl {

namespace {

constexpr const char* MonitorName = "org.gnome.Mutter.IdleMonitor";
constexpr const char* MonitorPath = "/org/gnome/Mutter/IdleMonitor/Core";
// The session manager's inhibitor flag that holds idleness back.
constexpr std::uint32_t InhibitIdle = 8;

class GnomeIdleSource : public IdleSource {
public:
    GnomeIdleSource(GDBusConnection* bus, std::chrono::milliseconds idle_time) : bus_(bus), idle_time_(idle_time) {}

    ~GnomeIdleSource() override {
        if (fired_subscription_) g_dbus_connection_signal_unsubscribe(bus_, fired_subscription_);
        if (name_watch_) g_bus_unwatch_name(name_watch_);
        if (closed_handler_) g_signal_handler_disconnect(bus_, closed_handler_);
    }

    // Sets the monitor's idle watch; false (why set) when the monitor refused it or did not
    // answer. What the bus tells from here on waits for the main loop, and so for Watch.
    bool Open(std::string& why) {
        // The sender is the name's owner alone: another client of the bus sending the monitor's
        // signal neither starts the saver nor reaches us at all (the bus filters it out).
        fired_subscription_ = g_dbus_connection_signal_subscribe(bus_, MonitorName, MonitorName, "WatchFired",
                                                                 MonitorPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                                 &WatchFired, this, nullptr);
        // The session ends: the bus closes, or the compositor (the monitor's owner) leaves it.
        closed_handler_ = g_signal_connect(bus_, "closed", G_CALLBACK(&BusClosed), this);
        name_watch_ = g_bus_watch_name_on_connection(bus_, MonitorName, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
                                                     &MonitorVanished, this, nullptr);
        idle_watch_ = AddWatch("AddIdleWatch", g_variant_new("(t)", static_cast<guint64>(idle_time_.count())));
        if (!idle_watch_) why = "GNOME's idle monitor set no idle watch";
        return idle_watch_ != 0;
    }

    std::string Name() const override { return "GNOME's idle monitor"; }

    void Watch(IdleListener& listener) override { listener_ = &listener; }

    bool Inhibited() override {
        GVariant* reply = CallWithinLimit(bus_, "org.gnome.SessionManager", "/org/gnome/SessionManager",
                                          "org.gnome.SessionManager", "IsInhibited", g_variant_new("(u)", InhibitIdle),
                                          G_VARIANT_TYPE("(b)"));
        // No session manager, or none that answers: nothing holds idleness back.
        if (!reply) return false;
        gboolean inhibited = FALSE;
        g_variant_get(reply, "(b)", &inhibited);
        g_variant_unref(reply);
        return inhibited;
    }

private:
    // The watch's id, or 0 when the monitor refused it or did not answer in time.
    std::uint32_t AddWatch(const char* method, GVariant* arguments) {
        GVariant* reply =
            CallWithinLimit(bus_, MonitorName, MonitorPath, MonitorName, method, arguments, G_VARIANT_TYPE("(u)"));
        if (!reply) return 0;
        guint32 id = 0;
        g_variant_get(reply, "(u)", &id);
        g_variant_unref(reply);
        return id;
    }

    void Fired(std::uint32_t id) {
        if (id == idle_watch_ && !active_watch_) {
            // Watch for the user's return first, so that no input is missed meanwhile.
            active_watch_ = AddWatch("AddUserActiveWatch", nullptr);
            if (listener_) listener_->UserIdle();
        } else if (active_watch_ && id == active_watch_) {
            active_watch_ = 0;
        }
    }

    void Gone() {
        if (listener_) std::exchange(listener_, nullptr)->DesktopGone();
    }

    static void WatchFired(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                           GVariant* parameters, gpointer self) {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(u)"))) return;
        guint32 id = 0;
        g_variant_get(parameters, "(u)", &id);
        static_cast<GnomeIdleSource*>(self)->Fired(id);
    }
    static void BusClosed(GDBusConnection*, gboolean, GError*, gpointer self) {
        static_cast<GnomeIdleSource*>(self)->Gone();
    }
    static void MonitorVanished(GDBusConnection*, const gchar*, gpointer self) {
        static_cast<GnomeIdleSource*>(self)->Gone();
    }

    GDBusConnection* bus_;
    std::chrono::milliseconds idle_time_;
    IdleListener* listener_ = nullptr;
    guint fired_subscription_ = 0;
    guint name_watch_ = 0;
    gulong closed_handler_ = 0;
    std::uint32_t idle_watch_ = 0;
    std::uint32_t active_watch_ = 0;  // set while the user is idle
};

}  // namespace

std::unique_ptr<IdleSource> OpenGnomeIdleSource(std::chrono::milliseconds idle_time, std::string& why) {
    GDBusConnection* bus = SessionBus();
    if (!bus || !NameHasOwner(bus, MonitorName)) {
        why = "no GNOME idle monitor";
        return nullptr;
    }
    auto source = std::make_unique<GnomeIdleSource>(bus, idle_time);
    if (!source->Open(why)) return nullptr;
    return source;
}

}  // namespace morl
