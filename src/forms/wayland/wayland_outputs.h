#pragma once
#include <wayland-client.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/types.h"

struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace morl {

class WaylandOutputs;

// One output (monitor) of the compositor: its name, its size in pixels and its scale from
// wl_output, its place and size in the output layout from xdg-output.
struct WaylandOutput {
    std::uint32_t global = 0;  // the registry's name for it
    wl_output* output = nullptr;
    zxdg_output_v1* xdg_output = nullptr;
    std::string name;
    std::int32_t pixel_width = 0;
    std::int32_t pixel_height = 0;
    std::int32_t scale = 1;
    TRect layout;  // logical coordinates of the output layout
    bool done = false;
    WaylandOutputs* owner = nullptr;

    // Pixels of the output's mode to one logical pixel of the layout: its scale, or a fraction
    // of one where the compositor scales by a fraction (1.5: a 1920x1080 mode, 1280x720 logical).
    double PixelsPerLogical() const {
        const std::int32_t logical = layout.Right - layout.Left;
        return logical > 0 && pixel_width > 0 ? static_cast<double>(pixel_width) / logical : scale;
    }
};

// The outputs as the registry announces and removes them.
class WaylandOutputs {
public:
    WaylandOutputs() = default;
    ~WaylandOutputs();
    WaylandOutputs(const WaylandOutputs&) = delete;
    WaylandOutputs& operator=(const WaylandOutputs&) = delete;

    void SetManager(zxdg_output_manager_v1* manager);
    void Add(wl_registry* registry, std::uint32_t global, std::uint32_t version);
    // True when the global was one of the outputs.
    bool Remove(std::uint32_t global);
    // Forgets every output (before the connection closes), telling no one.
    void Clear();
    const std::vector<std::unique_ptr<WaylandOutput>>& List() const { return outputs_; }
    const WaylandOutput* Find(const wl_output* output) const;
    const WaylandOutput* FindByName(const std::string& name) const;
    const WaylandOutput* FindByGlobal(std::uint32_t global) const;

    // An output came, changed, or is about to go (its global, before it is forgotten).
    std::function<void()> on_changed;
    std::function<void(std::uint32_t global)> on_removed;

private:
    void Describe(WaylandOutput& output);

    zxdg_output_manager_v1* manager_ = nullptr;
    std::vector<std::unique_ptr<WaylandOutput>> outputs_;
};

}  // namespace morl
