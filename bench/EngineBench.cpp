/*
 * Measures the scene core without any game content: a frame over many small updating objects, and
 * the cloning of a template tree whose components hold references. Spinner serves both, as the
 * work done each frame in the first and as the carrier of a reference in the second.
 */
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A component that does a little work every frame, like most of the game's.
class Spinner final : public Component {
public:
    float degreesPerSecond = 90.0f;
    // Update does not read this; it gives the cloning benchmark a reference inside the tree.
    Ref<SceneObject> target;

private:
    void Update() override { Object()->Rotate(Vec3(0.0f, degreesPerSecond * Time::DeltaTime(), 0.0f)); }
};

void BM_FrameOverObjects(benchmark::State& state) {
    Engine engine(std::make_unique<HeadlessBackend>());
    const auto count = state.range(0);
    for (long long i = 0; i < count; ++i) {
        SceneObject* object = SceneObject::Create("Object");
        object->SetLocalPosition(Vec3(static_cast<float>(i % 100), 0.0f, static_cast<float>(i / 100)));
        object->AddComponent<Spinner>();
    }
    // One frame outside the timing, so that work done only on the first frame is not counted.
    engine.Frame(1.0 / 60.0);
    for (auto _ : state) {
        engine.Frame(1.0 / 60.0);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameOverObjects)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_CloneTemplate(benchmark::State& state) {
    Engine engine(std::make_unique<HeadlessBackend>());
    const auto nodes = state.range(0);
    auto root = SceneObject::CreateDetached("Template");
    std::vector<SceneObject*> all{root.get()};
    // Node 0 is the root, so the loop starts at 1. Each node takes up to three children: 1 to 3
    // hang under 0, 4 to 6 under 1, and node 49 under 16.
    for (long long i = 1; i < nodes; ++i) {
        // A bushy tree: every node hangs under an earlier one, and each spinner points at its parent.
        SceneObject* parent = all[static_cast<std::size_t>((i - 1) / 3)];
        SceneObject* child = SceneObject::Create("Node" + std::to_string(i), parent);
        child->AddComponent<Spinner>()->target = parent;
        all.push_back(child);
    }
    for (auto _ : state) {
        SceneObject* clone = Instantiate(root.get(), Vec3(1.0f, 0.0f, 2.0f), Maths::Identity);
        benchmark::DoNotOptimize(clone);
        // Each clone is removed off the clock, so the scene does not grow from one iteration to
        // the next.
        state.PauseTiming();
        DestroyImmediate(clone);
        engine.Frame(0.0); // frees what was destroyed
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * nodes);
}
BENCHMARK(BM_CloneTemplate)->Arg(50)->Unit(benchmark::kMicrosecond);

} // namespace
