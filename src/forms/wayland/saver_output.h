#pragma once
#include <wayland-client.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "forms/wayland/wayland_outputs.h"

namespace morl {

// The output the saver goes on: the one named, if there is one of that name (else a line on
// standard error says so); else the one the compositor gives a new surface, if probe_focused
// (empty: no such probe) tells it; else the first output. Nothing when there is no output.
std::optional<std::uint32_t> PickSaverOutput(const WaylandOutputs& outputs, const std::string& name,
                                             const std::function<wl_output*()>& probe_focused);

}  // namespace morl
