// Walls look at their four grid neighbours: a wall between two in a line is a straight segment
// running along them, any other wall a post; paths go round what is built.
#include "BuildRound.h"
#include "platform/navigation/NavigationWorld.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Resources.h"

#include <gtest/gtest.h>

namespace {

const Vec3 SlotSteps[4] = {{-0.70710677f, 0.0f, -0.70710677f},
                           {-0.70710677f, 0.0f, 0.70710677f},
                           {0.70710677f, 0.0f, 0.70710677f},
                           {0.70710677f, 0.0f, -0.70710677f}};

const Mesh* ShapeOf(const Wall& wall) {
    const auto* renderer =
        wall.buildingStructure ? wall.buildingStructure->GetComponent<MeshRenderer>() : nullptr;
    return renderer != nullptr ? renderer->mesh : nullptr;
}
const Mesh* Segment(int level) {
    return Resources::Load<Mesh>("Construction/Defense/Wall/Meshes/Wall" + std::to_string(level));
}
const Mesh* Post(int level) {
    return Resources::Load<Mesh>("Construction/Defense/Wall/Meshes/BaseWall" + std::to_string(level));
}

// Three free tiles in a line along `slot`, each a few steps from the farmer, with free tiles on both
// sides of the middle one. Each is built from where he stands now (see ReturnTo), and the corner's
// tile beside the middle one (along slot + 1) lies on his side of the line, where the walls do not
// hide it from the camera behind him.
std::vector<SceneObject*> LineAwayFromFarmer(const BuildRound& round, int slot) {
    const Vec3 feet = round.Body()->Position() - Vec3(0.0f, 1.0f, 0.0f);
    const auto away = [&feet](const SceneObject* tile) {
        return tile != nullptr ? Maths::Distance(tile->Position(), feet) : 0.0f;
    };
    for (SceneObject* first : round.FreeTilesNear(round.Body()->Position())) {
        std::vector<SceneObject*> line = round.Line(first, slot, 3);
        bool fits = line.size() == 3 && line.back() != nullptr;
        for (const SceneObject* tile : line) {
            fits = fits && away(tile) > 1.6f && away(tile) < 5.0f;
        }
        if (!fits) {
            continue;
        }
        const SceneObject* corner = round.Neighbour(line[1], (slot + 1) % 4);
        if (corner != nullptr && away(corner) > 1.6f && away(corner) < away(line[1]) &&
            round.Neighbour(line[1], (slot + 3) % 4) != nullptr) {
            return line;
        }
    }
    return {};
}

float PathLength(const Vec3& from, const Vec3& to) {
    std::vector<Vec3> corners;
    if (NavigationWorld::Current()->CalculatePath(from, to, corners) !=
        NavigationWorld::PathStatus::Complete) {
        return -1.0f;
    }
    float length = 0.0f;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        length += Maths::Distance(corners[i - 1], corners[i]);
    }
    return length;
}

} // namespace

TEST(WallJoining, TheMiddleOfThreeWallsInALineIsASegmentAlongThemAndACornerMakesItAPost) {
    struct Case {
        const char* what;
        int slot;         // the line runs along this slot and its opposite
        bool middleLast;  // the middle wall is completed last (else it re-joins when the third is)
        bool rotationFix; // the extra quarter turn of a segment along slots 0 and 2
    };
    const Case cases[] = {
        {"along slots 1 and 3, built in order", 1, false, false},
        {"along slots 0 and 2, middle built last", 2, true, true},
        {"along slots 0 and 2, built in order", 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuildRound round;
        ASSERT_TRUE(round.started);
        round.farmer->GoldUpdate(1000);
        const std::vector<SceneObject*> line = LineAwayFromFarmer(round, c.slot);
        ASSERT_EQ(line.size(), 3u) << "no room for a line here";
        const Vec3 middleTop = line[1]->Position() + Vec3(0.0f, 1.0f, 0.0f);
        const Vec3 across = SlotSteps[(c.slot + 1) % 4];
        const float before = PathLength(middleTop + across * 1.2f, middleTop - across * 1.2f);
        EXPECT_NEAR(before, 2.4f, 0.05f) << "open ground: a straight path";

        const int order[3] = {0, c.middleLast ? 2 : 1, c.middleLast ? 1 : 2};
        const Vec3 start = round.Body()->Position();
        Wall* walls[3] = {};
        for (int index : order) {
            walls[index] = round.Build<Wall>(BuildRound::WallItem, line[static_cast<std::size_t>(index)]);
            ASSERT_NE(walls[index], nullptr) << "wall " << index;
            round.ReturnTo(start);
        }
        Wall& middle = *walls[1];
        EXPECT_EQ(ShapeOf(middle), Segment(1));
        EXPECT_EQ(middle.RotationFix(), c.rotationFix);
        // The segment is modelled along its own x: it must run along the line.
        const Vec3 along = middle.buildingStructure->Right();
        EXPECT_NEAR(std::abs(glm::dot(along, SlotSteps[c.slot])), 1.0f, 1e-4f);
        EXPECT_NEAR(along.y, 0.0f, 1e-4f);
        EXPECT_EQ(ShapeOf(*walls[0]), Post(1));
        EXPECT_EQ(ShapeOf(*walls[2]), Post(1));

        // The mesh now has the line in it: the way across goes round its ends.
        EXPECT_GT(PathLength(middleTop + across * 1.2f, middleTop - across * 1.2f), 3.0f);

        // A fourth wall beside the middle one turns the line into a corner: the middle becomes a post
        // and keeps its turn; the ends, two steps from the new wall, stay as they were.
        const Quat turned = middle.buildingStructure->Rotation();
        Wall* corner = round.Build<Wall>(BuildRound::WallItem, round.Neighbour(line[1], (c.slot + 1) % 4));
        ASSERT_NE(corner, nullptr);
        EXPECT_EQ(ShapeOf(middle), Post(1));
        EXPECT_EQ(middle.RotationFix(), c.rotationFix);
        EXPECT_LT(Maths::Angle(middle.buildingStructure->Rotation(), turned), 0.01f);
        EXPECT_EQ(ShapeOf(*corner), Post(1));
        EXPECT_EQ(ShapeOf(*walls[0]), Post(1));
        EXPECT_EQ(round.farmer->walls.size(), 4u);
    }
}

TEST(WallJoining, ANeighbourCountsWithinAHundredthOfAUnitOfItsSlot) {
    const Vec3 slot = SlotSteps[2];
    struct Case {
        Vec3 off;
        bool joins;
    };
    const Case cases[] = {{{0.005f, 0.0f, 0.0f}, true},
                          {{0.0f, 0.0f, -0.0099f}, true},
                          {{0.007f, 0.007f, 0.0f}, true},
                          {{0.02f, 0.0f, 0.0f}, false},
                          {{0.008f, 0.0f, 0.008f}, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(Wall::Compare(slot + c.off, slot), c.joins) << c.off.x << " " << c.off.y << " " << c.off.z;
        EXPECT_EQ(Gate::Compare(slot + c.off, slot), c.joins);
    }
}
