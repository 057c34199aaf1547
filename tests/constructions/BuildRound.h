#pragma once

#include "constructions/Construction.h"
#include "constructions/Defense.h"
#include "constructions/Gate.h"
#include "constructions/Wall.h"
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
        // No income of a gold a second: prices and refunds read off the gold exactly.
        if (gameplay != nullptr) {
            gameplay->round = 0;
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

    // A finger drag from the menu item to the screen point `end`, in a few steps.
    void DragItem(const char* item, const Vec2& end, int fingerId = 3) {
        OpenDefenseMenu();
        const Vec2 start = CentreOf(item);
        DragThrough({start, start + (end - start) * 0.3f, start + (end - start) * 0.7f, end, end}, fingerId);
    }
    void DragThrough(const std::vector<Vec2>& points, int fingerId) { ui.DragThrough(points, fingerId); }

    // Drags the item onto a tile: the preview, lifted above the finger, lands on the tile's top.
    void DropOn(const char* item, const SceneObject* tile) {
        DragItem(item, DropPointFor(tile->Position() + Vec3(0.0f, 1.0f, 0.0f)));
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
};
