/*
 * Fixes the icon's goal once in Start, steps towards it in Update, and destroys the object on
 * arrival.
 */
#include "player/RisingIcon.h"

#include "core/Decimal.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"

#include <nlohmann/json.hpp>

void RisingIcon::Start() {
    // The goal is fixed from the position at start, so moving the object later does not shift it.
    target = Object()->Position() + Vec3(0.0f, RiseHeight, 0.0f);
}

void RisingIcon::Update() {
    const Vec3 position = Maths::MoveTowards(Object()->Position(), target, RiseSpeed * Time::DeltaTime());
    Object()->SetPosition(position);
    if (position == target) {
        DestroyImmediate(Object());
    }
}

nlohmann::json RisingIcon::DumpState() const {
    const Vec3 position = Object()->Position();
    return {{"kind", kind},
            {"position",
             {core::ShortestDecimal(position.x), core::ShortestDecimal(position.y),
              core::ShortestDecimal(position.z)}}};
}
