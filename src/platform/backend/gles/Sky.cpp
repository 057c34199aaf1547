#include "platform/backend/gles/Sky.h"

#include <algorithm>
#include <cmath>

namespace {

Vec3 Mix(const Vec3& a, const Vec3& b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

float Smooth(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

const Vec3 DuskSky{0.98f, 0.62f, 0.42f};
const Vec3 NightTop{0.06f, 0.05f, 0.17f};
const Vec3 NightHorizon{0.20f, 0.16f, 0.38f};
// The night's light is cool but nearly grey: the violet belongs to the sky, and a light on the land
// as violet as the sky turns snow and sand lavender.
const Vec3 MoonColor{0.36f, 0.40f, 0.50f};
const Vec3 NightAmbientAbove{0.16f, 0.18f, 0.23f};
const Vec3 NightAmbientBelow{0.06f, 0.07f, 0.10f};

} // namespace

SkyLight SkyFor(const Vec3& sunForward, const Vec3& sunColor, float sunIntensity, const Vec3& daySky) {
    SkyLight sky;
    const Vec3 towardsSun = Maths::Normalize(-sunForward);
    const float elevation = towardsSun.y; // sine of the sun's height above the horizon
    // 1 at full day (the sun 15 degrees up or more), 0 at night (6 degrees below the horizon).
    const float day = Smooth(-0.1f, 0.26f, elevation);
    // The dusk glow peaks with the sun at the horizon.
    const float dusk = std::max(0.0f, 1.0f - std::abs(elevation - 0.02f) / 0.22f);

    const Vec3 dayTop = daySky * 0.82f;
    const Vec3 dayHorizon = Mix(daySky, Vec3(1.0f), 0.35f);
    sky.skyTop = Mix(NightTop, dayTop, day);
    sky.skyHorizon = Mix(Mix(NightHorizon, dayHorizon, day), DuskSky, dusk * 0.7f);

    sky.ambientAbove = Mix(NightAmbientAbove, Mix(daySky, Vec3(1.0f), 0.5f) * 0.52f, day);
    sky.ambientBelow = Mix(NightAmbientBelow, Vec3(0.30f, 0.27f, 0.22f), day);

    if (elevation > -0.02f) {
        sky.towardsLight =
            towardsSun.y < 0.02f ? Maths::Normalize(Vec3(towardsSun.x, 0.02f, towardsSun.z)) : towardsSun;
        const Vec3 warm = Mix(sunColor, Vec3(1.0f, 0.62f, 0.38f) * sunColor, dusk);
        sky.lightColor = warm * sunIntensity * 0.78f * Smooth(-0.02f, 0.12f, elevation);
        sky.shadowStrength = Smooth(-0.02f, 0.10f, elevation);
    } else {
        // The moon rides opposite the sun.
        const Vec3 moon =
            Maths::Normalize(Vec3(-towardsSun.x, std::max(-towardsSun.y, 0.25f), -towardsSun.z));
        sky.towardsLight = moon;
        sky.lightColor = MoonColor * Smooth(-0.02f, -0.2f, elevation);
        sky.shadowStrength = 0.6f * Smooth(-0.02f, -0.2f, elevation);
    }
    return sky;
}

Vec3 LitColor(const SkyLight& sky, const Vec3& albedo, const Vec3& normal, float shadow) {
    const Vec3 n = Maths::Normalize(normal);
    const Vec3 ambient = Mix(sky.ambientBelow, sky.ambientAbove, n.y * 0.5f + 0.5f);
    const float facing = std::max(0.0f, glm::dot(n, sky.towardsLight));
    const float lit = 1.0f - sky.shadowStrength * (1.0f - shadow);
    return albedo * (ambient + sky.lightColor * facing * lit);
}
