#include "platform/navigation/NavMeshObstacle.h"

#include "NavTestGround.h"
#include "platform/navigation/NavigationWorld.h"
#include "platform/navigation/PathAgent.h"
#include "platform/scene/SceneObject.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

HeadlessWorld::Options Options() {
    return {.registerContent = false, .frameSeconds = 1.0 / 60.0};
}

// A line of walls across a field, with a gate in the middle as a completed gate stands: a construction
// footprint whose structure carries a leaf that carves the mesh. The leaf rests across the passage and
// swings to its side when the gate opens.
struct GatedField {
    explicit GatedField(float yaw) : ground(yaw) {
        ground.Field(9, 9);
        for (int i = 0; i < 9; ++i) {
            if (i != 4) {
                ground.Construction(i, 4);
            }
        }
    }

    // The gate's structure (unless it stands already) and its leaf, as the gate's completion makes them.
    void AddGate() {
        if (gate == nullptr) {
            gate = ground.Construction(4, 4);
        }
        leaf = SceneObject::Create("GateObstacle", gate);
        obstacle = leaf->AddComponent<NavMeshObstacle>();
        obstacle->size = Vec3(1.0f, 1.0f, 0.1f);
        obstacle->center = Vec3(0.0f, 0.5f, 0.0f);
    }

    void Open() {
        leaf->SetLocalPosition(Vec3(0.5f, 0.0f, -0.5f));
        leaf->SetLocalEulerAngles(Vec3(0.0f, -90.0f, 0.0f));
    }
    void Close() {
        leaf->SetLocalPosition(Vec3(0.0f));
        leaf->SetLocalRotation(Maths::Identity);
    }

    NavigationWorld::PathStatus Crossing() const {
        std::vector<Vec3> corners;
        return NavigationWorld::Current()->CalculatePath(ground.At(4.5f, 1.5f), ground.At(4.5f, 7.5f),
                                                         corners);
    }

    NavTestGround ground;
    SceneObject* gate = nullptr;
    SceneObject* leaf = nullptr;
    NavMeshObstacle* obstacle = nullptr;
};

using Status = NavigationWorld::PathStatus;

} // namespace

// The leaf blocks the passage only while it stands across it, active and enabled; the gate's own
// footprint never does, or the farmer could not walk through an open gate.
TEST(NavMeshObstacle, CarvesThePassageOnlyWhileItStandsInIt) {
    for (const float yaw : {0.0f, 45.0f}) {
        SCOPED_TRACE(yaw);
        HeadlessWorld world(Options());
        GatedField field(yaw);
        field.AddGate();
        ASSERT_TRUE(MakeBuilder()->BuildNavMesh());
        world.Frames(1);
        EXPECT_EQ(field.Crossing(), Status::Partial) << "closed";

        field.Open();
        world.Frames(1);
        EXPECT_EQ(field.Crossing(), Status::Complete) << "open";
        field.Close();
        world.Frames(1);
        EXPECT_EQ(field.Crossing(), Status::Partial) << "closed again";

        field.obstacle->SetEnabled(false);
        world.Frames(1);
        EXPECT_EQ(field.Crossing(), Status::Complete) << "disabled";
        field.obstacle->SetEnabled(true);
        world.Frames(1);
        EXPECT_EQ(field.Crossing(), Status::Partial) << "enabled";
        field.leaf->SetActive(false);
        world.Frames(1);
        EXPECT_EQ(field.Crossing(), Status::Complete) << "inactive";
    }
}

// The game completes a gate in two steps of one frame: the footprint first (with an update of the mesh,
// which carves it like any construction), the leaf just after. By the next frame the footprint no
// longer counts and the farmer walks through the open gate while the leaf swings on its way.
TEST(NavMeshObstacle, AGateCompletedAfterTheBuildOpensForAnAgent) {
    HeadlessWorld world(Options());
    GatedField field(45.0f);
    NavMeshBuilder* builder = MakeBuilder();
    ASSERT_TRUE(builder->BuildNavMesh());
    EXPECT_EQ(field.Crossing(), Status::Complete) << "a gap in the wall";

    field.gate = field.ground.Construction(4, 4);
    ASSERT_TRUE(builder->UpdateNavMesh());
    EXPECT_EQ(field.Crossing(), Status::Partial) << "a footprint without a leaf yet blocks";
    field.AddGate();
    world.Frames(1);
    EXPECT_EQ(field.Crossing(), Status::Partial) << "the closed leaf blocks";

    SceneObject* body = SceneObject::Create("Farmer");
    body->SetPosition(field.ground.At(4.5f, 1.5f));
    auto* agent = body->AddComponent<PathAgent>();
    agent->speed = 3.0f;
    agent->acceleration = 2.1474836e9f;
    agent->radius = 0.25f;
    const Vec3 goal = field.ground.At(4.5f, 7.5f);
    agent->SetDestination(goal);
    world.Frames(30);
    EXPECT_LT(field.ground.Local(body->Position()).z, 4.0f) << "held at the closed gate";

    // The leaf swings open over a third of a second, as the gate's opener moves it.
    const Vec3 openPosition(0.5f, 0.0f, -0.5f);
    for (int frame = 1; frame <= 20; ++frame) {
        const float t = std::min(1.0f, static_cast<float>(frame) / 20.0f);
        field.leaf->SetLocalPosition(openPosition * t);
        field.leaf->SetLocalEulerAngles(Vec3(0.0f, -90.0f * t, 0.0f));
        world.Frames(1);
    }
    agent->SetDestination(goal + Vec3(0.001f, 0.0f, 0.0f)); // asked again, as the game does every frame
    ASSERT_TRUE(world.StepUntil([&] { return !agent->HasPath(); }, 10.0));
    EXPECT_LT(Maths::Distance(body->Position(), goal), 0.05f);
}
