#include "content/Content.h"
#include "core/Random.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "round/Gameplay.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A round start's map work, done in one frame of the game: clone "Map", build the map into it and
// turn it, then (with `withNavigation`) rebuild the navigation mesh over it. Out of line, so that a
// profiler can be pointed at the timed work alone
// (valgrind --tool=callgrind --toggle-collect='*TimedRoundStart*').
[[gnu::noinline]] void TimedRoundStart(Gameplay& gameplay, unsigned seed, bool withNavigation) {
    gameplay.CloneMap();
    gameplay.SetUpRound();
    Random::Seed(seed);
    gameplay.DrawLandNames();
    gameplay.SetMapBudgets();
    gameplay.BuildMap();
    if (withNavigation) {
        gameplay.BuildNavigation();
    }
}

// Rounds are the benchmark's argument; every iteration draws a new map, and the last one is
// destroyed as a round's end destroys it, outside the timing.
void RoundMap(benchmark::State& state, bool withNavigation) {
    Resources::Clear();
    Engine engine(std::make_unique<HeadlessBackend>());
    content::RegisterAll();
    SceneObject* navigation = SceneObject::Create("NavMesh");
    NavMeshBuilder* builder = navigation->AddComponent<NavMeshBuilder>();
    SceneObject* holder = SceneObject::Create("Gameplay");
    Gameplay* gameplay = holder->AddComponent<Gameplay>();
    gameplay->SetEnabled(false); // only its map operations are wanted, not the scene's round loop
    gameplay->round = static_cast<int>(state.range(0));
    gameplay->navigationBuilder = builder;

    unsigned seed = 1;
    long long tiles = 0;
    for (auto _ : state) {
        TimedRoundStart(*gameplay, seed++, withNavigation);
        state.PauseTiming();
        tiles += gameplay->map->Find("StaticObjects/Lands")->ChildCount();
        DestroyImmediate(gameplay->map.Get());
        engine.Frame(0.0); // frees what was destroyed
        state.ResumeTiming();
    }
    state.counters["tiles"] =
        benchmark::Counter(static_cast<double>(tiles) / static_cast<double>(state.iterations()));
}

void BM_GenerateMap(benchmark::State& state) {
    RoundMap(state, false);
}
void BM_GenerateMapAndNavMesh(benchmark::State& state) {
    RoundMap(state, true);
}
// The figure a round start is held to: round 100's map and mesh within one frame.
void BM_RoundStart(benchmark::State& state) {
    RoundMap(state, true);
}

BENCHMARK(BM_GenerateMap)->Arg(1)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateMapAndNavMesh)->Arg(1)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundStart)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace
