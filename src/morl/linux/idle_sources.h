#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "morl/idle_watch.h"

namespace morl {

// Each desktop's idle source: the user idle for idle_time and back again, told through the
// GLib main loop of the thread. nullptr, with why set to a few words, where that desktop does
// not run here or cannot tell.
std::unique_ptr<IdleSource> OpenGnomeIdleSource(std::chrono::milliseconds idle_time, std::string& why);
std::unique_ptr<IdleSource> OpenWaylandIdleSource(std::chrono::milliseconds idle_time, std::string& why);
std::unique_ptr<IdleSource> OpenX11IdleSource(std::chrono::milliseconds idle_time, std::string& why);

// The first of them that can tell here, in that order (those of this build): GNOME's own
// monitor, which knows its inhibitors; the compositor's on another Wayland desktop; the X
// server's where no saver daemon runs. nullptr, with why saying what each one lacked.
std::unique_ptr<IdleSource> OpenIdleSource(std::chrono::milliseconds idle_time, std::string& why);

}  // namespace morl
