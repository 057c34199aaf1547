#include "content/Content.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "shop/ShopManager.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The atlas of the shop's 59 card pictures, drawn from the items' models the first time a card
// shows its picture (the models themselves are built before timing starts).
void ShopPictures(benchmark::State& state) {
    Resources::Clear();
    Engine engine(std::make_unique<HeadlessBackend>());
    content::RegisterAll();
    Resources::Load<Texture>("Material/ShopPictures"); // builds every model the pictures need
    for (auto _ : state) {
        state.PauseTiming();
        Resources::ReleaseAll();
        for (const std::string& path : Resources::TemplatePaths()) {
            Resources::LoadTemplate(path); // the models again, outside the timing
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(Resources::Load<Texture>("Material/ShopPictures"));
    }
}
BENCHMARK(ShopPictures)->Unit(benchmark::kMillisecond);

// Opening the shop: from the scene's load until its 59 cards are on show.
void OpenShop(benchmark::State& state) {
    Resources::Clear();
    Engine engine(std::make_unique<HeadlessBackend>());
    content::RegisterAll();
    for (auto _ : state) {
        engine.LoadSceneNow("Shop");
        const ShopManager* shop = engine.GetScene().FindComponent<ShopManager>();
        int frames = 0;
        while (shop != nullptr && (!shop->itemSlots || shop->itemSlots->ChildCount() == 0) && frames < 120) {
            engine.Frame(1.0 / 60.0);
            ++frames;
        }
        state.counters["frames"] = frames;
    }
}
BENCHMARK(OpenShop)->Unit(benchmark::kMillisecond);

} // namespace
