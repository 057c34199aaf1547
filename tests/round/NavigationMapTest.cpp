// The round's navigation mesh: tiles written straight from the map's columns make the same mesh as the
// general voxel steps, on maps of several rounds.
#include "core/Random.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/navigation/NavigationWorld.h"
#include "platform/scene/SceneObject.h"
#include "round/Gameplay.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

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

    struct Case {
        int round;
        unsigned seed;
    };
    for (const Case c : {Case{1, 1}, Case{10, 3}, Case{30, 7}, Case{60, 2}}) {
        SCOPED_TRACE("round " + std::to_string(c.round) + ", seed " + std::to_string(c.seed));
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

} // namespace
