#include "round/Daylight.h"

#include "platform/render/Rendering.h"
#include "platform/scene/SceneObject.h"

#include <algorithm>

namespace {

Color Mix(const Color& a, const Color& b, float t) {
    return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f};
}

float SmoothStep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

} // namespace

float Daylight::Elevation() const {
    // The light shines along the sun's forward: pointing down means the sun stands above.
    return -Object()->Forward().y;
}

void Daylight::Apply() {
    Light* light = Object()->GetComponent<Light>();
    if (light == nullptr) {
        return;
    }
    const float elevation = Elevation();
    const float day = SmoothStep(-0.12f, 0.2f, elevation);
    const float low = 1.0f - SmoothStep(0.05f, 0.45f, elevation); // the red of a low sun
    const Color sunColor = Mix(dayColor, duskColor, low * 0.8f);
    light->color = Mix(nightColor, sunColor, day);
    light->intensity = nightIntensity + (dayIntensity - nightIntensity) * day;
}
