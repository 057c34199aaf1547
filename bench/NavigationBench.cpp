#include "core/Layers.h"
#include "core/Random.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/navigation/NavigationWorld.h"
#include "platform/navigation/PathAgent.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// A map laid out as a round lays it: `cells` unit cells in a rectangle about twice as long as wide,
// ground tiles with a tenth of them rising one to four floors into cliffs, a tree on one cell in twelve
// (any turn, scale 1 to 2), a few water holes, all under a node turned 45 degrees.
struct BenchMap {
    explicit BenchMap(int cells) {
        Random::Seed(7);
        width = static_cast<int>(std::lround(std::sqrt(static_cast<double>(cells) / 2.0)));
        length = cells / width;
        root = SceneObject::Create("StaticObjects");
        for (int i = 0; i < width; ++i) {
            for (int j = 0; j < length; ++j) {
                const float x = static_cast<float>(i) - static_cast<float>(width) * 0.5f + 0.5f;
                const float z = static_cast<float>(j) - static_cast<float>(length) * 0.5f + 0.5f;
                const bool protectedCell = std::abs(x) <= 4.0f && std::abs(z) <= 4.0f;
                if (!protectedCell && (i / 4 + j / 4) % 11 == 5 && i % 4 < 2 && j % 4 < 3) {
                    continue; // water
                }
                int floor = 0;
                Tile(x, z, 0);
                if (!protectedCell && Percentage() <= 0.1f) {
                    do {
                        Tile(x, z, ++floor);
                    } while (floor < 4 && Percentage() <= 1.0f / 3.0f);
                }
                if (!protectedCell && Percentage() <= 1.0f / 12.0f) {
                    Tree(x, z, floor + 1);
                } else if (floor == 0) {
                    ground.push_back(root->TransformPoint(Vec3(x, 1.0f, z)));
                    groundCells.emplace_back(x, z);
                }
            }
        }
        root->SetLocalEulerAngles(Vec3(0.0f, 45.0f, 0.0f));
        for (Vec3& point : ground) {
            point = Maths::AngleAxis(45.0f, Maths::Up) * point;
        }
    }

    void Tile(float x, float z, int floor) {
        SceneObject* tile = SceneObject::Create("Land", root);
        tile->SetLocalPosition(Vec3(x, static_cast<float>(floor), z));
        auto* box = tile->AddComponent<BoxCollider>();
        box->SetSize(Vec3(1.0f));
        box->SetCenter(Vec3(0.0f, 0.5f, 0.0f));
    }

    void Tree(float x, float z, int height) {
        SceneObject* tree = SceneObject::Create("Tree", root);
        tree->SetLocalPosition(Vec3(x, static_cast<float>(height), z));
        tree->SetLocalEulerAngles(Vec3(0.0f, static_cast<float>(Random::Range(0, 360)), 0.0f));
        tree->SetLocalScale(Vec3(Random::Range(1.0f, 2.0f)));
        auto* box = tree->AddComponent<BoxCollider>();
        box->SetSize(Vec3(0.5f, 1.2f, 0.5f));
        box->SetCenter(Vec3(0.0f, 0.6f, 0.0f));
    }

    // A construction's footprint on a ground cell, as a completed construction carries it.
    SceneObject* Construction(const Vec2& cell) {
        SceneObject* structure = SceneObject::Create("BuildingStructure", root);
        structure->layer = Layers::Construction;
        structure->SetLocalPosition(Vec3(cell.x, 1.0f, cell.y));
        auto* box = structure->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->SetSize(Vec3(1.0f, 1.5f, 1.0f));
        box->SetCenter(Vec3(0.0f, 0.75f, 0.0f));
        return structure;
    }

    int width = 0;
    int length = 0;
    SceneObject* root = nullptr;
    std::vector<Vec3> ground;      // world points on free ground
    std::vector<Vec2> groundCells; // the same cells in the map's own frame
};

NavMeshBuilder* Builder() {
    auto* builder = SceneObject::Create("NavMesh")->AddComponent<NavMeshBuilder>();
    builder->buildOnStart = false;
    return builder;
}

void BuildMesh(benchmark::State& state, int threads) {
    Engine engine(std::make_unique<HeadlessBackend>());
    BenchMap map(static_cast<int>(state.range(0)));
    NavMeshBuilder* builder = Builder();
    builder->settings.buildThreads = threads;
    for (auto _ : state) {
        if (!builder->BuildNavMesh()) {
            state.SkipWithError("the build failed");
            break;
        }
    }
    NavigationWorld* world = NavigationWorld::Current();
    state.counters["tiles"] = world->TileCount();
    state.counters["polygons"] = world->PolygonCount();
}

// The full build at a round's start, the scene scan included, with the tiles voxelised on the threads
// the builder takes by default (up to four).
void BM_NavMeshBuild(benchmark::State& state) {
    BuildMesh(state, 0);
}
BENCHMARK(BM_NavMeshBuild)->Arg(1500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The same on one thread, as on a platform without threads.
void BM_NavMeshBuildOneThread(benchmark::State& state) {
    BuildMesh(state, 1);
}
BENCHMARK(BM_NavMeshBuildOneThread)->Arg(1500)->Arg(5000)->Unit(benchmark::kMillisecond);

// One construction completes on a 5,000-cell map: the builder looks at the scene again and carves the
// new footprint into the tiles under it. Taking it away again is not timed.
void BM_NavMeshConstructionUpdate(benchmark::State& state) {
    Engine engine(std::make_unique<HeadlessBackend>());
    BenchMap map(5000);
    NavMeshBuilder* builder = Builder();
    if (!builder->BuildNavMesh()) {
        state.SkipWithError("the navigation mesh was not built");
        return;
    }
    std::size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        next = (next + 7919) % map.groundCells.size();
        SceneObject* construction = map.Construction(map.groundCells[next]);
        state.ResumeTiming();
        benchmark::DoNotOptimize(builder->UpdateNavMesh());
        state.PauseTiming();
        DestroyImmediate(construction);
        benchmark::DoNotOptimize(builder->UpdateNavMesh());
        engine.Frame(0.0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NavMeshConstructionUpdate)->Unit(benchmark::kMillisecond);

// The part of every update that reads the scene: the solid boxes of a 5,000-cell map.
void BM_NavMeshSceneScan(benchmark::State& state) {
    Engine engine(std::make_unique<HeadlessBackend>());
    BenchMap map(5000);
    NavMeshBuilder* builder = Builder();
    for (auto _ : state) {
        benchmark::DoNotOptimize(builder->CollectBoxes());
    }
}
BENCHMARK(BM_NavMeshSceneScan)->Unit(benchmark::kMillisecond);

// One frame of agents wandering a 5,000-cell map as idle animals do: each walks to a random point up to
// ten units away on both axes and, once it has stood for a second, picks the next.
void BM_PathAgents(benchmark::State& state) {
    Engine engine(std::make_unique<HeadlessBackend>());
    BenchMap map(5000);
    if (!Builder()->BuildNavMesh()) {
        state.SkipWithError("the navigation mesh was not built");
        return;
    }
    const auto count = static_cast<int>(state.range(0));
    struct Walker {
        PathAgent* agent;
        int restFrames;
    };
    std::vector<Walker> walkers;
    for (int i = 0; i < count; ++i) {
        SceneObject* body = SceneObject::Create("Animal");
        body->SetPosition(
            map.ground[static_cast<std::size_t>(Random::Range(0, static_cast<int>(map.ground.size())))]);
        auto* agent = body->AddComponent<PathAgent>();
        const int level = Random::Range(0, 5);
        agent->speed = 1.5f * Random::Range(1.0f, 2.0f);
        agent->angularSpeed = 360.0f;
        agent->acceleration = 2.1474836e9f;
        agent->radius = 0.0625f * static_cast<float>(level + 1);
        agent->height = 0.1f;
        walkers.push_back({agent, Random::Range(0, 60)});
    }
    const auto wander = [&] {
        for (Walker& walker : walkers) {
            if (walker.agent->Velocity() != Vec3(0.0f)) {
                continue;
            }
            if (--walker.restFrames <= 0) {
                walker.restFrames = 60;
                const Vec3 at = walker.agent->Object()->Position();
                walker.agent->SetDestination(
                    at + Vec3(Random::Range(-10.0f, 10.0f), 0.0f, Random::Range(-10.0f, 10.0f)));
            }
        }
    };
    for (int frame = 0; frame < 120; ++frame) {
        wander();
        engine.Frame(1.0 / 60.0);
    }
    NavigationWorld* navigation = NavigationWorld::Current();
    for (auto _ : state) {
        wander();
        navigation->Step(1.0f / 60.0f);
    }
    int moving = 0;
    for (const Walker& walker : walkers) {
        moving += walker.agent->Velocity() != Vec3(0.0f) ? 1 : 0;
    }
    state.counters["moving"] = moving;
}
BENCHMARK(BM_PathAgents)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
