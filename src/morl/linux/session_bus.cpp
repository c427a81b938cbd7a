#include "morl/linux/session_bus.h"

#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace morl {

std::string SessionBusAddress() {
    if (const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS"); named && *named) return named;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string socket = std::string(runtime) + "/bus";
        struct stat status {};
        if (stat(socket.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
            gchar* escaped = g_dbus_address_escape_value(socket.c_str());
            std::string address = std::string("unix:path=") + escaped;
            g_free(escaped);
            return address;
        }
    }
    return {};
}

namespace {

// Cancels the connection when it is not made within the limit. The connection itself is made
// on the caller's thread, so that its "closed" signal comes in the caller's main context.
class ConnectDeadline {
public:
    explicit ConnectDeadline(GCancellable* cancellable)
        : thread_([this, cancellable] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!done_changed_.wait_for(lock, BusConnectLimit, [this] { return done_; })) {
                  g_cancellable_cancel(cancellable);
              }
          }) {}
    ~ConnectDeadline() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        done_changed_.notify_one();
        thread_.join();
    }
    ConnectDeadline(const ConnectDeadline&) = delete;
    ConnectDeadline& operator=(const ConnectDeadline&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable done_changed_;
    bool done_ = false;
    std::thread thread_;
};

// Whether the address is a socket path that is not there: no bus, told without GDBus, which
// needs threads of its own to find that out (and ends the process where it can make none).
bool NoSocketThere(const std::string& address) {
    constexpr std::string_view Prefix = "unix:path=";
    if (address.rfind(Prefix, 0) != 0 || address.find_first_of(",;%", Prefix.size()) != std::string::npos) return false;
    struct stat status {};
    return stat(address.c_str() + Prefix.size(), &status) != 0;
}

}  // namespace

GDBusConnection* ConnectSessionBus(GCancellable* cancellable) {
    const std::string address = SessionBusAddress();
    if (address.empty() || NoSocketThere(address)) return nullptr;
    GCancellable* limited = g_cancellable_new();
    const gulong forwarded =
        cancellable ? g_cancellable_connect(cancellable, G_CALLBACK(+[](GCancellable*, gpointer own) {
                                                g_cancellable_cancel(static_cast<GCancellable*>(own));
                                            }),
                                            limited, nullptr)
                    : 0;
    GDBusConnection* connection = nullptr;
    try {
        const ConnectDeadline deadline(limited);
        connection = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, limited, nullptr);
    } catch (const std::system_error&) {
        // No thread for the deadline (a process at its limits): no bus rather than one
        // without a limit.
    }
    if (cancellable) g_cancellable_disconnect(cancellable, forwarded);
    g_object_unref(limited);
    if (connection) g_dbus_connection_set_exit_on_close(connection, FALSE);
    return connection;
}

GDBusConnection* SessionBus() {
    static GDBusConnection* const bus = ConnectSessionBus();
    return bus;
}

GVariant* CallWithinLimit(GDBusConnection* bus, const char* destination, const char* path, const char* interface,
                          const char* method, GVariant* arguments, const GVariantType* answer) {
    return g_dbus_connection_call_sync(bus, destination, path, interface, method, arguments, answer,
                                       G_DBUS_CALL_FLAGS_NONE, static_cast<gint>(BusCallLimit.count()), nullptr,
                                       nullptr);
}

bool NameHasOwner(GDBusConnection* bus, const char* name) {
    GVariant* reply = CallWithinLimit(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                      "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"));
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

}  // namespace morl
