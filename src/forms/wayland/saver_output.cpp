/*
 * Picks an output by falling preference and returns its registry global, not a pointer to it.
 */
#include "forms/wayland/saver_output.h"

#include <cstdio>

namespace morl {

std::optional<std::uint32_t> PickSaverOutput(const WaylandOutputs& outputs, const std::string& name,
                                             const std::function<wl_output*()>& probe_focused) {
    if (!name.empty()) {
        if (const WaylandOutput* output = outputs.FindByName(name)) return output->global;
        std::fprintf(stderr, "morl: no output named '%s'; the saver takes the compositor's choice\n", name.c_str());
    }
    // Reached only when the name is empty or unmatched; an answer that Find does not know falls
    // through to the first output.
    const wl_output* focused = probe_focused ? probe_focused() : nullptr;
    if (const WaylandOutput* output = outputs.Find(focused)) return output->global;
    if (!outputs.List().empty()) return outputs.List().front()->global;
    return std::nullopt;
}

}  // namespace morl
