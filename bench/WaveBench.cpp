// Long rounds whose wild animals come only from their waves: the round of the argument is played from
// its start through two whole days (three waves, thirteen pickups a day) with the farmer kept alive
// and short of his target, and then the frames of the third day are timed.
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

#ifdef WILDACRE_HAS_SDL
#include "platform/backend/gles/GlFrame.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/scene/Input.h"

#endif

#include <algorithm>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

constexpr int DayFrames = 144 * 60;

// The game scene on the headless back end, its round played into its third day.
class WaveRound {
public:
    explicit WaveRound(int round)
        : folder(std::filesystem::temp_directory_path() /
                 ("wildacre-bench-waves-" + std::to_string(::getpid()))),
          previousSink(Log::SetSink([](Log::Level, std::string_view) {})) {
        std::filesystem::create_directories(folder);
        Storage::SetPersistentDataPath(folder);
        Resources::Clear();
        engine = std::make_unique<Engine>(std::make_unique<HeadlessBackend>());
        content::RegisterAll();
        Random::Seed(7);
        UserData profile;
        profile.currentRound = round;
        profile.isFirstTime = false;
        saved = SaveSystem::Save(profile).Ok();
        engine->LoadSceneNow("Game");
        for (int i = 0; i < 3; ++i) {
            engine->Frame();
        }
        gameplay = engine->GetScene().FindComponent<Gameplay>();
        farmer = gameplay->player->GetComponent<Player>();
        gameplay->StartRound();
        while (gameplay->isStopped || gameplay->updateDifficultLevelTime < 2) {
            Frame();
        }
    }
    ~WaveRound() {
        engine.reset();
        Resources::Clear();
        Log::SetSink(previousSink);
        Storage::ResetPersistentDataPath();
        std::filesystem::remove_all(folder);
    }

    // One frame of the round; no bite or pickup ends it: the farmer cannot die or reach the target.
    void Frame() {
        farmer->fullHealth = 1e9f;
        farmer->currentHealth = farmer->fullHealth;
        farmer->currentGold = 0;
        engine->Frame();
        if (++frames % 60 == 0 && gameplay->wilds) {
            const double count = static_cast<double>(gameplay->wilds->ChildCount());
            wildSamples += count;
            ++samples;
            mostWilds = std::max(mostWilds, count);
        }
    }
    void StartCounting() { frames = 0, wildSamples = 0.0, samples = 0, mostWilds = 0.0; }

    // The wild population of the timed frames, sampled once a second (it swells with each wave and
    // thins as the animals turn home), and the round's weight.
    void Report(benchmark::State& state) const {
        if (!saved) {
            state.SkipWithError("the profile could not be saved");
        } else if (gameplay->isStopped) {
            state.SkipWithError("the round ended while it was timed");
        }
        state.counters["wilds"] = samples > 0 ? wildSamples / static_cast<double>(samples) : 0.0;
        state.counters["mostWilds"] = mostWilds;
        state.counters["weight"] = gameplay->difficultLevel;
    }

    Scene& GetScene() { return engine->GetScene(); }

private:
    std::filesystem::path folder;
    Log::Sink previousSink;
    std::unique_ptr<Engine> engine;
    bool saved = false;
    Gameplay* gameplay = nullptr;
    Player* farmer = nullptr;
    long long frames = 0;
    double wildSamples = 0.0;
    long long samples = 0;
    double mostWilds = 0.0;
};

// One headless frame (physics, behaviour, perception, navigation, animation) of the third day.
void BM_WaveRoundFrame(benchmark::State& state) {
    WaveRound round(static_cast<int>(state.range(0)));
    round.StartCounting();
    for (auto _ : state) {
        round.Frame();
    }
    round.Report(state);
}
BENCHMARK(BM_WaveRoundFrame)
    ->ArgName("round")
    ->Arg(10)
    ->Arg(30)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(DayFrames);

#ifdef WILDACRE_HAS_SDL
// The same frames drawn at 1280 x 720 as the window draws them, on whatever GL the machine has (Mesa's
// software rasteriser on servers): the frame rate a player sees in a long round, ten seconds of it.
void BM_WaveRoundWindow(benchmark::State& state) {
    WaveRound round(static_cast<int>(state.range(0)));
    SdlBackendConfig config;
    config.width = 1280;
    config.height = 720;
    config.hidden = true;
    config.vsync = false;
    config.sound = false;
    config.fixedFrameSeconds = 1.0 / 60.0;
    std::unique_ptr<SdlBackend> window = MakeSdlBackend(config);
    if (window == nullptr) {
        state.SkipWithError("no GL context can be made here");
        return;
    }
    Screen::SetSize(config.width, config.height);
    window->Render(round.GetScene()); // uploads and the first shadow map
    gl::Finish();
    round.StartCounting();
    for (auto _ : state) {
        round.Frame();
        window->Render(round.GetScene());
        gl::Finish(); // the software rasteriser works behind the calls: count its time in the frame
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    round.Report(state);
}
BENCHMARK(BM_WaveRoundWindow)
    ->ArgName("round")
    ->Arg(10)
    ->Arg(30)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600)
    ->UseRealTime();
#endif

} // namespace
