#pragma once

#include "platform/navigation/PathAgent.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/RectTransform.h"
#include "player/Player.h"
#include "profile/SaveSystem.h"
#include "round/Gameplay.h"
#include "support/HeadlessWorld.h"
#include "support/UiDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

// The game scene with a round under way, started as a player starts it: the menu's play button,
// then the map, the farmer's body and the three seconds of the round start. The profile has seen
// the tutorial, so nothing pauses the first round.
class FarmerRound {
public:
    // `editProfile` changes the saved profile before the scene loads (what the farmer wears, say).
    explicit FarmerRound(unsigned seed = 1, int profileRound = 1,
                         const std::function<void(UserData&)>& editProfile = {})
        : world(Options(seed)) {
        UserData profile;
        profile.currentRound = profileRound;
        profile.isFirstTime = false;
        if (editProfile) {
            editProfile(profile);
        }
        EXPECT_TRUE(SaveSystem::Save(profile).Ok());
        world.LoadScene("Game");
        world.Frames(3);
        gameplay = world.GetScene().FindComponent<Gameplay>();
        if (gameplay == nullptr || !gameplay->player) {
            ADD_FAILURE() << "the game scene has no round controller with a farmer";
            return;
        }
        farmer = gameplay->player->GetComponent<Player>();
        started = ui.PressButtonBoundTo("Gameplay.StartRound") &&
                  world.StepUntil([this] { return !gameplay->isStopped && !farmer->isStopped; }, 15.0);
        EXPECT_TRUE(started) << "the round did not start";
        if (started) {
            // The first wave is sent off the map: these rounds are about the farmer and his work.
            while (gameplay->wilds && gameplay->wilds->ChildCount() > 0) {
                DestroyImmediate(gameplay->wilds->Child(0));
            }
            // The start sound gives way to the building sound two seconds after the round runs.
            world.GameSeconds(2.1);
        }
    }

    SceneObject* Body() const { return farmer->playerCharacter.Get(); }
    PathAgent& Agent() const { return *farmer->pathAgent; }
    Camera& FarmerCamera() const { return *farmer->playerCamera; }

    // Where a world point shows on the screen through the farmer's camera.
    Vec2 ScreenOf(const Vec3& point) const {
        const Vec3 screen = FarmerCamera().WorldToScreenPoint(point);
        return Vec2(screen.x, screen.y);
    }

    // The screen point of a node's rectangle centre (an interface element or a world canvas's).
    Vec2 CentreOf(const std::string& path) const;

    // Holds the keyboard axes from now on (zero releases them).
    void HoldAxes(float horizontal, float vertical) {
        world.Backend().HoldAxis("Horizontal", horizontal);
        world.Backend().HoldAxis("Vertical", vertical);
    }

    // Land tiles of the map at ground level (their tops at height 1) that carry nothing, not even a
    // construction placed since, nearest to `from` first. Tiles as far as each other go by their grid
    // place (x, then z), so every build of the game lists them in the same order.
    std::vector<SceneObject*> FreeTilesNear(const Vec3& from) const;

    // The tile whose centre is at one of the four grid steps of `slot` from `tile` (the map's grid
    // turned 45 degrees), or none.
    SceneObject* Neighbour(const SceneObject* tile, int slot) const;

    // Where the farmer's drag must end so that the lifted preview lands on `tile` (a drag's screen
    // point is lifted by 135 pixels above the finger).
    Vec2 DropPointFor(const Vec3& worldTop) const { return ScreenOf(worldTop) - Vec2(0.0f, 135.0f); }

    HeadlessWorld world;
    UiDriver ui{world};
    Gameplay* gameplay = nullptr;
    Player* farmer = nullptr;
    bool started = false;

private:
    static HeadlessWorld::Options Options(unsigned seed) {
        HeadlessWorld::Options options;
        options.seed = seed;
        return options;
    }
};

inline Vec2 FarmerRound::CentreOf(const std::string& path) const {
    Vec2 centre{-1.0f};
    const SceneObject* node = SceneManager::Active().Find(path);
    EXPECT_NE(node, nullptr) << path;
    if (node != nullptr) {
        const auto* rect = node->GetComponent<RectTransform>();
        EXPECT_NE(rect, nullptr) << path;
        if (rect != nullptr) {
            centre = rect->GetScreenRect().Centre();
        }
    }
    return centre;
}

inline std::vector<SceneObject*> FarmerRound::FreeTilesNear(const Vec3& from) const {
    // The map's grid is symmetric about the farmer's start, so many tiles lie equally far; their
    // distances and places differ by rounding noise at most, which millimetres leave out.
    struct Entry {
        long distance, x, z;
        SceneObject* tile;
    };
    const auto mm = [](float value) { return std::lround(value * 1000.0f); };
    std::vector<Entry> entries;
    const SceneObject* placed = gameplay->constructions.Get();
    for (const Ref<SceneObject>& land : gameplay->lands) {
        bool taken = false;
        for (int i = 0; placed != nullptr && i < placed->ChildCount(); ++i) {
            const Vec3 offset = placed->Child(i)->Position() - land->Position();
            taken = taken || (std::abs(offset.x) < 0.01f && std::abs(offset.z) < 0.01f);
        }
        if (land && !taken && std::abs(land->Position().y) < 0.01f) {
            const Vec3 at = land->Position();
            entries.push_back({mm(Maths::Distance(at, from)), mm(at.x), mm(at.z), land.Get()});
        }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.distance, a.x, a.z) < std::tie(b.distance, b.x, b.z);
    });
    std::vector<SceneObject*> tiles;
    tiles.reserve(entries.size());
    for (const Entry& entry : entries) {
        tiles.push_back(entry.tile);
    }
    return tiles;
}

inline SceneObject* FarmerRound::Neighbour(const SceneObject* tile, int slot) const {
    static const Vec3 steps[4] = {{-0.70710677f, 0.0f, -0.70710677f},
                                  {-0.70710677f, 0.0f, 0.70710677f},
                                  {0.70710677f, 0.0f, 0.70710677f},
                                  {0.70710677f, 0.0f, -0.70710677f}};
    const Vec3 wanted = tile->Position() + steps[slot];
    for (const Ref<SceneObject>& land : gameplay->lands) {
        if (land && Maths::Distance(land->Position(), wanted) < 0.01f) {
            return land.Get();
        }
    }
    return nullptr;
}
