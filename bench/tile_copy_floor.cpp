// The least a Wayland saver must do each frame, for bench/wayland_saver_cpu.py: copy the 16
// tiles of a quarter-size picture into one of two alternating full-size buffers, 40 times a
// second, and nothing else. Runs until killed.
//
// Usage: tile_copy_floor WIDTH HEIGHT
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "floor_screen.h"

int main(int argc, char** argv) {
    const std::optional<FloorScreen> asked = ReadFloorScreen(argc, argv, "tile_copy_floor");
    if (!asked) return 2;
    const auto [width, height, tile_width, tile_height] = *asked;
    std::vector<std::uint32_t> tile(static_cast<std::size_t>(tile_width) * tile_height);
    for (std::size_t k = 0; k < tile.size(); ++k) tile[k] = static_cast<std::uint32_t>(k * 2654435761u);
    std::vector<std::uint32_t> buffers[2] = {std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height),
                                             std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (unsigned frame = 0;; ++frame) {
        std::uint32_t* target = buffers[frame % 2].data();
        for (int row = 0; row < 4 * tile_height; ++row) {
            const std::uint32_t* source = tile.data() + static_cast<std::size_t>(row % tile_height) * tile_width;
            for (int column = 0; column < 4; ++column) {
                std::memcpy(target + static_cast<std::size_t>(row) * width + column * tile_width, source,
                            sizeof(std::uint32_t) * tile_width);
            }
        }
        // Something of each frame is read, so the copies cannot be left out.
        tile[frame % tile.size()] ^= target[frame % (static_cast<std::size_t>(width) * height)];
        next.tv_nsec += 25'000'000;
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}
