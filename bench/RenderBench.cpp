// A frame of a late round in the window back end: 1,500 land tiles, 400 trees and 150 walking
// characters at 1280 x 720 with the sun's shadow, on whatever GL the machine has (Mesa's software
// rasteriser on servers).
#include <benchmark/benchmark.h>

#ifdef WILDACRE_HAS_SDL

#include "GameSession.h"
#include "platform/backend/gles/GlFrame.h"
#include "platform/backend/gles/RenderScale.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/render/MeshKit.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// CPU seconds used so far by every thread of the process: the main thread's and the rasteriser's
// together. Far steadier than the wall clock on a shared machine, and on two cores the frame can
// take no less than half of it.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds of the calling thread alone: the game, the renderer's own work and the rasteriser's
// vertex and set-up stages, which run on the thread that issues the draws.
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct World {
    std::vector<Mesh> tiles;
    std::vector<Mesh> trees;
    Mesh body;
    std::vector<SceneObject*> walkers;
    std::vector<SceneObject*> limbs;
};

void BuildWorld(World& world) {
    const Color landColors[] = {Color::FromHex(0xD9B26F), Color::FromHex(0x6DBE45), Color::FromHex(0x8C8C8C),
                                Color::FromHex(0xE8D590), Color::FromHex(0xB8B24A), Color::FromHex(0xF2F5F7)};
    for (const Color& land : landColors) {
        world.tiles.push_back(MeshBuilder().Box({1, 1, 1}, land).Build("Tile"));
    }
    world.trees.push_back(MeshBuilder()
                              .Cylinder(0.08f, 0.6f, Color::FromHex(0x7A5230), Place::At({0, 0.3f, 0}), 6)
                              .Sphere(0.4f, Color::FromHex(0x3F9A3A), Place::At({0, 0.9f, 0}), 1)
                              .Build("LeafyTree"));
    world.trees.push_back(MeshBuilder()
                              .Cylinder(0.07f, 0.4f, Color::FromHex(0x6B4A2B), Place::At({0, 0.2f, 0}), 6)
                              .Cone(0.4f, 0.6f, Color::FromHex(0x2F6B3F), Place::At({0, 0.6f, 0}), 7)
                              .Cone(0.3f, 0.5f, Color::FromHex(0xF2F5F7), Place::At({0, 0.95f, 0}), 7)
                              .Build("SnowyPine"));
    world.trees.push_back(
        MeshBuilder()
            .Frustum(0.12f, 0.08f, 1.0f, Color::FromHex(0x4F8F3A), Place::At({0, 0.5f, 0}), 8)
            .Cylinder(0.06f, 0.35f, Color::FromHex(0x4F8F3A), Place::At({0.2f, 0.6f, 0}), 6)
            .Build("Cactus"));

    // A character of six bones: hips, body, head, two arms, and legs merged, all rigidly skinned.
    MeshBuilder body;
    const char* names[] = {"Hips", "Body", "Head", "LeftArm", "RightArm", "Legs"};
    const Vec3 joints[] = {{0, 0.35f, 0},     {0, 0.55f, 0},    {0, 0.85f, 0},
                           {-0.18f, 0.7f, 0}, {0.18f, 0.7f, 0}, {0, 0.35f, 0}};
    for (int i = 0; i < 6; ++i) {
        body.AddBone(names[i], glm::inverse(glm::translate(Mat4(1.0f), joints[i])));
    }
    body.UseBone(1).Box({0.3f, 0.35f, 0.2f}, Color::FromHex(0x3B6FB6), Place::At({0, 0.55f, 0}));
    body.UseBone(2).Sphere(0.13f, Color::FromHex(0xF1C27D), Place::At({0, 0.85f, 0}), 1);
    body.UseBone(3).Box({0.08f, 0.3f, 0.08f}, Color::FromHex(0xF1C27D), Place::At({-0.2f, 0.58f, 0}));
    body.UseBone(4).Box({0.08f, 0.3f, 0.08f}, Color::FromHex(0xF1C27D), Place::At({0.2f, 0.58f, 0}));
    body.UseBone(5).Box({0.24f, 0.35f, 0.14f}, Color::FromHex(0x5A4632), Place::At({0, 0.2f, 0}));
    world.body = body.Build("Farmer");

    // 1,500 tiles on a 50 x 30 grid, a few raised into cliffs.
    SceneObject* lands = SceneObject::Create("Lands");
    for (int x = 0; x < 50; ++x) {
        for (int z = 0; z < 30; ++z) {
            SceneObject* tile = SceneObject::Create("Land", lands);
            const bool raised = (x * 7 + z * 13) % 23 == 0;
            tile->SetPosition(
                {static_cast<float>(x) - 25.0f, raised ? 1.0f : 0.0f, static_cast<float>(z) - 15.0f});
            tile->AddComponent<MeshRenderer>()->mesh =
                &world.tiles[static_cast<std::size_t>((x / 8 + z / 6) % 6)];
        }
    }
    SceneObject* trees = SceneObject::Create("Trees");
    for (int i = 0; i < 400; ++i) {
        SceneObject* tree = SceneObject::Create("Tree", trees);
        const float x = static_cast<float>((i * 37) % 50) - 25.0f;
        const float z = static_cast<float>((i * 11) % 30) - 15.0f;
        tree->SetPosition({x + 0.1f, 0.5f, z - 0.1f});
        tree->SetEulerAngles({0.0f, static_cast<float>(i * 47 % 360), 0.0f});
        tree->AddComponent<MeshRenderer>()->mesh = &world.trees[static_cast<std::size_t>(i % 3)];
    }
    for (int i = 0; i < 150; ++i) {
        SceneObject* walker = SceneObject::Create("Walker");
        walker->SetPosition(
            {static_cast<float>(i % 15) * 1.3f - 10.0f, 0.5f, static_cast<float>(i / 15) * 1.1f - 6.0f});
        auto* skin = walker->AddComponent<SkinnedMeshRenderer>();
        skin->mesh = &world.body;
        skin->rootBone = walker;
        for (int b = 0; b < 6; ++b) {
            SceneObject* bone = SceneObject::Create(names[b], walker);
            bone->SetLocalPosition(joints[b]);
            skin->bones.emplace_back(bone);
            if (b == 3 || b == 4) {
                world.limbs.push_back(bone);
            }
        }
        world.walkers.push_back(walker);
    }

    SceneObject* camera = SceneObject::Create("Camera");
    camera->SetPosition({0.0f, 11.0f, -11.0f});
    camera->SetEulerAngles({50.0f, 0.0f, 0.0f});
    camera->AddComponent<Camera>()->fieldOfView = 50.0f;
    SceneObject* sun = SceneObject::Create("Sun");
    sun->SetEulerAngles({50.0f, -30.0f, 0.0f});
    sun->AddComponent<Light>();
}

// Arg: 1 when the characters walk (the shadow map is drawn every frame), 0 when all stands still.
void BM_RenderFrame(benchmark::State& state) {
    const bool moving = state.range(0) != 0;
    SdlBackendConfig config;
    config.width = 1280;
    config.height = 720;
    config.hidden = true;
    config.vsync = false;
    config.sound = false;
    config.fixedFrameSeconds = 1.0 / 60.0;
    std::unique_ptr<SdlBackend> made = MakeSdlBackend(config);
    if (made == nullptr) {
        state.SkipWithError("no GL context can be made here");
        return;
    }
    SdlBackend* backend = made.get();
    Engine engine(std::move(made));
    World world;
    BuildWorld(world);
    engine.Frame(); // uploads and the first shadow map
    gl::Finish();

    long frames = 0;
    long shadowFrames = 0;
    for (auto _ : state) {
        if (moving) {
            const float t = static_cast<float>(frames) * 0.05f;
            for (std::size_t i = 0; i < world.walkers.size(); ++i) {
                SceneObject* walker = world.walkers[i];
                Vec3 p = walker->Position();
                p.x += std::sin(t + static_cast<float>(i)) * 0.03f;
                walker->SetPosition(p);
                walker->SetEulerAngles({0.0f, t * 40.0f + static_cast<float>(i * 17), 0.0f});
            }
            for (std::size_t i = 0; i < world.limbs.size(); ++i) {
                world.limbs[i]->SetLocalEulerAngles(
                    {std::sin(t * 4.0f + static_cast<float>(i)) * 35.0f, 0.0f, 0.0f});
            }
        }
        engine.Frame();
        gl::Finish(); // the software rasteriser works behind the calls: count its time in the frame
        ++frames;
        shadowFrames += backend->LastFrameStats().shadowRendered ? 1 : 0;
    }
    const SdlBackend::FrameStats stats = backend->LastFrameStats();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["draws"] = stats.drawCalls;
    state.counters["instances"] = stats.instances;
    state.counters["shadow_redraws"] =
        static_cast<double>(shadowFrames) / static_cast<double>(frames > 0 ? frames : 1);
    state.SetLabel(backend->GlVersion());
}
BENCHMARK(BM_RenderFrame)->ArgName("moving")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame of the game itself in a round (its map, the farmer, the interface over it), drawn by the
// window back end at a phone's size. Arguments: the round, the width, the height and the percentage of
// the screen the 3D scene is drawn at (0: chosen from the frame time, as a window does).
void BM_RenderRound(benchmark::State& state) {
    SdlBackendConfig config;
    config.width = static_cast<int>(state.range(1));
    config.height = static_cast<int>(state.range(2));
    config.hidden = true;
    config.vsync = false;
    config.sound = false;
    config.fixedFrameSeconds = 1.0 / 60.0;
    config.renderScale = static_cast<float>(state.range(3)) / 100.0f;
    std::unique_ptr<SdlBackend> made = MakeSdlBackend(config);
    if (made == nullptr) {
        state.SkipWithError("no GL context can be made here");
        return;
    }
    SdlBackend* backend = made.get();
    GameSession session(std::move(made));
    if (!session.StartRound(static_cast<int>(state.range(0)))) {
        state.SkipWithError("the round did not start");
        return;
    }
    // Uploads, chunks, the first shadows, and time for an automatic scale to settle: it moves a step
    // every batch of frames, so going from full scale to its lowest takes longer than the uploads do.
    // Timing starts once it has stayed put for two batches (or after a long while, if it never does).
    float lastScale = backend->RenderScaleNow();
    int steadyFrames = 0;
    for (int i = 0; i < 240 || (config.renderScale <= 0.0f &&
                                steadyFrames < 2 * RenderScale::FramesPerDecision && i < 1200);
         ++i) {
        session.GetEngine().Frame();
        gl::Finish();
        const float scale = backend->RenderScaleNow();
        steadyFrames = scale == lastScale ? steadyFrames + 1 : 0;
        lastScale = scale;
    }
    const double cpuBefore = ProcessCpuSeconds();
    const double mainBefore = ThreadCpuSeconds();
    for (auto _ : state) {
        session.GetEngine().Frame();
        gl::Finish();
    }
    const double cpuSeconds = ProcessCpuSeconds() - cpuBefore;
    const double mainSeconds = ThreadCpuSeconds() - mainBefore;
    const SdlBackend::FrameStats stats = backend->LastFrameStats();
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Milliseconds of CPU a frame, all threads.
    const auto perFrame = [&state](double seconds) {
        return seconds * 1000.0 /
               static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    };
    state.counters["all_cpu_ms"] = perFrame(cpuSeconds);
    // Of which the main thread's: the rest is the rasteriser's drawing threads.
    state.counters["main_cpu_ms"] = perFrame(mainSeconds);
    state.counters["draws"] = stats.drawCalls;
    state.counters["scale"] = backend->RenderScaleNow();
}
BENCHMARK(BM_RenderRound)
    ->Args({30, 2340, 1080, 0})
    ->Args({30, 2340, 1080, 100})
    ->Args({30, 1280, 720, 0})
    ->Args({30, 1280, 720, 100})
    ->Args({30, 2340, 1080, 50})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

#endif
