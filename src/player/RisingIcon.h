#pragma once

#include "core/Maths.h"
#include "platform/scene/Component.h"

#include <nlohmann/json_fwd.hpp>
#include <string_view>

// A floating icon over the field: it rises 2 units in 0.4 s from where its creator placed the clone,
// then is gone. The icons lie on the layer ray casts ignore.
class RisingIcon : public Component {
public:
    static constexpr float RiseHeight = 2.0f;
    static constexpr float RiseSpeed = 5.0f; // units a second

    Vec3 Target() const { return target; }
    // The kind and the world position.
    nlohmann::json DumpState() const;

protected:
    explicit RisingIcon(std::string_view iconKind) : kind(iconKind) {}

private:
    void Start() override;
    void Update() override;

    std::string_view kind; // the name the dump gives, e.g. "GoldEarn"
    Vec3 target{0.0f};     // where the icon rises to
};
