// The round's navigation mesh: tiles written straight from the map's columns make the same mesh as the
// general voxel steps, on maps of several rounds; a round started after another gets the map and the
// mesh a fresh start would.
#include "core/Random.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/navigation/NavigationWorld.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Rendering.h"
#include "platform/scene/SceneObject.h"
#include "round/Gameplay.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct MeshFigures {
    int polygons = 0;
    double area = 0.0;
    std::vector<NavigationWorld::PathStatus> statuses;
    std::vector<std::size_t> corners;
};

TEST(NavigationMap, ColumnTilesMakeTheSameMeshAsTheVoxelSteps) {
    HeadlessWorld world;
    NavMeshBuilder* builder = SceneObject::Create("NavMesh")->AddComponent<NavMeshBuilder>();
    builder->buildOnStart = false;
    Gameplay* gameplay = SceneObject::Create("Gameplay")->AddComponent<Gameplay>();
    gameplay->SetEnabled(false); // its map steps only
    gameplay->navigationBuilder = builder;

    // Agents of other widths erode the ground further or less far from its edges, over as many cells.
    struct Case {
        int round;
        unsigned seed;
        float agentRadius;
    };
    for (const Case c : {Case{1, 1, 0.3f}, Case{10, 3, 0.3f}, Case{30, 7, 0.3f}, Case{60, 2, 0.3f},
                         Case{30, 4, 0.1f}, Case{30, 5, 0.65f}}) {
        SCOPED_TRACE("round " + std::to_string(c.round) + ", seed " + std::to_string(c.seed) + ", radius " +
                     std::to_string(c.agentRadius));
        builder->settings.agentRadius = c.agentRadius;
        gameplay->round = c.round;
        gameplay->CloneMap();
        gameplay->SetUpRound();
        Random::Seed(c.seed);
        gameplay->DrawLandNames();
        gameplay->SetMapBudgets();
        gameplay->BuildMap();

        const auto measure = [&](bool voxelEveryTile) {
            builder->settings.voxelEveryTile = voxelEveryTile;
            gameplay->BuildNavigation();
            const NavigationWorld& navigation = *NavigationWorld::Current();
            MeshFigures figures;
            figures.polygons = navigation.PolygonCount();
            figures.area = navigation.WalkableArea();
            // Paths from the start zone to every tenth free tile.
            for (std::size_t i = 0; i < gameplay->lands.size(); i += 10) {
                std::vector<Vec3> corners;
                figures.statuses.push_back(
                    navigation.CalculatePath(Vec3(0.0f), gameplay->lands[i]->Position(), corners));
                figures.corners.push_back(corners.size());
            }
            return figures;
        };
        const MeshFigures columns = measure(false);
        const MeshFigures voxels = measure(true);
        ASSERT_GT(voxels.area, 1.0);
        EXPECT_NEAR(columns.area, voxels.area, voxels.area * 1e-4);
        EXPECT_EQ(columns.polygons, voxels.polygons);
        EXPECT_EQ(columns.statuses, voxels.statuses);
        EXPECT_EQ(columns.corners, voxels.corners);
        DestroyImmediate(gameplay->map.Get());
    }
}

// Everything of a round's map and mesh that a round goes on to use, floats written exactly.
class RoundRecord {
public:
    void Add(const char* what, const Vec3& value) {
        char text[160];
        std::snprintf(text, sizeof text, "%s %a %a %a\n", what, static_cast<double>(value.x),
                      static_cast<double>(value.y), static_cast<double>(value.z));
        lines += text;
    }
    void Add(const char* what, const std::string& value) { lines += std::string(what) + " " + value + "\n"; }
    void Add(const char* what, double value) {
        char text[80];
        std::snprintf(text, sizeof text, "%s %a\n", what, value);
        lines += text;
    }

    // Each object's name, placement, boxes and shading, in the order they were made.
    void AddObjects(const SceneObject& container) {
        for (int i = 0; i < container.ChildCount(); ++i) {
            const SceneObject& object = *container.Child(i);
            Add("object", object.Name());
            Add("position", object.Position());
            Add("euler", object.LocalEulerAngles());
            Add("scale", object.LocalScale());
            for (const BoxCollider* box : object.GetComponents<BoxCollider>()) {
                Add("box", box->Size());
                Add("centre", box->Center());
                Add("box on", box->IsActiveAndEnabled() ? 1.0 : 0.0);
            }
            for (const MeshRenderer* renderer : object.GetComponentsInChildren<MeshRenderer>(true)) {
                Add("casts", renderer->castShadows ? 1.0 : 0.0);
            }
        }
    }

    const std::string& Text() const { return lines; }

private:
    std::string lines;
};

// Starts a round's map and mesh as a round start does and records them, with paths from the start
// zone to every seventh free tile.
std::string StartRound(Gameplay& gameplay, int round, unsigned seed) {
    if (gameplay.map) {
        DestroyImmediate(gameplay.map.Get()); // the end of the round before
    }
    gameplay.round = round;
    gameplay.CloneMap();
    gameplay.SetUpRound();
    Random::Seed(seed);
    gameplay.DrawLandNames();
    gameplay.SetMapBudgets();
    gameplay.BuildMap();
    gameplay.BuildNavigation();

    RoundRecord record;
    record.AddObjects(*gameplay.map->Find("StaticObjects/Lands"));
    record.AddObjects(*gameplay.trees);
    const NavigationWorld& navigation = *NavigationWorld::Current();
    record.Add("polygons", static_cast<double>(navigation.PolygonCount()));
    record.Add("area", navigation.WalkableArea());
    for (std::size_t i = 0; i < gameplay.lands.size(); i += 7) {
        record.Add("free", gameplay.lands[i]->Position());
        std::vector<Vec3> corners;
        record.Add("path", static_cast<double>(
                               navigation.CalculatePath(Vec3(0.0f), gameplay.lands[i]->Position(), corners)));
        for (const Vec3& corner : corners) {
            record.Add("corner", corner);
        }
    }
    return record.Text();
}

// The scene a round start needs for its map and mesh; the gameplay runs its map steps only.
struct RoundStage {
    HeadlessWorld world;
    NavMeshBuilder* builder = nullptr;
    Gameplay* gameplay = nullptr;

    RoundStage() {
        builder = SceneObject::Create("NavMesh")->AddComponent<NavMeshBuilder>();
        builder->buildOnStart = false;
        gameplay = SceneObject::Create("Gameplay")->AddComponent<Gameplay>();
        gameplay->SetEnabled(false);
        gameplay->navigationBuilder = builder;
    }
};

TEST(NavigationMap, ARoundStartedAfterAnotherGetsTheMapAndMeshOfAFreshStart) {
    struct Case {
        int round;
        unsigned seed;
    };
    // Rounds in a row on one stage, a smaller map before a larger one and the other way round.
    const Case rounds[] = {{30, 4}, {60, 2}, {10, 9}, {10, 9}};
    std::vector<std::string> inARow;
    {
        RoundStage stage;
        for (const Case& c : rounds) {
            inARow.push_back(StartRound(*stage.gameplay, c.round, c.seed));
        }
    }
    for (std::size_t i = 1; i < std::size(rounds); ++i) {
        SCOPED_TRACE("round " + std::to_string(rounds[i].round) + ", seed " + std::to_string(rounds[i].seed));
        RoundStage fresh;
        const std::string alone = StartRound(*fresh.gameplay, rounds[i].round, rounds[i].seed);
        ASSERT_GT(alone.size(), 1000u);
        EXPECT_TRUE(alone == inARow[i]) << "the round after another differs from a fresh start";
    }
}

} // namespace
