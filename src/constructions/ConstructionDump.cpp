// The state of every kind of construction for scripted sessions' dump.
#include "constructions/Barn.h"
#include "constructions/Construction.h"
#include "constructions/Defense.h"
#include "constructions/Tower.h"
#include "constructions/Wall.h"
#include "platform/scene/SceneObject.h"

#include <nlohmann/json.hpp>

// Base of the chain: each override below calls its parent's DumpState first and adds its own keys
// to the returned object, so a tower's dump also carries the defence and construction keys.
nlohmann::json Construction::DumpState() const {
    const Vec3 position = Object()->Position();
    return nlohmann::json{
        {"kind", Kind()},
        {"fullHealth", fullHealth},
        {"currentHealth", currentHealth},
        {"cost", cost},
        {"onDrag", onDrag},
        {"fingerId", fingerId},
        {"isItem", isItem},
        {"canDrag", canDrag},
        {"canBuild", canBuild},
        {"selectedTime", selectedTime},
        {"isSelected", isSelected},
        {"height", height},
        {"isDestroyed", isDestroyed},
        {"hasStructure", static_cast<bool>(buildingStructure)},
        {"position", {position.x, position.y, position.z}},
    };
}

nlohmann::json Defense::DumpState() const {
    nlohmann::json state = Construction::DumpState();
    state["level"] = level;
    state["upgradeCost"] = upgradeCost;
    state["isUpgrading"] = isUpgrading;
    return state;
}

nlohmann::json Wall::DumpState() const {
    nlohmann::json state = Defense::DumpState();
    state["rotationFix"] = rotationFix;
    return state;
}

// A barn builds straight on the construction state, so its level is written here and not inherited
// from Defense.
nlohmann::json Barn::DumpState() const {
    nlohmann::json state = Construction::DumpState();
    state["earnGold"] = earnGold;
    state["type"] = type;
    state["level"] = level;
    state["generateTime"] = generateTime;
    // The list can hold references whose animal is gone; these test false and are skipped, so five
    // entries with two gone give 3.
    int living = 0;
    for (const Ref<Animal>& animal : animals) {
        living += animal ? 1 : 0;
    }
    state["animals"] = living;
    return state;
}

nlohmann::json Tower::DumpState() const {
    nlohmann::json state = Defense::DumpState();
    // The target is written as its scene path. Without one the key stays in the dump as null, so
    // readers can rely on it being there.
    state["target"] = target ? nlohmann::json(target->Path()) : nlohmann::json(nullptr);
    state["isAttacking"] = isAttacking;
    return state;
}
