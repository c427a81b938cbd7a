#pragma once
#include <wayland-client.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace morl {

// Whether a global the registry announced is of this interface.
bool IsInterface(const char* announced, const wl_interface& type);

// The compositor's registry of globals, and the objects bound from it that nothing else owns:
// they go with it, the last bound first, before the connection closes. What takes an object of
// its own (a seat, an output) binds it with BindOwned and destroys it itself, before this goes.
class WaylandRegistry {
public:
    // A global came (its name, interface and highest version), or went (its name).
    using Announced = std::function<void(std::uint32_t name, const char* interface, std::uint32_t version)>;
    using Removed = std::function<void(std::uint32_t name)>;

    // Asks for the globals; they are announced from the next dispatch of the connection on.
    WaylandRegistry(wl_display* display, Announced announced, Removed removed = {});
    ~WaylandRegistry();
    WaylandRegistry(const WaylandRegistry&) = delete;
    WaylandRegistry& operator=(const WaylandRegistry&) = delete;

    // Binds the global at the lower of the version announced and the highest this code knows;
    // the object is destroyed with the registry.
    template <typename Object>
    Object* Bind(std::uint32_t name, const wl_interface& type, std::uint32_t announced, std::uint32_t highest,
                 void (*destroy)(Object*)) {
        auto* object = static_cast<Object*>(BindOwned(name, type, announced, highest));
        teardown_.push_back([object, destroy] { destroy(object); });
        return object;
    }
    // The same, for an object its caller destroys.
    void* BindOwned(std::uint32_t name, const wl_interface& type, std::uint32_t announced, std::uint32_t highest);
    wl_registry* Handle() const { return registry_; }

private:
    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void GlobalRemove(void* data, wl_registry* registry, std::uint32_t name);

    wl_registry* registry_;
    Announced announced_;
    Removed removed_;
    std::vector<std::function<void()>> teardown_;
};

}  // namespace morl
