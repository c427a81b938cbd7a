#pragma once
#include <gio/gio.h>

namespace morl {

// A connection of our own to the session's bus, opened only where the session names one
// ($DBUS_SESSION_BUS_ADDRESS, else the socket "bus" in $XDG_RUNTIME_DIR): nothing is started to
// make one (GLib's own lookup may launch a bus daemon that outlives us). nullptr where there is
// none. Its end does not end the process: whoever listens on it watches its "closed" signal.
GDBusConnection* ConnectSessionBus();

// The session's bus, shared for the life of the process and left open by our side; nullptr
// where there is none.
GDBusConnection* SessionBus();

// Whether some program holds the name on the bus now.
bool NameHasOwner(GDBusConnection* bus, const char* name);

}  // namespace morl
