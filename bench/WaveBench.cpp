#include "content/Content.h"
#include "core/Random.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Storage.h"
#include "player/Player.h"
#include "profile/SaveSystem.h"
#include "round/Gameplay.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

// One headless frame of a long round whose wild animals come only from its waves: the round of the
// argument is played from its start through two whole days (three waves, thirteen pickups a day),
// the farmer kept alive and short of his target, and then every frame of the third day is timed
// (one day of 1/60 s frames).
void BM_WaveRoundFrame(benchmark::State& state) {
    const int round = static_cast<int>(state.range(0));
    const auto folder =
        std::filesystem::temp_directory_path() / ("wildacre-bench-waves-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    Storage::SetPersistentDataPath(folder);
    const Log::Sink previous = Log::SetSink([](Log::Level, std::string_view) {});
    Resources::Clear();
    {
        Engine engine(std::make_unique<HeadlessBackend>());
        content::RegisterAll();
        Random::Seed(7);
        UserData profile;
        profile.currentRound = round;
        profile.isFirstTime = false;
        SaveSystem::Save(profile);
        engine.LoadSceneNow("Game");
        for (int i = 0; i < 3; ++i) {
            engine.Frame();
        }
        Gameplay* gameplay = engine.GetScene().FindComponent<Gameplay>();
        Player* farmer = gameplay->player->GetComponent<Player>();
        gameplay->StartRound();
        // No bite or pickup ends the round: the farmer cannot die or reach the target.
        auto keepPlaying = [&] {
            farmer->fullHealth = 1e9f;
            farmer->currentHealth = farmer->fullHealth;
            farmer->currentGold = 0;
        };
        while (gameplay->isStopped || gameplay->updateDifficultLevelTime < 2) {
            keepPlaying();
            engine.Frame();
        }
        // The wild population of the timed day, sampled once a second: it swells with each wave and
        // thins as the animals turn home.
        long long frames = 0;
        double wildSamples = 0.0;
        double mostWilds = 0.0;
        for (auto _ : state) {
            keepPlaying();
            engine.Frame();
            if (++frames % 60 == 0 && gameplay->wilds) {
                const double count = static_cast<double>(gameplay->wilds->ChildCount());
                wildSamples += count;
                mostWilds = std::max(mostWilds, count);
            }
        }
        if (gameplay->isStopped) {
            state.SkipWithError("the round ended while it was timed");
        }
        state.counters["wilds"] = frames >= 60 ? wildSamples / static_cast<double>(frames / 60) : 0.0;
        state.counters["mostWilds"] = mostWilds;
        state.counters["weight"] = gameplay->difficultLevel;
    }
    Resources::Clear();
    Log::SetSink(previous);
    Storage::ResetPersistentDataPath();
    std::filesystem::remove_all(folder);
}

BENCHMARK(BM_WaveRoundFrame)
    ->ArgName("round")
    ->Arg(10)
    ->Arg(30)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(144 * 60);

} // namespace
