#pragma once

#include "core/Maths.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

#include <nlohmann/json_fwd.hpp>
#include <string>

class SceneObject;
class Collider;
class Gameplay;

// A pickup on the field: the round controller drops one on a free ground tile at every speed step of
// the day. It spins in place until its life runs out or the round's map is gone; the farmer collects
// it by walking into it, and it then rises 3 units and vanishes. Nothing keeps a list of pickups:
// each one removes itself.
//
// The template's root carries this component (one of its kinds), a sphere trigger and a sound
// source; its child "Material" is the part that spins. Pickups lie on the layer ray casts ignore, so
// they neither hide anything from animals nor take taps.
class GameReward : public Component {
public:
    static constexpr float SpinDegreesPerSecond = 360.0f; // one turn a second
    static constexpr float RiseHeight = 3.0f;             // a collected pickup rises this far...
    static constexpr float RiseSpeed = 5.0f;              // ...at this many units a second

    // --- data model, in declaration order ------------------------------------------------------
private:
    Ref<SceneObject> material; // the child "Material", the part that spins
    Vec3 target{0.0f};         // where a collected pickup rises to
    bool complete = false;     // collected
public:
    float timeLive = 6.0f; // seconds on the field uncollected; the round sets round x 6 before a clone
private:
    Ref<Gameplay> gameplayReference;

public:
    GameReward();
    GameReward(const GameReward& other); // out of line: the round controller is only declared here
    ~GameReward() override;

    bool IsComplete() const { return complete; }
    Vec3 Target() const { return target; }
    // "Gold", "Health" or "Energy": the kind's part of the template path and of the state dump.
    virtual std::string Kind() const { return ""; }

    // The kind, `timeLive`, `complete` and the world position.
    nlohmann::json DumpState() const;

protected:
    // The round controller found when the pickup started, or none.
    const Gameplay* RoundController() const;

    // The gift to the farmer whose collider touched the pickup (`playerMaterial` is that collider's
    // scene object). The base gives nothing.
    virtual void GetReward(SceneObject* playerMaterial);

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
};
