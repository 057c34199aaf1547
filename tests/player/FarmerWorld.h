#pragma once

#include "platform/animation/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/navigation/PathAgent.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Log.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/Text.h"
#include "player/Player.h"
#include "round/Gameplay.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <string>

// The smallest game scene the farmer lives in: the round controller on "Gameplay", which clones the
// farmer from "Player/Player" when it starts, as the game scene does. No menu or map: the farmer's
// own behaviour is tested here, driven through its operations and its display.
class FarmerWorld {
public:
    FarmerWorld() {
        SceneManager::Register("FarmerTest",
                               [](Scene&) { SceneObject::Create("Gameplay")->AddComponent<Gameplay>(); });
        // The round controller reports the menu and result screen this scene lacks.
        previousSink = Log::SetSink([](Log::Level, std::string_view) {});
        world.LoadScene("FarmerTest");
        world.Frames(3);
        gameplay = world.GetScene().Find("Gameplay")->GetComponent<Gameplay>();
        player = gameplay->player ? gameplay->player->GetComponent<Player>() : nullptr;
    }
    ~FarmerWorld() { Log::SetSink(previousSink); }

    // Makes the body for round `round` against the gold target `fullGold`, and waits until the
    // farmer takes input.
    bool SpawnForRound(int round, int fullGold) {
        gameplay->round = round;
        gameplay->fullGold = fullGold;
        player->Spawn();
        return world.StepUntil([this] { return !player->isStopped; }, 2.0);
    }

    SceneObject* Node(const std::string& path) const { return player->Object()->Find(path); }

    HeadlessWorld world;
    Gameplay* gameplay = nullptr;
    Player* player = nullptr;

private:
    Log::Sink previousSink;
};
