// Dragging walls and gates from the farmer's defence menu onto the map: the free-place test, the
// price paid at the drop, the farmer's walk and work, and the refund of an abandoned site.
#include "BuildRound.h"
#include "core/AnimationFlags.h"
#include "platform/animation/Animator.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

namespace {

// The material the whole preview is drawn with, or none when its parts differ.
const Material* PreviewMaterial(const Construction& item) {
    // Starts with no material and walks each mesh and skinned renderer under the structure. With
    // no renderers the result is null as well, so a null result means either nothing was found or
    // the parts disagree.
    const Material* found = nullptr;
    bool mixed = false;
    // The flag is kept by the OR once it is set, because `found` moves on to the newest material.
    // For dark, bright, dark the second call sets `mixed`, and the third leaves it set even though
    // the last material equals the first, so the answer is null.
    auto take = [&](const Material* material) {
        mixed = mixed || (found != nullptr && material != found);
        found = material;
    };
    for (const MeshRenderer* renderer : item.buildingStructure->GetComponentsInChildren<MeshRenderer>(true)) {
        take(renderer->GetMaterial());
    }
    for (const SkinnedMeshRenderer* renderer :
         item.buildingStructure->GetComponentsInChildren<SkinnedMeshRenderer>(true)) {
        // A skinned renderer counts by its first material. One with an empty list passes null,
        // which makes the preview mixed if a real material was seen before it.
        take(renderer->materials.empty() ? nullptr : renderer->materials.front());
    }
    return mixed ? nullptr : found;
}

// The tests compare materials by address, so both this and `Bright` rely on `Load` giving the same
// object that the preview's renderers hold.
const Material* Dark() {
    return Resources::Load<Material>("Material/DarkMaterial");
}
const Material* Bright() {
    return Resources::Load<Material>("Material/Material");
}

// The state expected once a drag has ended, whether the drop built something or was refused. The
// fatal check on the parent protects the `Name()` call after it, but it leaves just this helper:
// the calling test carries on.
void ExpectBackInSlot(const Construction& item, const std::string& slot) {
    const SceneObject* object = item.Object();
    ASSERT_NE(object->Parent(), nullptr);
    EXPECT_EQ(object->Parent()->Name(), slot);
    EXPECT_EQ(object->LocalPosition(), Vec3(0.0f));
    EXPECT_EQ(object->LocalScale(), Vec3(1.0f));
    EXPECT_FALSE(item.onDrag);
    EXPECT_FALSE(item.canBuild);
    // The dragged item is static, one for all constructions, so it has to be cleared as well as
    // the item's own flags.
    EXPECT_FALSE(Construction::draggedItem);
}

// Tells whether the farmer looks at the target to within 30 degrees, the limit included. The
// height difference is dropped: a target one unit ahead and one unit up would otherwise measure 45
// degrees and fail although he faces it.
bool Facing(const FarmerRound& round, const SceneObject* target) {
    const Vec3 to = target->Position() - round.Body()->Position();
    return Maths::Angle(round.Body()->Forward(), Vec3(to.x, 0.0f, to.z)) <= 30.0f;
}

} // namespace

// Follows a single wall from the drag to the finished structure. The stages depend on each other:
// the site checked after the drop is the one he walks to, works on and finally records in `walls`.
TEST(Placement, AWallDroppedOnAFreeTileIsPaidAtOnceAndBuiltByOneSecondOfWork) {
    BuildRound round;
    ASSERT_TRUE(round.started);
    Player& farmer = *round.farmer;
    SceneObject* tile = round.TileAway(2.5f);
    ASSERT_NE(tile, nullptr);
    // An item placed on a tile sits one unit above the tile's own position, and the preview, the
    // site and the walking distances are all measured against this point.
    const Vec3 top = tile->Position() + Vec3(0.0f, 1.0f, 0.0f);
    Construction& item = round.Item(BuildRound::WallItem);

    // Over the free tile the preview snaps onto it, bright.
    round.OpenDefenseMenu();
    const Vec2 from = round.CentreOf(BuildRound::WallItem);
    const Vec2 to = round.DropPointFor(top);
    round.ui.TouchDown(3, from);
    round.ui.TouchMove(3, (from + to) * 0.5f);
    round.ui.TouchMove(3, to);
    // The drag state has to be read while the finger is still down, since the release resets
    // `onDrag`, `canBuild` and `draggedItem`.
    EXPECT_TRUE(item.onDrag);
    EXPECT_EQ(Construction::draggedItem.Get(), item.Object());
    EXPECT_TRUE(item.canBuild);
    EXPECT_LT(Maths::Distance(item.Object()->Position(), top), 1e-4f);
    EXPECT_EQ(PreviewMaterial(item), Bright());

    // Read after the preview checks and just before the release, so the 20 that go missing are
    // taken by the drop and not by opening the menu or dragging.
    const int gold = farmer.currentGold;
    round.ui.TouchUp(3, to);
    EXPECT_EQ(farmer.currentGold, gold - 20) << "the wall is paid at the drop";
    ExpectBackInSlot(item, "WallSlot");

    // The site: a placed wall with no structure yet, the farmer's target.
    const std::vector<Construction*> placed = round.Placed();
    ASSERT_EQ(placed.size(), 1u);
    auto* site = dynamic_cast<Wall*>(placed.front());
    ASSERT_NE(site, nullptr);
    EXPECT_FALSE(site->isItem);
    EXPECT_FALSE(site->buildingStructure);
    // The site starts with no health against a full 100, and holds the full amount once the
    // structure stands.
    EXPECT_FLOAT_EQ(site->currentHealth, 0.0f);
    EXPECT_FLOAT_EQ(site->fullHealth, 100.0f);
    EXPECT_EQ(site->cost, 20);
    EXPECT_EQ(site->upgradeCost, 60);
    EXPECT_FLOAT_EQ(site->height, 1.0f);
    EXPECT_LT(Maths::Distance(site->Object()->Position(), top), 1e-4f);
    EXPECT_EQ(site->Object()->LocalRotation(), Maths::Identity);
    EXPECT_EQ(site->thisOwner.Get(), &farmer);
    EXPECT_EQ(farmer.target.Get(), site->Object());
    // The work still owed on the site, in seconds. It is back at zero when the farmer has
    // finished.
    EXPECT_FLOAT_EQ(farmer.buildingTime, 1.0f);
    EXPECT_TRUE(farmer.cancelButton->Object()->ActiveSelf());
    EXPECT_FALSE(site->information->ActiveSelf());
    EXPECT_FALSE(site->repair->ActiveSelf());
    ASSERT_TRUE(site->upgradeButton);
    EXPECT_EQ(site->upgradeButton->Find("Text")->GetComponent<Text>()->text, "60$");

    // He walks over until he stands within 1.5 units of it.
    const float startDistance = Maths::Distance(round.Body()->Position(), top);
    // Makes sure there is a walk to observe: from within 1.5 units he could start work without
    // taking a step.
    EXPECT_GT(startDistance, 1.5f);
    round.world.Frames(10);
    EXPECT_TRUE(farmer.animationController->GetBool(AnimationFlags::IsWalking));
    // Ten frames are a sixth of a second at 60 frames a second, so gaining 0.3 units asks for an
    // average of at least 1.8 units a second towards the site.
    EXPECT_LT(Maths::Distance(round.Body()->Position(), top), startDistance - 0.3f);
    ASSERT_TRUE(round.world.StepUntil(
        [&] { return farmer.animationController->GetBool(AnimationFlags::IsBuilding); }, 5.0));
    EXPECT_LE(Maths::Distance(round.Body()->Position(), top), 1.5f + 1e-3f);
    EXPECT_TRUE(Facing(round, site->Object()));

    // One second of work, facing it, builds it.
    int workFrames = 1;
    while (farmer.target && workFrames < 200) {
        round.world.Frames(1);
        ++workFrames;
    }
    EXPECT_NEAR(workFrames, 60, 1);
    EXPECT_FALSE(farmer.cancelButton->Object()->ActiveSelf());
    EXPECT_FALSE(farmer.animationController->GetBool(AnimationFlags::IsBuilding));
    EXPECT_FLOAT_EQ(farmer.buildingTime, 0.0f);
    ASSERT_EQ(farmer.walls.size(), 1u);
    EXPECT_EQ(farmer.walls.front().Get(), site);

    // The structure is looked for two frames after the work ends, not at the moment the target
    // clears.
    round.world.Frames(2);
    ASSERT_TRUE(site->buildingStructure);
    SceneObject* structure = site->buildingStructure.Get();
    EXPECT_EQ(structure->Parent(), site->Object());
    EXPECT_EQ(structure->LocalPosition(), Vec3(0.0f));
    EXPECT_EQ(structure->layer, 11);
    EXPECT_FLOAT_EQ(site->currentHealth, 100.0f);
    ASSERT_TRUE(site->constructionCollider);
    // The collider belongs to the structure, not to the site object that holds it. With height 1
    // and its centre at 0.5 it reaches from 0 to 1 above the site's position, which matches the
    // wall's `height`.
    EXPECT_EQ(site->constructionCollider->Object(), structure);
    EXPECT_TRUE(site->constructionCollider->isTrigger);
    EXPECT_EQ(site->constructionCollider->Size(), Vec3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(site->constructionCollider->Center(), Vec3(0.0f, 0.5f, 0.0f));
    // The price is kept once the wall stands.
    EXPECT_EQ(farmer.currentGold, gold - 20);
}

TEST(Placement, TheFarmerTurnsTheShortWayTowardsWorkBesideHim) {
    // A site 1.1 units away, off to one side of where he faces: he turns 6 degrees a frame towards
    // it, never away, and works once he faces it within 30 degrees.
    for (const float heading : {70.0f, -70.0f}) {
        SCOPED_TRACE(heading);
        BuildRound round;
        ASSERT_TRUE(round.started);
        SceneObject* tile = nullptr;
        for (SceneObject* candidate : round.FreeTilesNear(round.Body()->Position())) {
            const float distance =
                Maths::Distance(candidate->Position() + Vec3(0, 1, 0), round.Body()->Position());
            // More than 1 but less than 1.4 units away lies inside the 1.5 at which he works, so
            // no walk is needed and turning is all that he has to do.
            if (distance > 1.0f && distance < 1.4f) {
                tile = candidate;
                break;
            }
        }
        ASSERT_NE(tile, nullptr);
        const Vec3 to = tile->Position() + Vec3(0, 1, 0) - round.Body()->Position();
        // Yaw is measured from +z towards +x, hence x before z: a site straight along +x gives 90
        // degrees. Adding the heading then leaves him looking 70 degrees to one side of it or the
        // other.
        const float toYaw = std::atan2(to.x, to.z) * Maths::Rad2Deg;
        round.Body()->SetRotation(Maths::Euler(0.0f, toYaw + heading, 0.0f));
        round.DropOn(BuildRound::WallItem, tile);
        ASSERT_TRUE(round.farmer->target);
        const SceneObject* site = round.farmer->target.Get();

        float angle = Maths::Angle(round.Body()->Forward(), site->Position() - round.Body()->Position());
        int frames = 0;
        while (!Facing(round, site) && frames < 60) {
            round.world.Frames(1);
            const float now =
                Maths::Angle(round.Body()->Forward(), site->Position() - round.Body()->Position());
            // The difference is signed on purpose: turning the long way round would make the angle
            // grow and give about -6 here, which fails.
            EXPECT_NEAR(angle - now, 6.0f, 0.5f) << "frame " << frames;
            angle = now;
            ++frames;
        }
        EXPECT_TRUE(Facing(round, site));
        // From 70 degrees he has 40 to lose before he is within 30. Six frames bring him to 34 and
        // the seventh to 28, so eight leaves one frame to spare.
        EXPECT_LE(frames, 8);
        ASSERT_TRUE(round.world.StepUntil([&] { return !round.farmer->target; }, 3.0));
    }
}

TEST(Placement, AnItemBrightAtItsPriceIsDarkAndRefusesTheDragOneGoldBelowIt) {
    struct Case {
        const char* item;
        const char* slot;
        int gold;
        bool builds;
    };
    // Each item is tried at exactly its price and one gold below it, 20 and 19 for the wall, 40
    // and 39 for the gate, which pins the comparison as "at least the price".
    const Case cases[] = {{BuildRound::WallItem, "WallSlot", 20, true},
                          {BuildRound::WallItem, "WallSlot", 19, false},
                          {BuildRound::GateItem, "GateSlot", 40, true},
                          {BuildRound::GateItem, "GateSlot", 39, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.slot) + " " + std::to_string(c.gold));
        BuildRound round;
        ASSERT_TRUE(round.started);
        round.OpenDefenseMenu();
        // The gold changes while the menu is already open, and one frame runs before the checks,
        // so an item on show has to follow the farmer's purse.
        round.farmer->GoldUpdate(c.gold);
        round.world.Frames(1);
        Construction& item = round.Item(c.item);
        EXPECT_EQ(item.canDrag, c.builds);
        EXPECT_EQ(PreviewMaterial(item), c.builds ? Bright() : Dark());

        // The same drag is made in the refused cases too, to show that the gesture itself has no
        // effect when `canDrag` is false.
        round.DropOn(c.item, round.TileAway(2.5f));
        EXPECT_EQ(round.Placed().size(), c.builds ? 1u : 0u);
        ExpectBackInSlot(item, c.slot);
        // Paying the exact price leaves 0, while a refused drag leaves the 19 or 39 untouched.
        EXPECT_EQ(round.farmer->currentGold, c.builds ? 0 : c.gold);
        EXPECT_EQ(bool(round.farmer->target), c.builds);
    }
}

TEST(Placement, DropsOnATreeARaisedTileOrAnotherConstructionCreateNothingAndCostNothing) {
    // This map has a tree and a raised tile in the farmer's view at the start.
    BuildRound round(4);
    ASSERT_TRUE(round.started);
    // A wall towards them, so that the farmer's walk keeps them in view.
    SceneObject* wallTile = nullptr;
    for (SceneObject* tile : round.FreeTilesNear(Vec3(-1.5f, 1.0f, 1.5f))) {
        if (Maths::Distance(tile->Position(), round.Body()->Position()) > 1.8f) {
            wallTile = tile;
            break;
        }
    }
    ASSERT_NE(wallTile, nullptr);
    Wall* built = round.Build<Wall>(BuildRound::WallItem, wallTile);
    ASSERT_NE(built, nullptr);

    const Vec2 screen(1920.0f, 1080.0f);
    auto inView = [&](const Vec3& point) {
        const Vec2 at = round.ScreenOf(point);
        // The bottom margin is larger because the finger is put 135 pixels below the aimed point:
        // 175 less 135 still keeps it 40 pixels inside the screen, like the other edges.
        return at.x > 40.0f && at.x < screen.x - 40.0f && at.y > 175.0f && at.y < screen.y - 40.0f;
    };
    // Aim points: the middle of a tree's trunk, the top of a raised tile with nothing on it, the
    // middle of the built wall.
    Vec3 tree{0.0f}, raised{0.0f};
    bool haveTree = false, haveRaised = false;
    SceneObject* trees = round.gameplay->trees.Get();
    for (int i = 0; i < trees->ChildCount(); ++i) {
        const SceneObject* candidate = trees->Child(i);
        // Trees without a box collider are passed over. The loop has no break, so the last tree
        // that fits is the one aimed at.
        if (candidate->GetComponent<BoxCollider>() != nullptr && inView(candidate->Position())) {
            tree = candidate->Position() + Vec3(0.0f, 0.4f, 0.0f);
            haveTree = true;
        }
    }
    SceneObject* lands = round.gameplay->map->Find("StaticObjects/Lands");
    for (int i = 0; i < lands->ChildCount(); ++i) {
        const Vec3 at = lands->Child(i)->Position();
        bool covered = false;
        for (int j = 0; j < lands->ChildCount(); ++j) {
            const Vec3 other = lands->Child(j)->Position();
            // A tile is covered when another in the same column lies more than half a unit higher.
            // With tiles at heights 1 and 2 in one column, the lower is covered and the upper can
            // be used. Comparing a tile with itself is harmless, as it is not higher than itself.
            covered = covered || (std::abs(other.x - at.x) < 0.01f && std::abs(other.z - at.z) < 0.01f &&
                                  other.y > at.y + 0.5f);
        }
        if (at.y > 0.5f && !covered && inView(at + Vec3(0.0f, 1.0f, 0.0f))) {
            raised = at + Vec3(0.0f, 1.0f, 0.0f);
            haveRaised = true;
        }
    }
    // Both points start at the origin, so without this check a missing tree or tile would silently
    // turn its case into a drag to the origin.
    ASSERT_TRUE(haveTree && haveRaised) << "the map of this seed changed: pick another";

    struct Case {
        const char* what;
        Vec3 aim;
    };
    const Case cases[] = {
        {"a tree", tree},
        {"a raised tile", raised},
        {"a built wall", built->Object()->Position() + Vec3(0.0f, 0.5f, 0.0f)},
    };
    Construction& item = round.Item(BuildRound::WallItem);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        round.OpenDefenseMenu();
        const Vec2 from = round.CentreOf(BuildRound::WallItem);
        // A dragged item is tested at the point 135 pixels above the finger, so the finger has to
        // go that far below the target: to hit screen height 500 it goes to 365.
        const Vec2 to = round.ScreenOf(c.aim) - Vec2(0.0f, 135.0f);
        round.ui.TouchDown(3, from);
        round.ui.TouchMove(3, (from + to) * 0.5f);
        round.ui.TouchMove(3, to);
        // Unlike an item that costs too much, this one can be picked up; it is the place that is
        // refused, which shows as `onDrag` true with `canBuild` false and a dark preview.
        EXPECT_TRUE(item.onDrag);
        EXPECT_FALSE(item.canBuild);
        EXPECT_EQ(PreviewMaterial(item), Dark());
        const int gold = round.farmer->currentGold;
        round.ui.TouchUp(3, to);
        EXPECT_EQ(round.farmer->currentGold, gold);
        // The one construction is the wall built during the set-up. The cases share this round and
        // this item, so each must leave the count at one and the item back in its slot for the
        // next.
        EXPECT_EQ(round.Placed().size(), 1u);
        EXPECT_FALSE(round.farmer->target);
        ExpectBackInSlot(item, "WallSlot");
    }
}

TEST(Placement, ADropBuildsAtTheLastFreePlaceWhenTheFingerEndsOverNothing) {
    BuildRound round;
    ASSERT_TRUE(round.started);
    SceneObject* tile = round.TileAway(2.5f);
    const Vec3 top = tile->Position() + Vec3(0.0f, 1.0f, 0.0f);
    round.OpenDefenseMenu();
    const Vec2 from = round.CentreOf(BuildRound::WallItem);
    const Vec2 over = round.DropPointFor(top);
    // The finger at height 940 puts the tested point at 1075, just under the top edge of the 1080
    // pixel screen.
    const Vec2 sky(over.x, 1080.0f - 140.0f); // lifted by 135 pixels: the sky above the map
    // The path crosses the free tile once and then has two points over the sky, so the place used
    // for the drop must have been remembered from earlier in the drag.
    round.ui.DragThrough({from, over, sky, sky}, 3);
    const std::vector<Construction*> placed = round.Placed();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_LT(Maths::Distance(placed.front()->Object()->Position(), top), 1e-4f);
}

TEST(Placement, AnAbandonedSiteIsRefundedAndRemoved) {
    struct Case {
        const char* what;
        int action; // 0 the cancel button, 1 the stick pushed up, 2 the stick pushed left, 3 a second drop
        bool abandons;
    };
    const Case cases[] = {
        {"the cancel button", 0, true},
        {"the stick pushed up", 1, true},
        {"the stick pushed left: no cancel", 2, false},
        {"a drop elsewhere", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuildRound round;
        ASSERT_TRUE(round.started);
        Player& farmer = *round.farmer;
        // At 3 units the site is beyond the 1.5 from which he works, so it is still unbuilt when
        // the action interrupts him.
        SceneObject* first = round.TileAway(3.0f);
        round.DropOn(BuildRound::WallItem, first);
        ASSERT_EQ(round.Placed().size(), 1u);
        // Held by reference and not by raw pointer, so that the test can ask after the action
        // whether the object still exists.
        const Ref<SceneObject> site(round.Placed().front()->Object());
        // Read after the wall was paid for, so a full refund shows as 20 more than this.
        const int gold = farmer.currentGold;

        switch (c.action) {
        case 0:
            ASSERT_TRUE(round.ui.PressButton("Player/Interface/CancelButton"));
            break;
        case 1:
        case 2:
            ASSERT_TRUE(round.ui.HoldJoystick(*farmer.joystick, c.action == 1 ? Vec2(0, 1) : Vec2(-1, 0)));
            // The push is brief in both stick cases: the stick is back at rest before the outcome
            // is checked.
            round.ui.ReleaseJoystick();
            break;
        case 3:
            round.DropOn(BuildRound::GateItem, round.TileAway(2.0f));
            break;
        }
        // A push to the left must change nothing: the site stays, it is still his target, and the
        // cancel button is still offered.
        if (!c.abandons) {
            EXPECT_TRUE(site);
            EXPECT_EQ(farmer.target.Get(), site.Get());
            EXPECT_TRUE(farmer.cancelButton->Object()->ActiveSelf());
            continue;
        }
        EXPECT_FALSE(site) << "the abandoned site is removed at once";
        if (c.action == 3) {
            // One price back, the other paid: the farmer never owes two sites.
            EXPECT_EQ(farmer.currentGold, gold + 20 - 40);
            ASSERT_EQ(round.Placed().size(), 1u);
            EXPECT_NE(dynamic_cast<Gate*>(round.Placed().front()), nullptr);
            EXPECT_EQ(farmer.target.Get(), round.Placed().front()->Object());
        } else {
            EXPECT_EQ(farmer.currentGold, gold + 20);
            EXPECT_TRUE(round.Placed().empty());
            EXPECT_FALSE(farmer.target);
            EXPECT_FALSE(farmer.cancelButton->Object()->ActiveSelf());
            EXPECT_FLOAT_EQ(farmer.buildingTime, 0.0f);
        }
    }
}

TEST(Placement, TheDragFollowsTheMouseOrOnlyTheFingerThatBeganIt) {
    for (const bool mouse : {true, false}) {
        SCOPED_TRACE(mouse ? "the mouse" : "a finger, with another on the stick");
        BuildRound round;
        ASSERT_TRUE(round.started);
        SceneObject* tile = round.TileAway(2.5f);
        const Vec3 top = tile->Position() + Vec3(0.0f, 1.0f, 0.0f);
        round.OpenDefenseMenu();
        const Vec2 from = round.CentreOf(BuildRound::WallItem);
        // `AimAt` gives the finger position for the tile, and both the mouse and the finger use
        // it, so the two ways of dragging must end in the same place.
        const Vec2 to = round.AimAt(tile);
        const Vec2 stick = round.CentreOf("Player/Interface/Joystick");
        const Construction& item = round.Item(BuildRound::WallItem); // off its slot while dragged
        if (mouse) {
            round.ui.MouseDragThrough({from, (from + to) * 0.5f, to, to});
        } else {
            round.ui.TouchDown(3, from);
            round.ui.TouchMove(3, (from + to) * 0.5f);
            // A second finger comes down on the stick, at rest, after the drag began: it is the last
            // touch now, and the preview must not follow it.
            round.ui.TouchDown(9, stick);
            round.ui.TouchMove(3, to);
            EXPECT_LT(Maths::Distance(item.Object()->Position(), top), 1e-4f);
            // The dragging finger lifts first while the other still rests on the stick, so the
            // drop has to answer to the finger that began the drag and not wait for the last one.
            round.ui.TouchUp(3, to);
            round.ui.TouchUp(9, stick);
        }
        const std::vector<Construction*> placed = round.Placed();
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_LT(Maths::Distance(placed.front()->Object()->Position(), top), 1e-4f);
    }
}

TEST(Placement, TheTileUnderADraggedItemIsMarkedFreeOrRefusedUntilTheDrop) {
    BuildRound round;
    ASSERT_TRUE(round.started);
    Wall* built = round.Build<Wall>(BuildRound::WallItem, round.TileAway(2.0f));
    ASSERT_NE(built, nullptr);
    // The farmer stands where he built the wall: the tile must be one the camera sees past him.
    SceneObject* tile = nullptr;
    for (SceneObject* candidate : round.FreeTilesNear(round.Body()->Position())) {
        // The distance from the wall keeps the free tile clear of the refused one, so that the two
        // aim points give different verdicts.
        if (Maths::Distance(candidate->Position(), built->Object()->Position()) > 1.5f &&
            round.Sees(candidate)) {
            tile = candidate;
            break;
        }
    }
    ASSERT_NE(tile, nullptr);
    const Material* free = Resources::Load<Material>("Material/FreeTileMaterial");
    const Material* refused = Resources::Load<Material>("Material/RefusedTileMaterial");
    // The marker is read afresh on each call because it comes and goes with the drag; without one
    // the result is null.
    auto markerMaterial = [] {
        const SceneObject* marker = Construction::tileMarker.Get();
        return marker != nullptr ? marker->GetComponent<MeshRenderer>()->GetMaterial() : nullptr;
    };

    round.OpenDefenseMenu();
    const Vec2 from = round.CentreOf(BuildRound::WallItem);
    const Vec2 overTile = round.AimAt(tile);
    const Vec2 overWall =
        round.ScreenOf(built->Object()->Position() + Vec3(0.0f, 0.5f, 0.0f)) - Vec2(0.0f, 135.0f);
    round.ui.TouchDown(3, from);
    // Pressing on the item is not enough to mark a tile; the first move does that.
    EXPECT_FALSE(Construction::tileMarker) << "nothing is marked before the item moves";
    round.ui.TouchMove(3, overTile);
    ASSERT_TRUE(Construction::tileMarker);
    EXPECT_EQ(markerMaterial(), free);
    EXPECT_LT(Maths::Distance(Construction::tileMarker->Position(), tile->Position() + Vec3(0, 1, 0)), 1e-4f);
    EXPECT_LT(Maths::Angle(Construction::tileMarker->Forward(), tile->Forward()), 0.5f)
        << "turned as the tile";
    // Going from the free tile to the wall and back shows that the verdict is made anew at each
    // move, and that a refusal on the way does not stick.
    round.ui.TouchMove(3, overWall);
    EXPECT_EQ(markerMaterial(), refused);
    round.ui.TouchMove(3, overTile);
    EXPECT_EQ(markerMaterial(), free);
    round.ui.TouchUp(3, overTile);
    EXPECT_FALSE(Construction::tileMarker) << "the mark goes with the drop";
    // The wall from the set-up and the one just dropped.
    EXPECT_EQ(round.Placed().size(), 2u);
}
