#pragma once

#include <cstdint>

// The one seedable random engine of the game. Draws are portable: the same seed gives the same
// sequence on every compiler and standard library.
namespace Random {

void Seed(std::uint32_t seed);

// A whole number with lower <= n < upper; lower when the range is empty.
int Range(int lower, int upper);

// A float with lower <= x <= upper (both bounds included).
float Range(float lower, float upper);

// A float in [0, 1], both included.
float Value();

// The raw 32-bit draw, for code that needs its own distribution.
std::uint32_t NextBits();

} // namespace Random

// A float draw in [0.01, 1]; a probability test passes when Percentage() <= probability.
float Percentage();
