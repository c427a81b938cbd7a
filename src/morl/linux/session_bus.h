#pragma once
#include <gio/gio.h>

namespace morl {

// The session's D-Bus connection, shared for the life of the process and left open by our
// side; nullptr where there is no session bus. Its end does not end the process: whoever
// listens on it watches its "closed" signal.
GDBusConnection* SessionBus();

// Whether some program holds the name on the bus now.
bool NameHasOwner(GDBusConnection* bus, const char* name);

}  // namespace morl
