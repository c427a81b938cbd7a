#pragma once
#include <gio/gio.h>

#include <chrono>
#include <string>

namespace morl {

// How long a bus that accepts a connection may take to let us in (its greeting and our name on
// it): a bus that never speaks is no bus.
constexpr std::chrono::milliseconds BusConnectLimit{3000};
// How long a call on the session bus waits for its answer before it counts as refused: a
// service that never answers must not hold the saver back by the bus's own 25 seconds.
constexpr std::chrono::milliseconds BusCallLimit{1000};

// The session bus's address where the session names one ($DBUS_SESSION_BUS_ADDRESS, else the
// socket "bus" in $XDG_RUNTIME_DIR), or empty.
std::string SessionBusAddress();

// A connection of our own to the session's bus, opened only where the session names one
// ($DBUS_SESSION_BUS_ADDRESS, else the socket "bus" in $XDG_RUNTIME_DIR): nothing is started to
// make one (GLib's own lookup may launch a bus daemon that outlives us). nullptr where there is
// none, or where it did not let us in within BusConnectLimit or before cancellable was
// cancelled. Its end does not end the process: whoever listens on it watches its "closed"
// signal.
GDBusConnection* ConnectSessionBus(GCancellable* cancellable = nullptr);

// The session's bus, shared for the life of the process and left open by our side; nullptr
// where there is none.
GDBusConnection* SessionBus();

// A method call with its answer of the type given, or nullptr when it failed or had not come
// within BusCallLimit.
GVariant* CallWithinLimit(GDBusConnection* bus, const char* destination, const char* path, const char* interface,
                          const char* method, GVariant* arguments, const GVariantType* answer);

// Whether some program holds the name on the bus now.
bool NameHasOwner(GDBusConnection* bus, const char* name);

}  // namespace morl
