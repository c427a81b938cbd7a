#include "morl/linux/gnome_lock_watch.h"

#include <gio/gio.h>

#include <atomic>
#include <thread>
#include <utility>

namespace morl {

struct GnomeLockWatch::Listener {
    std::function<void()> on_lock;
    std::atomic<bool> told{false};
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GDBusConnection* bus = nullptr;
    guint subscription = 0;
    std::thread thread;

    static void ActiveChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                              GVariant* parameters, gpointer data) {
        auto* self = static_cast<Listener*>(data);
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
        gboolean active = FALSE;
        g_variant_get(parameters, "(b)", &active);
        if (active && !self->told.exchange(true)) self->on_lock();
    }
};

GnomeLockWatch::GnomeLockWatch(std::function<void()> on_lock) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return;
    auto listener = std::make_unique<Listener>();
    listener->on_lock = std::move(on_lock);
    listener->bus = bus;
    // Signals are delivered in the context that was the thread's default when subscribing:
    // the watch's own, run by its own thread, so the saver's loop needs no part in it.
    listener->context = g_main_context_new();
    g_main_context_push_thread_default(listener->context);
    // The sender is the name's owner alone: no other client of the bus can end the saver so.
    listener->subscription = g_dbus_connection_signal_subscribe(
        bus, "org.gnome.ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", "/org/gnome/ScreenSaver", nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, Listener::ActiveChanged, listener.get(), nullptr);
    g_main_context_pop_thread_default(listener->context);
    // The bus handles a connection's messages in order: once it answers this, the match rule
    // sent before is in place, and no signal after this point is missed.
    if (GVariant* answer = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                       "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                                       G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr)) {
        g_variant_unref(answer);
    }
    listener->loop = g_main_loop_new(listener->context, FALSE);
    Listener* running = listener.get();
    listener->thread = std::thread([running] {
        g_main_context_push_thread_default(running->context);
        g_main_loop_run(running->loop);
        g_main_context_pop_thread_default(running->context);
    });
    listener_ = std::move(listener);
}

GnomeLockWatch::~GnomeLockWatch() {
    if (!listener_) return;
    // Quit from inside the loop's own context, so the quit cannot come before the loop runs.
    g_main_context_invoke(
        listener_->context,
        [](gpointer loop) {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        listener_->loop);
    listener_->thread.join();
    g_dbus_connection_signal_unsubscribe(listener_->bus, listener_->subscription);
    g_main_loop_unref(listener_->loop);
    g_object_unref(listener_->bus);
    // Anything the unsubscription left for the context to run goes with it.
    while (g_main_context_iteration(listener_->context, FALSE)) {
    }
    g_main_context_unref(listener_->context);
}

bool GnomeLockWatch::Listening() const { return listener_ != nullptr; }

}  // namespace morl
