#pragma once

#include "core/Maths.h"

// The light of the world for one sun direction: a warm day, an orange dusk and a blue-violet night.
// When the sun is below the horizon a faint moon on the opposite side lights and shades the world,
// so the night still reads as shapes.
struct SkyLight {
    Vec3 skyTop{0.0f};
    Vec3 skyHorizon{0.0f};
    Vec3 ambientAbove{0.0f};             // light from the sky on faces looking up
    Vec3 ambientBelow{0.0f};             // light bounced from the ground on faces looking down
    Vec3 towardsLight{0.0f, 1.0f, 0.0f}; // unit: the sun, or the moon at night
    Vec3 lightColor{1.0f};               // already scaled by strength
    float shadowStrength = 1.0f;         // 0: shadows fade out (the sun at the horizon)
};

// `sunForward` is the direction the sun's rays travel; `daySky` the camera's background colour.
SkyLight SkyFor(const Vec3& sunForward, const Vec3& sunColor, float sunIntensity, const Vec3& daySky);

// A face's colour under that light, without shadow: the same sum the shaders compute.
Vec3 LitColor(const SkyLight& sky, const Vec3& albedo, const Vec3& normal, float shadow = 1.0f);
