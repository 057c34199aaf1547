#pragma once

#include "constructions/Construction.h"
#include "constructions/Defense.h"
#include "constructions/Gate.h"
#include "constructions/Wall.h"
#include "platform/physics/Physics.h"
#include "player/movement/FarmerRound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A running round in which the farmer builds: items are dragged from his in-world defence menu
// onto tiles, as a player's finger drags them, and he walks over and builds them.
class BuildRound : public FarmerRound {
public:
    static constexpr const char* WallItem =
        "Player/CameraMovement/WorldInterface/DefenseBackground/WallSlot/Item";
    static constexpr const char* GateItem =
        "Player/CameraMovement/WorldInterface/DefenseBackground/GateSlot/Item";

    explicit BuildRound(unsigned seed = 1) : FarmerRound(seed) {
        // No income of a gold a second, so that prices and refunds read off the gold exactly, and a
        // target out of reach, so that the gold tests need does not win the round.
        if (gameplay != nullptr) {
            gameplay->round = 0;
            gameplay->fullGold = 1000000;
        }
        // The round's first wave is sent away: what bites here is the test's alone.
        if (started) {
            ClearWilds();
        }
    }

    void ClearWilds() {
        SceneObject* wilds = gameplay->wilds.Get();
        while (wilds != nullptr && wilds->ChildCount() > 0) {
            DestroyImmediate(wilds->Child(0));
        }
    }

    Construction& Item(const char* path) const {
        return *SceneManager::Active().Find(path)->GetComponent<Construction>();
    }

    // Opens the defence menu with the farmer's button (when it is closed).
    void OpenDefenseMenu() {
        if (!farmer->worldDefenseBackground->ActiveSelf()) {
            EXPECT_TRUE(ui.PressButton("Player/Interface/DefenseButton"));
        }
        world.Frames(1);
    }

    // Closes it again, as a player does before tapping what he has built.
    void CloseDefenseMenu() {
        if (farmer->worldDefenseBackground->ActiveSelf()) {
            EXPECT_TRUE(ui.PressButton("Player/Interface/DefenseButton"));
        }
    }

    // A finger drag from the menu item to the screen point `end`, in a few steps.
    void DragItem(const char* item, const Vec2& end, int fingerId = 3) {
        OpenDefenseMenu();
        const Vec2 start = CentreOf(item);
        DragThrough({start, start + (end - start) * 0.3f, start + (end - start) * 0.7f, end, end}, fingerId);
    }
    void DragThrough(const std::vector<Vec2>& points, int fingerId) { ui.DragThrough(points, fingerId); }

    // Where the finger goes to put the lifted preview on a tile: over a part of the tile's top that
    // the camera sees (a wall in front may hide the rest), as a player would aim.
    Vec2 AimAt(const SceneObject* tile) const {
        Vec2 screen;
        if (!SeenPoint(tile, screen)) {
            const Vec3 top = tile->Position() + Vec3(0.0f, 1.0f, 0.0f);
            ADD_FAILURE() << "the camera sees no part of the tile at " << top.x << ", " << top.z;
            screen = ScreenOf(top);
        }
        return screen - Vec2(0.0f, Construction::DragLiftPixels);
    }

    // Whether the camera sees some of the tile's top. The farmer's body hides the tile he stands on
    // and the ones just beyond him from the camera behind him.
    bool Sees(const SceneObject* tile) const {
        Vec2 screen;
        return SeenPoint(tile, screen);
    }

    // Puts the farmer back at `spot`, facing as he was, and lets the camera catch up with him. Work
    // takes him next to the site, which may be on or just in front of the tile of the next drop.
    void ReturnTo(const Vec3& spot) {
        EXPECT_TRUE(Agent().Warp(spot));
        world.GameSeconds(0.6);
    }

    // Drags the item onto a tile: the preview, lifted above the finger, lands on the tile's top.
    void DropOn(const char* item, const SceneObject* tile) {
        OpenDefenseMenu();
        DragItem(item, AimAt(tile));
    }

    // Drops the item on the tile and lets the farmer build it; the placed construction, or none.
    template <class T> T* Build(const char* item, const SceneObject* tile) {
        const std::size_t before = Placed().size();
        DropOn(item, tile);
        const std::vector<Construction*> placed = Placed();
        EXPECT_EQ(placed.size(), before + 1)
            << "the drop on " << tile->Position().x << ", " << tile->Position().z << " made no construction";
        if (placed.size() != before + 1) {
            return nullptr;
        }
        T* built = dynamic_cast<T*>(placed.back());
        EXPECT_TRUE(world.StepUntil([this] { return !farmer->target; }, 10.0)) << "the farmer did not finish";
        world.Frames(2); // the structure sequence waits for the end of a frame
        EXPECT_TRUE(built != nullptr && built->buildingStructure) << "no structure after the work";
        return built;
    }

    // The placed constructions under the map's construction container, in placement order.
    std::vector<Construction*> Placed() const {
        std::vector<Construction*> found;
        SceneObject* container = gameplay->constructions.Get();
        for (int i = 0; container != nullptr && i < container->ChildCount(); ++i) {
            if (auto* construction = container->Child(i)->GetComponent<Construction>()) {
                found.push_back(construction);
            }
        }
        return found;
    }

    // Free ground tiles a few steps from where the farmer stands, so that he can walk round them.
    SceneObject* TileAway(float distance) const {
        const Vec3 here = Body()->Position();
        for (SceneObject* tile : FreeTilesNear(here)) {
            const Vec3 flat = tile->Position() + Vec3(0.0f, 1.0f, 0.0f);
            if (Maths::Distance(flat, here) >= distance) {
                return tile;
            }
        }
        return nullptr;
    }

    // A run of `count` free tiles from `first`, each a grid step along `slot` from the one before.
    std::vector<SceneObject*> Line(SceneObject* first, int slot, int count) const {
        std::vector<SceneObject*> tiles{first};
        while (tiles.back() != nullptr && static_cast<int>(tiles.size()) < count) {
            tiles.push_back(Neighbour(tiles.back(), slot));
        }
        return tiles;
    }

private:
    bool SeenPoint(const SceneObject* tile, Vec2& screen) const {
        const Vec3 top = tile->Position() + Vec3(0.0f, 1.0f, 0.0f);
        Physics::SyncTransforms();
        for (const Vec2 offset :
             {Vec2(0.0f), Vec2(0.3f, 0.3f), Vec2(-0.3f, 0.3f), Vec2(0.3f, -0.3f), Vec2(-0.3f, -0.3f),
              Vec2(0.0f, 0.35f), Vec2(0.35f, 0.0f), Vec2(0.0f, -0.35f), Vec2(-0.35f, 0.0f)}) {
            const Vec3 point = top + tile->Rotation() * Vec3(offset.x, 0.0f, offset.y);
            RaycastHit hit;
            if (Physics::RaycastFromScreen(FarmerCamera(), ScreenOf(point), hit) && hit.object == tile) {
                screen = ScreenOf(point);
                return true;
            }
        }
        return false;
    }
};
