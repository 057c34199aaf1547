#include "platform/navigation/NavMeshBuilder.h"

#include "NavTestGround.h"
#include "platform/navigation/NavigationWorld.h"
#include "platform/scene/SceneObject.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

HeadlessWorld::Options Options() {
    return {.registerContent = false, .frameSeconds = 1.0 / 60.0};
}

float Length(const std::vector<Vec3>& corners) {
    float total = 0.0f;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        total += Maths::Distance(corners[i - 1], corners[i]);
    }
    return total;
}

// Whether any stretch of the path passes over the cell (i, j) of the patch.
bool Crosses(const NavTestGround& ground, const std::vector<Vec3>& corners, int i, int j) {
    for (std::size_t k = 1; k < corners.size(); ++k) {
        for (int step = 0; step <= 100; ++step) {
            const Vec3 local =
                ground.Local(Maths::Lerp(corners[k - 1], corners[k], static_cast<float>(step) / 100.0f));
            if (local.x > static_cast<float>(i) && local.x < static_cast<float>(i + 1) &&
                local.z > static_cast<float>(j) && local.z < static_cast<float>(j + 1)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// A path across a turned field runs straight; after a box is added in its way and the mesh updated it
// goes round the box, and once the box is gone it runs straight again. What the box is decides whether
// it blocks: a construction's trigger footprint and a raised tile do, a scenery trigger does not.
TEST(NavMeshBuilder, UpdatedMeshMakesPathsGoRoundANewBox) {
    struct Case {
        const char* what;
        int layer;
        bool trigger;
        float height;
        bool blocks;
    };
    const Case cases[] = {
        {"construction footprint", Layers::Construction, true, 1.5f, true},
        {"raised tile", Layers::Default, false, 1.0f, true},
        {"step lower than a climb", Layers::Default, false, 0.2f, false},
        {"scenery trigger", Layers::Default, true, 1.5f, false},
        {"farmer's volume", Layers::Farmer, false, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessWorld world(Options());
        NavTestGround ground(45.0f);
        ground.Field(10, 10);
        NavMeshBuilder* builder = MakeBuilder();
        ASSERT_TRUE(builder->BuildNavMesh());
        EXPECT_NEAR(builder->gridYawDegrees, 45.0f, 0.01f);
        NavigationWorld& navigation = *NavigationWorld::Current();
        const Vec3 from = ground.At(1.5f, 5.5f);
        const Vec3 to = ground.At(8.5f, 5.5f);
        std::vector<Vec3> corners;
        ASSERT_EQ(navigation.CalculatePath(from, to, corners), NavigationWorld::PathStatus::Complete);
        ASSERT_EQ(corners.size(), 2u);
        const float straight = Length(corners);

        SceneObject* box = SceneObject::Create("Box", ground.root);
        box->layer = c.layer;
        box->SetLocalPosition(Vec3(5.5f, 1.0f, 5.5f));
        auto* collider = box->AddComponent<BoxCollider>();
        collider->isTrigger = c.trigger;
        collider->SetSize(Vec3(1.0f, c.height, 1.0f));
        collider->SetCenter(Vec3(0.0f, c.height * 0.5f, 0.0f));
        ASSERT_TRUE(builder->UpdateNavMesh());
        ASSERT_EQ(navigation.CalculatePath(from, to, corners), NavigationWorld::PathStatus::Complete);
        if (c.blocks) {
            EXPECT_GT(corners.size(), 2u);
            EXPECT_FALSE(Crosses(ground, corners, 5, 5));
            EXPECT_GT(Length(corners), straight + 0.2f);
        } else {
            EXPECT_EQ(corners.size(), 2u);
        }

        DestroyImmediate(box);
        ASSERT_TRUE(builder->UpdateNavMesh());
        ASSERT_EQ(navigation.CalculatePath(from, to, corners), NavigationWorld::PathStatus::Complete);
        EXPECT_EQ(corners.size(), 2u);
        EXPECT_NEAR(Length(corners), straight, 1e-3f);
    }
}

// Nobody stands on a construction or inside a tree, and a cliff top is ground only for whoever is up
// there: the ground around a raised tile cannot reach its top.
TEST(NavMeshBuilder, CoveredTopsAndCliffsAreNotReachableGround) {
    HeadlessWorld world(Options());
    NavTestGround ground(45.0f);
    ground.Field(9, 9);
    ground.Tile(2, 2, 1);
    SceneObject* tree = SceneObject::Create("Tree", ground.root);
    tree->SetLocalPosition(Vec3(6.5f, 1.0f, 6.5f));
    tree->SetLocalEulerAngles(Vec3(0.0f, 17.0f, 0.0f)); // trees stand at any turn
    auto* trunk = tree->AddComponent<BoxCollider>();
    trunk->SetSize(Vec3(0.6f, 2.0f, 0.6f));
    trunk->SetCenter(Vec3(0.0f, 1.0f, 0.0f));
    ground.Construction(6, 2);
    ASSERT_TRUE(MakeBuilder()->BuildNavMesh());
    NavigationWorld& navigation = *NavigationWorld::Current();

    struct Case {
        const char* what;
        float x, z;
        float expectedTop;
    };
    // Where an agent dropped from high above lands: on top of the column only where that top is ground.
    const Case cases[] = {
        {"cliff top", 2.5f, 2.5f, 2.0f},
        {"beside the cliff", 4.5f, 2.5f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vec3 nearest;
        ASSERT_TRUE(navigation.SamplePosition(ground.At(c.x, c.z, c.expectedTop + 0.5f),
                                              Vec3(0.2f, 1.0f, 0.2f), nearest));
        EXPECT_NEAR(nearest.y, c.expectedTop, 0.06f);
    }
    // Whatever ground the nearest search finds around a construction or a tree lies off its footprint.
    struct Covered {
        const char* what;
        float x, z, top;
    };
    const Covered covered[] = {{"construction", 6.5f, 2.5f, 2.5f}, {"tree", 6.5f, 6.5f, 3.0f}};
    for (const Covered& c : covered) {
        SCOPED_TRACE(c.what);
        for (const float y : {1.0f, c.top}) {
            Vec3 nearest;
            if (navigation.SamplePosition(ground.At(c.x, c.z, y), Vec3(0.2f, 0.5f, 0.2f), nearest)) {
                const Vec3 local = ground.Local(nearest);
                EXPECT_GT(std::hypot(local.x - c.x, local.z - c.z), 0.5f) << "at height " << y;
            }
        }
    }
    std::vector<Vec3> corners;
    EXPECT_EQ(navigation.CalculatePath(ground.At(4.5f, 4.5f), ground.At(2.5f, 2.5f, 2.0f), corners),
              NavigationWorld::PathStatus::Partial)
        << "a one-unit cliff is not climbed";
}

// The grid's turn is taken from the boxes most of which share it (the tiles), whatever a few others
// (trees at random turns) say, and across the wrap from 90 back to 0 degrees.
TEST(NavMeshBuilder, DetectsTheGridTurnFromMostBoxes) {
    for (const float yaw : {0.0f, 30.0f, 45.0f, 89.98f, 135.0f, -45.0f}) {
        SCOPED_TRACE(yaw);
        std::vector<NavBox> boxes;
        for (int i = 0; i < 20; ++i) {
            NavBox tile;
            tile.rotation = Maths::Euler(
                0.0f, yaw + static_cast<float>(i % 4) * 90.0f + (i % 2 ? 0.003f : -0.003f), 0.0f);
            boxes.push_back(tile);
        }
        for (int i = 0; i < 8; ++i) {
            NavBox tree;
            tree.rotation = Maths::Euler(0.0f, static_cast<float>(i * 37 + 5), 0.0f);
            boxes.push_back(tree);
        }
        float expected = std::fmod(yaw, 90.0f);
        expected += expected < 0.0f ? 90.0f : 0.0f;
        float found = NavMeshBuilder::DetectGridYaw(boxes);
        float difference = std::abs(found - expected);
        difference = std::min(difference, 90.0f - difference);
        EXPECT_LT(difference, 0.01f) << found;
    }
}
