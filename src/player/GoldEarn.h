#pragma once

#include "core/Maths.h"
#include "platform/scene/Component.h"

#include <nlohmann/json_fwd.hpp>

// The coin that rises over a barn when it sells a grown animal: 2 units up in 0.4 s, then gone.
// The creator places the clone; it lies on the layer ray casts ignore and removes itself.
class GoldEarn final : public Component {
public:
    static constexpr float RiseHeight = 2.0f;
    static constexpr float RiseSpeed = 5.0f; // units a second

    Vec3 Target() const { return target; }
    // The kind ("GoldEarn") and the world position.
    nlohmann::json DumpState() const;

private:
    void Start() override;
    void Update() override;

    Vec3 target{0.0f}; // where the icon rises to
};
