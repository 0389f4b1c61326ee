#pragma once
// Stored integers are counters the player earns and spends (coins, acorns, lives). Overflow would
// flip a rich player's balance negative, so game code adds and subtracts through these.

#include <climits>
#include <cstdint>

namespace ho {

constexpr int saturate_to_int(std::int64_t wide) {
    if (wide > INT_MAX) return INT_MAX;
    if (wide < INT_MIN) return INT_MIN;
    return static_cast<int>(wide);
}

constexpr int saturating_add(int a, int b) {
    return saturate_to_int(static_cast<std::int64_t>(a) + b);
}

constexpr int saturating_sub(int a, int b) {
    return saturate_to_int(static_cast<std::int64_t>(a) - b);
}

}  // namespace ho
