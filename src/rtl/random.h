#pragma once
#include <cstdint>

namespace morl {

// The program-wide pseudo-random generator: a 32-bit linear congruential generator that is
// never reseeded, so every run draws the same sequence. Tests may set RandSeed back to 0.
struct RandomGenerator {
    static constexpr std::uint32_t Multiplier = 134775813u;
    static constexpr std::uint32_t Increment = 1u;

    std::uint32_t RandSeed = 0;

    // A value in 0..n-1 (0 when n is 0). The seed steps first; the result is the high half of
    // the 64-bit product of the new seed and n, both taken as unsigned numbers.
    std::int32_t Random(std::int32_t n) {
        RandSeed = RandSeed * Multiplier + Increment;
        return Scale(RandSeed, n);
    }

    // The value a draw with bound n gives once the seed has stepped to `seed`.
    static std::int32_t Scale(std::uint32_t seed, std::int32_t n) {
        return static_cast<std::int32_t>((static_cast<std::uint64_t>(seed) * static_cast<std::uint32_t>(n)) >> 32);
    }

    // Several steps of the seed folded into one multiply-add, so a loop can compute the seeds
    // of a run of draws side by side instead of one after the other.
    struct Jump {
        std::uint32_t multiplier = 1;
        std::uint32_t increment = 0;
        constexpr std::uint32_t Apply(std::uint32_t seed) const { return seed * multiplier + increment; }
    };
    static constexpr Jump JumpOf(int steps) {
        Jump jump;
        for (int k = 0; k < steps; ++k) {
            jump.multiplier *= Multiplier;
            jump.increment = jump.increment * Multiplier + Increment;
        }
        return jump;
    }
};

extern RandomGenerator RandomState;

inline std::int32_t Random(std::int32_t n) { return RandomState.Random(n); }

}  // namespace morl
