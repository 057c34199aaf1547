#pragma once

#include "core/Maths.h"
#include "platform/scene/Component.h"

// Colours the turning sun by its height: a warm light by day, reddening low over the horizon, and a
// dim blue-violet by night. It sits beside the Light on "Sun"; the round controller turns the sun.
class Daylight final : public Component {
public:
    Color dayColor = Color::FromHex(0xFFE7C2);
    float dayIntensity = 1.0f;
    Color duskColor = Color::FromHex(0xFF9A5A);
    Color nightColor = Color::FromHex(0x6F6CD6);
    float nightIntensity = 0.3f;

    // How high the sun stands: 1 straight overhead, 0 on the horizon, below 0 under it.
    float Elevation() const;

private:
    void OnCreate() override { Apply(); }
    void LateUpdate() override { Apply(); }
    void Apply();
};
