// How long the browser build takes to build the navigation of a round's map, and to walk many agents,
// printed for the note (no benchmark library is built for the browser). The map is the one the native
// navigation benchmarks use (bench/NavigationBench.cpp): a round-30 map has 1,500 cells and a
// round-100 map 5,000. Run under node: node build/web-cmake/wildacre-nav-timing.js
#include "core/Layers.h"
#include "core/Random.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/navigation/NavigationWorld.h"
#include "platform/navigation/PathAgent.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Unit ground cells about twice as long as wide, a tenth rising one to four floors, a tree on one cell
// in twelve (any turn, scale 1 to 2), a few water holes, all under a node turned 45 degrees.
struct RoundMap {
    explicit RoundMap(int cells) {
        Random::Seed(7);
        const int width = static_cast<int>(std::lround(std::sqrt(static_cast<double>(cells) / 2.0)));
        const int length = cells / width;
        root = SceneObject::Create("StaticObjects");
        for (int i = 0; i < width; ++i) {
            for (int j = 0; j < length; ++j) {
                const float x = static_cast<float>(i) - static_cast<float>(width) * 0.5f + 0.5f;
                const float z = static_cast<float>(j) - static_cast<float>(length) * 0.5f + 0.5f;
                const bool kept = std::abs(x) <= 4.0f && std::abs(z) <= 4.0f;
                if (!kept && (i / 4 + j / 4) % 11 == 5 && i % 4 < 2 && j % 4 < 3) {
                    continue;
                }
                int floor = 0;
                Box(x, z, 0);
                if (!kept && Percentage() <= 0.1f) {
                    do {
                        Box(x, z, ++floor);
                    } while (floor < 4 && Percentage() <= 1.0f / 3.0f);
                }
                if (!kept && Percentage() <= 1.0f / 12.0f) {
                    SceneObject* tree = SceneObject::Create("Tree", root);
                    tree->SetLocalPosition(Vec3(x, static_cast<float>(floor + 1), z));
                    tree->SetLocalEulerAngles(Vec3(0.0f, static_cast<float>(Random::Range(0, 360)), 0.0f));
                    tree->SetLocalScale(Vec3(Random::Range(1.0f, 2.0f)));
                    auto* box = tree->AddComponent<BoxCollider>();
                    box->SetSize(Vec3(0.5f, 1.2f, 0.5f));
                    box->SetCenter(Vec3(0.0f, 0.6f, 0.0f));
                } else if (floor == 0) {
                    ground.emplace_back(x, 1.0f, z);
                }
            }
        }
        root->SetLocalEulerAngles(Vec3(0.0f, 45.0f, 0.0f));
    }

    void Box(float x, float z, int floor) {
        SceneObject* tile = SceneObject::Create("Land", root);
        tile->SetLocalPosition(Vec3(x, static_cast<float>(floor), z));
        auto* box = tile->AddComponent<BoxCollider>();
        box->SetSize(Vec3(1.0f));
        box->SetCenter(Vec3(0.0f, 0.5f, 0.0f));
    }

    SceneObject* root = nullptr;
    std::vector<Vec3> ground; // free ground, in the map's own frame
};

double Milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main() {
    for (int cells : {1500, 5000}) {
        for (int threads : {0, 1}) {
            Engine engine(std::make_unique<HeadlessBackend>());
            RoundMap map(cells);
            auto* builder = SceneObject::Create("NavMesh")->AddComponent<NavMeshBuilder>();
            builder->buildOnStart = false;
            builder->settings.buildThreads =
                threads; // 0: the builder's own choice; the browser build uses one
            std::vector<double> builds;
            for (int run = 0; run < 7; ++run) {
                const auto start = std::chrono::steady_clock::now();
                if (!builder->BuildNavMesh()) {
                    std::printf("the build failed\n");
                    return 1;
                }
                builds.push_back(Milliseconds(start));
            }
            NavigationWorld* world = NavigationWorld::Current();
            std::printf(
                "%d cells, %s: build %.1f ms (median of 7), %d tiles, %d polygons, %.0f square units\n",
                cells, threads == 1 ? "one thread" : "default threads", Median(builds), world->TileCount(),
                world->PolygonCount(), world->WalkableArea());
        }
    }
    {
        // A construction completes on a 5,000-cell map (carved into the tiles under it), then one that
        // stood there at the build is taken away (its tiles voxelised again).
        Engine engine(std::make_unique<HeadlessBackend>());
        RoundMap map(5000);
        const auto construction = [&](std::size_t cell) {
            SceneObject* structure = SceneObject::Create("BuildingStructure", map.root);
            structure->layer = Layers::Construction;
            structure->SetLocalPosition(map.ground[cell % map.ground.size()]);
            auto* box = structure->AddComponent<BoxCollider>();
            box->isTrigger = true;
            box->SetSize(Vec3(1.0f, 1.5f, 1.0f));
            box->SetCenter(Vec3(0.0f, 0.75f, 0.0f));
            return structure;
        };
        std::vector<SceneObject*> standing;
        for (std::size_t i = 0; i < 9; ++i) {
            standing.push_back(construction(i * 311 + 5));
        }
        auto* builder = SceneObject::Create("NavMesh")->AddComponent<NavMeshBuilder>();
        builder->buildOnStart = false;
        static_cast<void>(builder->BuildNavMesh());
        std::vector<double> placed;
        std::vector<double> removed;
        for (std::size_t i = 0; i < standing.size(); ++i) {
            SceneObject* added = construction(i * 7919 + 3);
            auto start = std::chrono::steady_clock::now();
            static_cast<void>(builder->UpdateNavMesh());
            placed.push_back(Milliseconds(start));
            DestroyImmediate(added);
            static_cast<void>(builder->UpdateNavMesh());
            DestroyImmediate(standing[i]);
            start = std::chrono::steady_clock::now();
            static_cast<void>(builder->UpdateNavMesh());
            removed.push_back(Milliseconds(start));
        }
        std::printf("a construction placed: %.2f ms, one from the build taken away: %.2f ms (medians of 9)\n",
                    Median(placed), Median(removed));
    }
    {
        // 500 agents crossing a 5,000-cell map: one frame of all of them.
        Engine engine(std::make_unique<HeadlessBackend>());
        RoundMap map(5000);
        auto* builder = SceneObject::Create("NavMesh")->AddComponent<NavMeshBuilder>();
        builder->buildOnStart = false;
        static_cast<void>(builder->BuildNavMesh());
        std::vector<PathAgent*> agents;
        for (int i = 0; i < 500; ++i) {
            SceneObject* body = SceneObject::Create("Animal");
            body->SetPosition(
                map.root->TransformPoint(map.ground[static_cast<std::size_t>(i * 7) % map.ground.size()]));
            agents.push_back(body->AddComponent<PathAgent>());
        }
        NavigationWorld* world = NavigationWorld::Current();
        world->Step(1.0f / 60.0f);
        for (std::size_t i = 0; i < agents.size(); ++i) {
            agents[i]->SetDestination(
                map.root->TransformPoint(map.ground[(i * 13 + 101) % map.ground.size()]));
        }
        std::vector<double> frames;
        for (int frame = 0; frame < 120; ++frame) {
            const auto start = std::chrono::steady_clock::now();
            world->Step(1.0f / 60.0f);
            frames.push_back(Milliseconds(start));
        }
        std::printf("500 agents: %.2f ms a frame (median of 120)\n", Median(frames));
    }
    return 0;
}
