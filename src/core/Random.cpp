/*
 * Turns the draws of one shared engine into whole numbers, floats and a percentage. Every helper
 * draws through NextBits, so all callers advance one sequence and the order of calls matters as
 * much as the seed. The engine is created on first use with a fixed seed.
 */
#include "core/Random.h"

namespace Random {
namespace {

// xoshiro128** seeded through splitmix64: small, fast and fully specified.
struct Engine {
    std::uint32_t s[4] = {0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x85A308D3u};

    static std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

    std::uint32_t Next() {
        const std::uint32_t result = Rotl(s[1] * 5, 7) * 9;
        // Taken before the xors below change s[1]; their order is part of the sequence.
        const std::uint32_t t = s[1] << 9;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = Rotl(s[3], 11);
        return result;
    }

    void Seed(std::uint32_t seed) {
        std::uint64_t x = seed;
        for (auto& word : s) {
            x += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = static_cast<std::uint32_t>(z ^ (z >> 31));
        }
    }
};

Engine& TheEngine() {
    static Engine engine = [] {
        Engine e;
        e.Seed(20261223u);
        return e;
    }();
    return engine;
}

} // namespace

void Seed(std::uint32_t seed) {
    TheEngine().Seed(seed);
}

std::uint32_t NextBits() {
    return TheEngine().Next();
}

int Range(int lower, int upper) {
    if (upper <= lower) {
        return lower;
    }
    // Widened first, because upper - lower can exceed an int.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(upper) - lower);
    // Rejection keeps every value equally likely.
    const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
    // For a span of 10, limit is 4294967290, so the top six draws are thrown back and one call may
    // use several draws.
    std::uint64_t draw = 0;
    do {
        draw = NextBits();
    } while (draw >= limit);
    return static_cast<int>(static_cast<std::int64_t>(lower) + static_cast<std::int64_t>(draw % span));
}

float Value() {
    // Dividing by the largest draw, not 2^32, lets the result reach exactly 1.
    return static_cast<float>(static_cast<double>(NextBits()) / 4294967295.0);
}

float Range(float lower, float upper) {
    const double t = static_cast<double>(NextBits()) / 4294967295.0;
    return static_cast<float>(lower + (static_cast<double>(upper) - lower) * t);
}

} // namespace Random

float Percentage() {
    return Random::Range(0.01f, 1.0f);
}
