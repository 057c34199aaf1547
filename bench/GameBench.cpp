// Whole frames of the game, headless: the start-up to the first menu frame and a whole day of a round
// (a round's frame with its animals is in AnimalBench.cpp, its start in RoundBench.cpp).
#include "GameSession.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "round/Gameplay.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// From nothing to the first frame of the menu: the content registered, the scene built, one frame.
void BM_Startup(benchmark::State& state) {
    for (auto _ : state) {
        auto session = std::make_unique<GameSession>(std::make_unique<HeadlessBackend>());
        benchmark::DoNotOptimize(session->GetGameplay());
        state.PauseTiming(); // the teardown is no part of the start
        session.reset();
        state.ResumeTiming();
    }
}

// A whole 144-second day of a round, frame by frame; `realtime` says how many times faster than the
// day itself it runs.
void BM_RoundDay(benchmark::State& state) {
    GameSession session(std::make_unique<HeadlessBackend>());
    if (!session.StartRound(static_cast<int>(state.range(0)))) {
        state.SkipWithError("the round did not start");
        return;
    }
    constexpr int DayFrames = 144 * 60;
    for (auto _ : state) {
        session.Frames(DayFrames);
    }
    state.counters["realtime"] =
        benchmark::Counter(144.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Startup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundDay)->Arg(30)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
