#pragma once
#include <cstdint>

namespace morl {

// The program-wide pseudo-random generator: a 32-bit linear congruential generator that is
// never reseeded, so every run draws the same sequence. Tests may set RandSeed back to 0.
struct RandomGenerator {
    std::uint32_t RandSeed = 0;

    // A value in 0..n-1 (0 when n is 0). The seed steps first; the result is the high half of
    // the 64-bit product of the new seed and n, both taken as unsigned numbers.
    std::int32_t Random(std::int32_t n) {
        RandSeed = RandSeed * 134775813u + 1u;
        return static_cast<std::int32_t>(
            (static_cast<std::uint64_t>(RandSeed) * static_cast<std::uint32_t>(n)) >> 32);
    }
};

extern RandomGenerator RandomState;

inline std::int32_t Random(std::int32_t n) { return RandomState.Random(n); }

}  // namespace morl
