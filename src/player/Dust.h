#pragma once

#include "core/Maths.h"
#include "platform/scene/Component.h"

// A short-lived dust cloud left by moving characters and busy work. The creator places the clone
// and may scale it; the puff grows that size by a random factor, takes a random heading, shrinks to
// nothing in half a second and destroys itself.
class Dust final : public Component {
public:
    static constexpr float LifeSeconds = 0.5f;

    float LifeTime() const { return lifeTime; }
    Vec3 BaseScale() const { return baseScale; }

private:
    void Start() override;
    void Update() override;

    float lifeTime = LifeSeconds;
    Vec3 baseScale{1.0f};
};
