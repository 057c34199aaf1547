#include "animals/Animal.h"
#include "content/Content.h"
#include "core/Random.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/navigation/NavMeshBuilder.h"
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

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int WildCount = 100;
constexpr int TameCount = 30;
constexpr double FrameSeconds = 1.0 / 60.0;
constexpr std::array<const char*, 4> Sizes = {"Small", "Medium", "Large", "Huge"};
constexpr std::array<const char*, 10> Kinds = {"Chicken", "Duck",    "Turkey",  "Rabbit", "Sheep",
                                               "Pig",     "Ostrich", "Buffalo", "Cow",    "Bison"};

// Makes one animal as a wave or a barn would: the template configured, cloned, put in its container.
void MakeAnimal(Gameplay& gameplay, bool wild, int index) {
    SceneObject* animalTemplate = Resources::LoadTemplate("Animal/Animal");
    SceneObject* container = wild ? gameplay.wilds.Get() : gameplay.tames.Get();
    if (animalTemplate == nullptr || container == nullptr) {
        return;
    }
    Vec3 where(0.0f, 1.0f, 0.0f);
    if (wild && gameplay.trees && gameplay.trees->ChildCount() > 0) {
        where = gameplay.trees->Child(Random::Range(0, gameplay.trees->ChildCount()))->Position();
    } else if (!gameplay.lands.empty()) {
        where =
            gameplay
                .lands[static_cast<std::size_t>(Random::Range(0, static_cast<int>(gameplay.lands.size())))]
                ->Position() +
            Vec3(0.0f, 1.0f, 0.0f);
    }
    animalTemplate->SetPosition(where);
    Animal* animal = animalTemplate->GetComponent<Animal>();
    if (wild) {
        const int size = index % static_cast<int>(Sizes.size());
        animal->Initialization(true, Sizes[static_cast<std::size_t>(size)], size + 1);
    } else {
        animal->Initialization(false, Kinds[static_cast<std::size_t>(index) % Kinds.size()], 1 + index % 3);
    }
    Instantiate(animalTemplate)->SetParent(container, true);
}

// One timed frame, kept out of line so that a profiler can be told to look at these frames alone
// (valgrind --tool=callgrind --toggle-collect='*TimedFrame*').
[[gnu::noinline]] void TimedFrame(Engine& engine) {
    engine.Frame(FrameSeconds);
}

// What a timed frame has on its map.
enum class Load {
    // The round's own waves, as its start sends them (the first wave of the round's difficulty, made
    // one animal a frame at the trees and woken a second after the last), and 30 tame animals: ten
    // full barns, more than the bot's farms ever keep.
    Waves,
    // 100 wild and 30 tame animals whatever the round: about four times what round 30's waves put on
    // the field and ten times round 10's, to see how the frame grows with a crowd.
    Crowded,
};

// Tops the map up to its animals, as the barns would keep the tame ones (a barn breeds every 2 s) and,
// for the crowded load, as if waves came without end.
void KeepAnimals(Gameplay& gameplay, Load load) {
    if (load == Load::Crowded) {
        for (int i = gameplay.wilds ? gameplay.wilds->ChildCount() : WildCount; i < WildCount; ++i) {
            MakeAnimal(gameplay, true, i);
        }
    }
    for (int i = gameplay.tames ? gameplay.tames->ChildCount() : TameCount; i < TameCount; ++i) {
        MakeAnimal(gameplay, false, i);
    }
}

// One whole headless frame of a running round (physics steps with the perception zones, the
// animals' behaviour, navigation, animation, the round loop) on the map of the round given as the
// argument, with the animals of `load`. The farmer stands at the origin and does not die; tame
// animals that die are made anew, as the barns would.
void RunRoundFrames(benchmark::State& state, Load load) {
    // A folder of this process's own, so that two runs at once do not share a profile.
    const auto dataDir =
        std::filesystem::temp_directory_path() / ("wildacre-bench-round-frame-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    Storage::SetPersistentDataPath(dataDir);
    const Log::Sink previous = Log::SetSink([](Log::Level, std::string_view) {});
    Resources::Clear();
    Random::Seed(7);
    {
        Engine engine(std::make_unique<HeadlessBackend>(FrameSeconds));
        content::RegisterAll();
        UserData profile;
        profile.isFirstTime = false;
        if (!SaveSystem::Save(profile).Ok()) {
            state.SkipWithError("the profile could not be saved");
            Log::SetSink(previous);
            return;
        }
        engine.LoadSceneNow("Game");
        for (int i = 0; i < 3; ++i) {
            engine.Frame(FrameSeconds);
        }
        Gameplay* gameplay = engine.GetScene().FindComponent<Gameplay>();
        Player* farmer = gameplay->player->GetComponent<Player>();
        gameplay->round = static_cast<int>(state.range(0));
        gameplay->CloneMap();
        gameplay->SetUpRound();
        gameplay->DrawLandNames();
        gameplay->SetMapBudgets();
        gameplay->BuildMap();
        for (int i = 0; i < 6; ++i) {
            engine.Frame(FrameSeconds);
        }
        if (const core::Status built = gameplay->navigationBuilder->BuildNavMesh(); !built) {
            state.SkipWithError("the navigation mesh was not built");
            Log::SetSink(previous);
            return;
        }
        farmer->Spawn();
        if (load == Load::Waves) {
            engine.Frame(FrameSeconds);
            gameplay->GenerateWild(gameplay->difficultLevel); // as the round start sends it
        }
        for (int i = 0; i < 10; ++i) {
            engine.Frame(FrameSeconds);
        }
        farmer->fullHealth = farmer->currentHealth = 1e9f;
        gameplay->fullGold = 1 << 30;
        gameplay->isStopped = false;
        KeepAnimals(*gameplay, load);
        // Bodies built, zones awake, everybody under way (a wave of up to 60 animals, one a frame, and
        // the second before it wakes, are over by then).
        for (int i = 0; i < (load == Load::Waves ? 240 : 120); ++i) {
            engine.Frame(FrameSeconds);
        }

        for (auto _ : state) {
            TimedFrame(engine);
            state.PauseTiming();
            KeepAnimals(*gameplay, load);
            state.ResumeTiming();
        }
        int active = 0;
        int chasing = 0;
        // A fingerprint of where every animal ended up: any change in what the frames decide (the
        // order of the trigger notifications included) changes it, so two builds can be compared.
        std::uint32_t fingerprint = 2166136261u;
        for (const Animal* animal : gameplay->map->GetComponentsInChildren<Animal>()) {
            active += animal->isStopped ? 0 : 1;
            chasing += animal->target ? 1 : 0;
            const Vec3 at = animal->Object()->Position();
            for (const float value : {at.x, at.y, at.z, animal->currentHealth}) {
                std::uint32_t bits = 0;
                std::memcpy(&bits, &value, sizeof bits);
                fingerprint = (fingerprint ^ bits) * 16777619u;
            }
        }
        // Where every part of every animal stands and how it is turned (bones posed by the animation,
        // markers, zones): the animation and the placement caches must leave it exactly as it was.
        std::uint32_t pose = 2166136261u;
        const auto mix = [&pose](float value) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            pose = (pose ^ bits) * 16777619u;
        };
        const auto walk = [&mix](const auto& self, const SceneObject& node) -> void {
            const Mat4 world = node.LocalToWorld();
            for (int column = 0; column < 4; ++column) {
                for (int row = 0; row < 4; ++row) {
                    mix(world[column][row]);
                }
            }
            const Quat turned = node.Rotation();
            for (const float value : {turned.x, turned.y, turned.z, turned.w}) {
                mix(value);
            }
            for (int i = 0; i < node.ChildCount(); ++i) {
                self(self, *node.Child(i));
            }
        };
        for (const Animal* animal : gameplay->map->GetComponentsInChildren<Animal>()) {
            walk(walk, *animal->Object());
        }
        state.counters["pose"] = static_cast<double>(pose % 1000000u);
        state.counters["active"] = active;   // bodies built and under way
        state.counters["chasing"] = chasing; // chasing or fleeing at the end
        state.counters["fingerprint"] = static_cast<double>(fingerprint % 1000000u);
        state.counters["wilds"] = gameplay->wilds->ChildCount();
        state.counters["tames"] = gameplay->tames->ChildCount();
        state.counters["tiles"] = gameplay->map->Find("StaticObjects/Lands")->ChildCount();
    }
    Log::SetSink(previous);
    Storage::ResetPersistentDataPath();
    std::filesystem::remove_all(dataDir);
}

void BM_RoundFrame(benchmark::State& state) {
    RunRoundFrames(state, Load::Waves);
}

void BM_CrowdedFrame(benchmark::State& state) {
    RunRoundFrames(state, Load::Crowded);
}

// A fixed ten seconds of game time after the warm-up, so that every run times the same frames of
// the same seeded round.
BENCHMARK(BM_RoundFrame)->Arg(10)->Arg(30)->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdedFrame)->Arg(10)->Arg(30)->Iterations(600)->Unit(benchmark::kMillisecond);

} // namespace
