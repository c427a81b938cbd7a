/*
 * Asks the compositor for its globals, passes each arrival and removal to the owner's callbacks,
 * and binds the ones the owner picks. The callbacks run while the connection is dispatched, not
 * inside the constructor.
 */
#include "forms/wayland/wayland_registry.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace morl {

bool IsInterface(const char* announced, const wl_interface& type) { return std::strcmp(announced, type.name) == 0; }

WaylandRegistry::WaylandRegistry(wl_display* display, Announced announced, Removed removed)
    : registry_(wl_display_get_registry(display)), announced_(std::move(announced)), removed_(std::move(removed)) {
    static const wl_registry_listener listener = {Global, GlobalRemove};
    wl_registry_add_listener(registry_, &listener, this);
}

WaylandRegistry::~WaylandRegistry() {
    for (auto destroy = teardown_.rbegin(); destroy != teardown_.rend(); ++destroy) (*destroy)();
    wl_registry_destroy(registry_);
}

void* WaylandRegistry::BindOwned(std::uint32_t name, const wl_interface& type, std::uint32_t announced,
                                 std::uint32_t highest) {
    // Binding above the announced version is a protocol error: announced 6 with a highest of 4
    // binds 4, announced 3 binds 3.
    return wl_registry_bind(registry_, name, &type, std::min(announced, highest));
}

void WaylandRegistry::Global(void* data, wl_registry*, std::uint32_t name, const char* interface,
                             std::uint32_t version) {
    auto* self = static_cast<WaylandRegistry*>(data);
    if (self->announced_) self->announced_(name, interface, version);
}

void WaylandRegistry::GlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    auto* self = static_cast<WaylandRegistry*>(data);
    // The removal callback may be left out, and calling an empty std::function would throw.
    if (self->removed_) self->removed_(name);
}

}  // namespace morl
