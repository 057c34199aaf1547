// Gates line up with a run of walls once, when completed, and open for the farmer alone: forward
// when he comes from the side they face, backward from behind, closing when he has gone through.
#include "BuildRound.h"
#include "constructions/GateWorking.h"
#include "core/AnimationFlags.h"
#include "platform/animation/Animator.h"
#include "platform/navigation/NavigationWorld.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"

#include <gtest/gtest.h>

namespace {

const Vec3 SlotSteps[4] = {{-0.70710677f, 0.0f, -0.70710677f},
                           {-0.70710677f, 0.0f, 0.70710677f},
                           {0.70710677f, 0.0f, 0.70710677f},
                           {0.70710677f, 0.0f, -0.70710677f}};

// A free tile two or three steps from the farmer whose four neighbours are free too. The walls round it
// are built from where he stands now (see ReturnTo): from there the camera sees the tile past them.
SceneObject* OpenTile(const BuildRound& round) {
    for (SceneObject* tile : round.FreeTilesNear(round.Body()->Position())) {
        const float distance = Maths::Distance(tile->Position() + Vec3(0, 1, 0), round.Body()->Position());
        bool open = distance > 2.2f && distance < 3.5f;
        for (int slot = 0; slot < 4 && open; ++slot) {
            const SceneObject* next = round.Neighbour(tile, slot);
            open = next != nullptr &&
                   Maths::Distance(next->Position() + Vec3(0, 1, 0), round.Body()->Position()) > 1.2f;
        }
        if (open) {
            return tile;
        }
    }
    return nullptr;
}

float PathLength(const Vec3& from, const Vec3& to) {
    std::vector<Vec3> corners;
    if (NavigationWorld::Current()->CalculatePath(from, to, corners) !=
        NavigationWorld::PathStatus::Complete) {
        return 1e9f;
    }
    float length = 0.0f;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        length += Maths::Distance(corners[i - 1], corners[i]);
    }
    return length;
}

} // namespace

TEST(Gate, LinesUpWithWallsAtSlotsZeroAndTwoOnly) {
    struct Case {
        const char* what;
        std::vector<int> wallSlots;
        bool turned;
    };
    const Case cases[] = {
        {"walls at slots 0 and 2", {0, 2}, true},
        {"walls at slots 1 and 3", {1, 3}, false},
        {"no walls", {}, false},
        {"walls on three sides", {0, 1, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuildRound round;
        ASSERT_TRUE(round.started);
        round.farmer->GoldUpdate(1000);
        SceneObject* tile = OpenTile(round);
        ASSERT_NE(tile, nullptr);
        const Vec3 start = round.Body()->Position();
        for (int slot : c.wallSlots) {
            ASSERT_NE(round.Build<Wall>(BuildRound::WallItem, round.Neighbour(tile, slot)), nullptr);
            round.ReturnTo(start);
        }
        Gate* gate = round.Build<Gate>(BuildRound::GateItem, tile);
        ASSERT_NE(gate, nullptr);
        // The frame is modelled along its own x: unturned it runs along slots 1 and 3, a quarter
        // turn further along slots 0 and 2.
        const Vec3 along = gate->buildingStructure->Right();
        EXPECT_NEAR(std::abs(glm::dot(along, SlotSteps[c.turned ? 2 : 1])), 1.0f, 1e-4f);
        EXPECT_EQ(round.farmer->walls.size(), c.wallSlots.size()) << "a gate is no wall";

        // Its parts: the controller of the two openings, the obstacle leaf at the centre, the opener.
        ASSERT_TRUE(gate->animationController);
        EXPECT_TRUE(gate->animationController->HasParameter(AnimationFlags::IsForwardOpening));
        EXPECT_TRUE(gate->animationController->HasParameter(AnimationFlags::IsBackwardOpening));
        ASSERT_TRUE(gate->gateObstacle);
        EXPECT_EQ(gate->gateObstacle->Parent(), gate->buildingStructure.Get());
        EXPECT_NE(gate->buildingStructure->GetComponent<GateWorking>(), nullptr);
    }
}

TEST(Gate, OpensForwardOrBackwardByTheSideTheFarmerComesFromAndClosesBehindHim) {
    BuildRound round;
    ASSERT_TRUE(round.started);
    round.farmer->GoldUpdate(1000);
    SceneObject* tile = OpenTile(round);
    ASSERT_NE(tile, nullptr);
    const Vec3 start = round.Body()->Position();
    for (int slot : {0, 2}) {
        ASSERT_NE(round.Build<Wall>(BuildRound::WallItem, round.Neighbour(tile, slot)), nullptr);
        round.ReturnTo(start);
    }
    Gate* gate = round.Build<Gate>(BuildRound::GateItem, tile);
    ASSERT_NE(gate, nullptr);
    SceneObject* structure = gate->buildingStructure.Get();
    const GateWorking& opener = *structure->GetComponent<GateWorking>();
    Animator& animator = *gate->animationController;
    SceneObject& leaf = *gate->gateObstacle;
    const Vec3 centre = structure->Position();
    const Vec3 front = glm::normalize(Vec3(structure->Forward().x, 0.0f, structure->Forward().z));

    // The farmer, who built it standing beside it, steps away and it closes.
    round.Agent().Warp(centre + front * 2.5f);
    ASSERT_TRUE(
        round.world.StepUntil([&] { return !opener.IsForwardOpen() && !opener.IsBackwardOpen(); }, 1.0));
    round.world.GameSeconds(0.4);

    // Closed, the leaf stands in the way: the way across goes round the walls.
    const float across = PathLength(centre + front * 1.3f, centre - front * 1.3f);
    EXPECT_GT(across, 3.2f);

    // An animal walking in does not open it.
    SceneObject* animal = SceneObject::Create("Animal");
    animal->layer = 8;
    animal->SetPosition(centre + Vec3(0.0f, 0.3f, 0.0f));
    animal->AddComponent<BoxCollider>()->isTrigger = true;
    animal->AddComponent<RigidBody>();
    round.world.Frames(5);
    EXPECT_FALSE(opener.IsForwardOpen() || opener.IsBackwardOpen());
    DestroyImmediate(animal);

    struct Pass {
        const char* what;
        float side; // +1: from the front, -1: from behind
        std::string_view flag;
        Vec3 leafOpen;
        float leafYaw;
    };
    const Pass passes[] = {
        {"from the front", 1.0f, AnimationFlags::IsForwardOpening, {0.5f, 0.0f, -0.5f}, -90.0f},
        {"from behind", -1.0f, AnimationFlags::IsBackwardOpening, {0.5f, 0.0f, 0.5f}, 90.0f},
    };
    for (const Pass& pass : passes) {
        SCOPED_TRACE(pass.what);
        round.HoldAxes(0.0f, 0.0f);
        round.Agent().Warp(centre + front * (2.0f * pass.side));
        round.world.Frames(2);
        const Vec3 heading = -front * pass.side;
        round.HoldAxes(heading.x, heading.z);
        ASSERT_TRUE(
            round.world.StepUntil([&] { return opener.IsForwardOpen() || opener.IsBackwardOpen(); }, 3.0))
            << "the farmer never reached the gate";
        EXPECT_EQ(opener.IsForwardOpen(), pass.side > 0.0f);
        EXPECT_EQ(opener.IsBackwardOpen(), pass.side < 0.0f);
        EXPECT_TRUE(animator.GetBool(pass.flag));

        // The leaf swings aside in a third of a second, and the way through opens with it.
        round.world.GameSeconds(0.35);
        EXPECT_LT(Maths::Distance(leaf.LocalPosition(), pass.leafOpen), 1e-3f);
        EXPECT_LT(Maths::Angle(leaf.LocalRotation(), Maths::Euler(0.0f, pass.leafYaw, 0.0f)), 0.1f);
        EXPECT_LT(PathLength(centre + front * 1.3f, centre - front * 1.3f), 2.8f);

        // He walks on through and the gate closes behind him.
        ASSERT_TRUE(round.world.StepUntil(
            [&] { return glm::dot(round.Body()->Position() - centre, front) * pass.side < -1.2f; }, 4.0))
            << "the farmer did not get through the open gate";
        ASSERT_TRUE(
            round.world.StepUntil([&] { return !opener.IsForwardOpen() && !opener.IsBackwardOpen(); }, 1.0));
        EXPECT_FALSE(animator.GetBool(pass.flag));
        round.HoldAxes(0.0f, 0.0f);
        round.world.GameSeconds(0.35);
        EXPECT_LT(Maths::Distance(leaf.LocalPosition(), Vec3(0.0f)), 1e-3f);
        EXPECT_LT(Maths::Angle(leaf.LocalRotation(), Maths::Identity), 0.1f);
    }
}

TEST(Gate, TheTurnButtonOnItsPanelTurnsItAQuarterAndKeepsThePanelUp) {
    BuildRound round;
    ASSERT_TRUE(round.started);
    Gate* gate = round.Build<Gate>(BuildRound::GateItem, round.TileAway(2.5f));
    ASSERT_NE(gate, nullptr);
    round.CloseDefenseMenu();
    const Vec3 before = gate->buildingStructure->Forward();
    round.ui.TapAt(round.ScreenOf(gate->buildingStructure->Position() + Vec3(0.0f, 0.6f, 0.0f)));
    ASSERT_TRUE(gate->information->ActiveSelf());
    round.world.GameSeconds(1.0);
    ASSERT_TRUE(round.ui.PressButton(gate->information->Path() + "/WorldUserInterface/RotateButton"));
    EXPECT_NEAR(Maths::SignedAngle(before, gate->buildingStructure->Forward(), Maths::Up), 90.0f, 0.01f);
    // The panel stays 1.5 s from the press, not from the tap.
    round.world.GameSeconds(1.3);
    EXPECT_TRUE(gate->information->ActiveSelf());
    round.world.GameSeconds(0.4);
    EXPECT_FALSE(gate->information->ActiveSelf());
}
