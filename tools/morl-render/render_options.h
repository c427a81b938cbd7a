#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "forms/types.h"

namespace morl {

// What morl-render was asked to do.
struct RenderOptions {
    enum class Mode { WholeScreen, Preview, Dialog };
    Mode mode = Mode::WholeScreen;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t ticks = 1;
    bool trace = false;
    bool unfolded = false;
    std::string plasma_file;  // empty: not asked for
    std::string png_file;
    // --screen only: the monitors beside the primary one (which is W x H at (0, 0)), in
    // virtual-screen coordinates, in the order given.
    std::vector<TRect> monitors;
};

struct ParsedOptions {
    std::optional<RenderOptions> options;
    std::string error;  // the one-line complaint when options is empty
};

ParsedOptions ParseRenderOptions(const std::vector<std::string>& args);

extern const char* const RenderUsage;

}  // namespace morl
