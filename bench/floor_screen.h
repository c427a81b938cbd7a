#pragma once
// The screen a floor program stands in for, from its command line (WIDTH HEIGHT), and the
// quarter-size tile the saver's plasma has on it.
#include <cstdio>
#include <cstdlib>
#include <optional>

struct FloorScreen {
    int width;
    int height;
    int tile_width;
    int tile_height;
};

inline std::optional<FloorScreen> ReadFloorScreen(int argc, char** argv, const char* program) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT\n", program);
        return std::nullopt;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    if (width < 4 || height < 4) {
        std::fprintf(stderr, "%s: a screen of at least 4x4 pixels, not %sx%s\n", program, argv[1], argv[2]);
        return std::nullopt;
    }
    return FloorScreen{width, height, width / 4, height / 4};
}
