#pragma once
#include <cmath>
#include <cstdint>

namespace morl {

// Nearest integer, halves to even (the banker's rounding of the runtime), independent of the
// floating-point environment's current rounding mode.
inline std::int32_t RoundHalfEven(double value) {
    const double floor_value = std::floor(value);
    const double fraction = value - floor_value;
    double result = floor_value;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor_value, 2.0) != 0.0)) {
        result += 1.0;
    }
    return static_cast<std::int32_t>(result);
}

}  // namespace morl
