#include "morl/linux/gnome_lock_watch.h"

#include <gio/gio.h>

#include "morl/linux/session_bus.h"

#include <atomic>
#include <future>
#include <system_error>
#include <thread>
#include <utility>

namespace morl {

struct GnomeLockWatch::Listener {
    std::function<void()> on_lock;
    std::atomic<bool> told{false};
    std::atomic<bool> ending{false};
    GMainContext* context = g_main_context_new();
    GCancellable* connecting = g_cancellable_new();
    std::promise<bool> listening;
    std::shared_future<bool> listening_known = listening.get_future().share();
    std::thread thread;

    ~Listener() {
        g_object_unref(connecting);
        g_main_context_unref(context);
    }

    static void ActiveChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                              GVariant* parameters, gpointer data) {
        auto* self = static_cast<Listener*>(data);
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
        gboolean active = FALSE;
        g_variant_get(parameters, "(b)", &active);
        if (active && !self->told.exchange(true)) self->on_lock();
    }

    // The thread's whole life: the bus, the subscription, then the signals until the end.
    void Run() {
        // Signals are delivered in the context that was the thread's default when subscribing:
        // the watch's own, run here, so the saver's loop needs no part in it.
        g_main_context_push_thread_default(context);
        GDBusConnection* bus = ConnectSessionBus(connecting);
        guint subscription = 0;
        if (bus) {
            // The sender is the name's owner alone: no other client of the bus can end the saver so.
            subscription = g_dbus_connection_signal_subscribe(bus, "org.gnome.ScreenSaver", "org.gnome.ScreenSaver",
                                                              "ActiveChanged", "/org/gnome/ScreenSaver", nullptr,
                                                              G_DBUS_SIGNAL_FLAGS_NONE, &ActiveChanged, this, nullptr);
            // The bus handles a connection's messages in order: once it answers this, the match
            // rule sent before is in place, and no signal after this point is missed.
            if (GVariant* answer = CallWithinLimit(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", "GetId", nullptr, nullptr)) {
                g_variant_unref(answer);
            }
        }
        listening.set_value(bus != nullptr);
        // A wake-up sent before this point is kept until the next iteration takes it.
        while (bus && !ending) g_main_context_iteration(context, TRUE);
        if (bus) {
            g_dbus_connection_signal_unsubscribe(bus, subscription);
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        // Anything the unsubscription left for the context to run goes with it.
        while (g_main_context_iteration(context, FALSE)) {
        }
        g_main_context_pop_thread_default(context);
    }
};

GnomeLockWatch::GnomeLockWatch(std::function<void()> on_lock) {
    // No bus named: nothing to listen to, and no thread for it.
    if (SessionBusAddress().empty()) return;
    auto listener = std::make_unique<Listener>();
    listener->on_lock = std::move(on_lock);
    Listener* running = listener.get();
    try {
        listener->thread = std::thread([running] { running->Run(); });
    } catch (const std::system_error&) {
        // No thread to listen from (a process at its limits): the saver runs without the watch.
        return;
    }
    listener_ = std::move(listener);
}

GnomeLockWatch::~GnomeLockWatch() {
    if (!listener_) return;
    listener_->ending = true;
    g_cancellable_cancel(listener_->connecting);
    g_main_context_wakeup(listener_->context);
    listener_->thread.join();
}

bool GnomeLockWatch::AwaitListening() { return listener_ && listener_->listening_known.get(); }

}  // namespace morl
