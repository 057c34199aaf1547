#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// What a perception zone does with its notifications, reduced to counting them.
class ZoneListener final : public Component {
public:
    long long heard = 0;

private:
    void OnTriggerEnter(Collider& /*other*/) override { ++heard; }
    void OnTriggerStay(Collider& /*other*/) override { ++heard; }
    void OnTriggerLeave(Collider& /*other*/) override { ++heard; }
};

// A map of `cells` unit tiles as a round builds it: a block of ground tiles with about one in eight
// carrying a raised tile, under "StaticObjects" turned by 45 degrees. Returns the block's side.
int BuildMap(int cells, SceneObject*& statics) {
    statics = SceneObject::Create("StaticObjects");
    SceneObject* lands = SceneObject::Create("Lands", statics);
    const int raised = cells / 8;
    const int ground = cells - raised;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(ground))));
    auto tile = [lands](int x, int floor, int z) {
        SceneObject* object = SceneObject::Create("Grass", lands);
        object->SetLocalPosition(
            Vec3(static_cast<float>(x), static_cast<float>(floor), static_cast<float>(z)));
        object->AddComponent<MeshRenderer>();
        auto* box = object->AddComponent<BoxCollider>();
        box->SetCenter(Vec3(0.0f, 0.5f, 0.0f));
    };
    for (int i = 0; i < ground; ++i) {
        tile(i % side, 0, i / side);
    }
    for (int i = 0; i < raised; ++i) {
        const int at = (i * 8 + 3) % ground;
        tile(at % side, 1, at / side);
    }
    // Turned after it is built, as the round start does.
    statics->SetLocalEulerAngles(Vec3(0.0f, 45.0f, 0.0f));
    return side;
}

struct Walker {
    SceneObject* character = nullptr;
    Vec2 local{0.0f};    // position in the map's unturned frame
    Vec2 velocity{0.0f}; // units per second in that frame
};

// 300 characters, each a body whose child carries a radius-4 perception sphere, and 50 pickups.
struct TriggerWorld {
    std::unique_ptr<Engine> engine;
    SceneObject* statics = nullptr;
    std::vector<Walker> walkers;
    std::vector<ZoneListener*> listeners;
    float side = 0.0f;
    Quat turn = Maths::Identity;

    TriggerWorld(int cells, bool bodyBoxes)
        : engine(std::make_unique<Engine>(std::make_unique<HeadlessBackend>())) {
        side = static_cast<float>(BuildMap(cells, statics));
        turn = Maths::Euler(0.0f, 45.0f, 0.0f);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> across(0.0f, side - 1.0f);
        std::uniform_real_distribution<float> heading(0.0f, 2.0f * Maths::Pi);
        std::uniform_real_distribution<float> speed(1.5f, 3.0f);
        for (int i = 0; i < 300; ++i) {
            Walker walker;
            walker.character = SceneObject::Create("Character");
            walker.character->layer = i % 2 == 0 ? 8 : 9;
            walker.character->AddComponent<RigidBody>();
            if (bodyBoxes) {
                auto* body = walker.character->AddComponent<BoxCollider>();
                body->SetSize(Vec3(0.5f));
                body->SetCenter(Vec3(0.0f, 0.25f, 0.0f));
                body->isTrigger = true;
            }
            SceneObject* zone = SceneObject::Create("BehaviorZone", walker.character);
            zone->layer = 2;
            auto* sphere = zone->AddComponent<SphereCollider>();
            sphere->SetRadius(4.0f);
            sphere->isTrigger = true;
            listeners.push_back(zone->AddComponent<ZoneListener>());
            walker.local = Vec2(across(random), across(random));
            const float angle = heading(random);
            walker.velocity = Vec2(std::cos(angle), std::sin(angle)) * speed(random);
            walkers.push_back(walker);
        }
        for (int i = 0; i < 50; ++i) {
            SceneObject* pickup = SceneObject::Create("GoldReward");
            pickup->SetLocalPosition(turn * Vec3(across(random), 1.5f, across(random)));
            auto* sphere = pickup->AddComponent<SphereCollider>();
            sphere->SetRadius(0.5f);
            sphere->isTrigger = true;
        }
        Walk();
    }

    // Every character walks on, turning back at the map's edges.
    void Walk() {
        const float step = Time::FixedDeltaTime;
        for (Walker& walker : walkers) {
            walker.local += walker.velocity * step;
            for (int axis = 0; axis < 2; ++axis) {
                if (walker.local[axis] < 0.0f || walker.local[axis] > side - 1.0f) {
                    walker.velocity[axis] = -walker.velocity[axis];
                    walker.local[axis] = Maths::Clamp(walker.local[axis], 0.0f, side - 1.0f);
                }
            }
            walker.character->SetLocalPosition(turn * Vec3(walker.local.x, 1.0f, walker.local.y));
        }
    }

    PhysicsWorld& World() { return *engine->GetModule<PhysicsWorld>(); }
};

void RunTriggerSteps(benchmark::State& state, bool bodyBoxes) {
    TriggerWorld scene(static_cast<int>(state.range(0)), bodyBoxes);
    PhysicsWorld& world = scene.World();
    for (int i = 0; i < 5; ++i) { // the grid, then the first enters
        scene.Walk();
        world.FixedStep(Time::FixedDeltaTime);
    }
    for (auto _ : state) {
        scene.Walk();
        world.FixedStep(Time::FixedDeltaTime);
    }
    long long heard = 0;
    for (const ZoneListener* listener : scene.listeners) {
        heard += listener->heard;
    }
    state.counters["pairs"] = static_cast<double>(world.PairCount());
    state.counters["colliders"] = static_cast<double>(world.ColliderCount());
    state.counters["zone_calls_per_step"] =
        static_cast<double>(heard) / static_cast<double>(state.iterations() + 5);
}

// One fixed step: 300 walking characters, each a body with a radius-4 perception sphere, and 50 pickups.
void BM_TriggerStep(benchmark::State& state) {
    RunTriggerSteps(state, false);
}
BENCHMARK(BM_TriggerStep)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// The same with the characters' own trigger boxes, which every other character's sphere also meets.
void BM_TriggerStepWithBodyBoxes(benchmark::State& state) {
    RunTriggerSteps(state, true);
}
BENCHMARK(BM_TriggerStepWithBodyBoxes)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_RayCasts(benchmark::State& state) {
    Engine engine(std::make_unique<HeadlessBackend>());
    SceneObject* statics = nullptr;
    const int side = BuildMap(static_cast<int>(state.range(0)), statics);
    // The game's camera: about 55 degrees of pitch, looking at the middle of the map from 12 up.
    const Vec3 middle = Maths::Euler(0.0f, 45.0f, 0.0f) *
                        Vec3(0.5f * static_cast<float>(side), 1.0f, 0.5f * static_cast<float>(side));
    SceneObject* eye = SceneObject::Create("Camera");
    eye->SetPosition(middle + Vec3(0.0f, 12.0f, -12.0f / std::tan(55.0f * Maths::Deg2Rad)));
    eye->SetEulerAngles(Vec3(55.0f, 0.0f, 0.0f));
    const Camera* camera = eye->AddComponent<Camera>();

    std::mt19937 random(11);
    std::uniform_real_distribution<float> x(0.0f, 1920.0f);
    std::uniform_real_distribution<float> y(0.0f, 1080.0f);
    std::vector<Vec2> taps;
    for (int i = 0; i < 1000; ++i) {
        taps.emplace_back(x(random), y(random));
    }
    Physics::SyncTransforms();
    long long hits = 0;
    for (auto _ : state) {
        for (const Vec2& tap : taps) {
            RaycastHit hit;
            hits += Physics::RaycastFromScreen(*camera, tap, hit) ? 1 : 0;
        }
    }
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations() * 1000);
}
BENCHMARK(BM_RayCasts)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
