// Waves of wild animals and the pickups the round drops: how a wave spends its weight, when it
// wakes and levels the wild population, that it stays on the map it started on, the weight the
// round keeps in step with the animals on the field, and where pickups may fall.
#include "animals/Animal.h"
#include "core/Random.h"
#include "platform/scene/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "player/GameReward.h"
#include "player/Player.h"
#include "profile/SaveSystem.h"
#include "round/Gameplay.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::array<const char*, 4> SizeNames = {"Small", "Medium", "Large", "Huge"};

std::vector<Animal*> AnimalsIn(const SceneObject* container) {
    return container != nullptr ? container->GetComponentsInChildren<Animal>(true) : std::vector<Animal*>{};
}

// Animals by size index (0 small .. 3 huge).
std::array<int, 4> CountBySize(const SceneObject* wilds) {
    std::array<int, 4> counts{};
    for (const Animal* animal : AnimalsIn(wilds)) {
        EXPECT_EQ(animal->type, SizeNames[static_cast<std::size_t>(animal->level - 1)]);
        counts[static_cast<std::size_t>(animal->level - 1)] += 1;
    }
    return counts;
}

int TotalWeight(const SceneObject* wilds) {
    int weight = 0;
    for (const Animal* animal : AnimalsIn(wilds)) {
        weight += animal->Weight();
    }
    return weight;
}

// The round controller alone in a scene, stopped (no day runs), with a hand-made map of three trees
// whose containers the tests fill and read.
class WaveWorld : public ::testing::Test {
protected:
    void SetUp() override {
        SceneManager::Register("WaveTest",
                               [](Scene&) { SceneObject::Create("Gameplay")->AddComponent<Gameplay>(); });
        // The scene has no interface and the animals no bodies: their complaints are not the test's.
        previousSink = Log::SetSink([](Log::Level, std::string_view) {});
        world.LoadScene("WaveTest");
        world.Frames(3);
        gameplay = world.GetScene().Find("Gameplay")->GetComponent<Gameplay>();
        NewMap();
    }
    void TearDown() override { Log::SetSink(previousSink); }

    void NewMap() {
        SceneObject* map = SceneObject::Create("Map");
        SceneObject* dynamic = SceneObject::Create("DynamicObjects", map);
        SceneObject* statics = SceneObject::Create("StaticObjects", map);
        gameplay->map = map;
        gameplay->wilds = SceneObject::Create("Wilds", dynamic);
        gameplay->tames = SceneObject::Create("Tames", dynamic);
        gameplay->trees = SceneObject::Create("Trees", statics);
        gameplay->constructions = SceneObject::Create("Constructions", statics);
        for (int i = 0; i < 3; ++i) {
            SceneObject::Create("Tree", gameplay->trees.Get())->SetPosition(Vec3(3.0f * i, 1.0f, 5.0f));
        }
    }

    // A wild animal of `level` already on the field, as an earlier wave left it.
    Animal* PutWild(int level) {
        SceneObject* wildTemplate = Resources::LoadTemplate("Animal/Animal");
        wildTemplate->GetComponent<Animal>()->Initialization(true, SizeNames[level - 1], level);
        SceneObject* wild = Instantiate(wildTemplate);
        wild->SetParent(gameplay->wilds.Get(), true);
        return wild->GetComponent<Animal>();
    }

    // Runs a whole wave: one animal a frame, then the wake-up a second after the last.
    void RunWave(int round, int value) {
        gameplay->round = round;
        gameplay->GenerateWild(value);
        world.Frames(value + 2);
        world.GameSeconds(1.1);
    }

    HeadlessWorld world;
    Gameplay* gameplay = nullptr;
    Log::Sink previousSink;
};

TEST_F(WaveWorld, SpendsItsValueHeaviestFirstWithOneSizeExact) {
    struct Case {
        int round;
        int value;
        int exact; // the size index whose count takes all that the heavier draws left
    };
    const Case cases[] = {{1, 1, 0}, {5, 3, 0}, {15, 13, 0}, {16, 32, 1}, {31, 9, 1}};
    for (const Case& c : cases) {
        std::set<std::array<int, 4>> seen;
        for (unsigned seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE("round " + std::to_string(c.round) + ", value " + std::to_string(c.value) +
                         ", seed " + std::to_string(seed));
            DestroyImmediate(gameplay->map.Get());
            NewMap();
            world.Seed(seed);
            RunWave(c.round, c.value);
            const std::array<int, 4> counts = CountBySize(gameplay->wilds.Get());
            int left = c.value;
            for (int i = 3; i >= 0; --i) {
                const int most = left / (1 << i);
                if (i == c.exact) {
                    EXPECT_EQ(counts[i], most) << SizeNames[i];
                } else {
                    EXPECT_LE(counts[i], most) << SizeNames[i];
                }
                left -= counts[i] * (1 << i);
            }
            // Below the exact size at most what it could not take goes unspent.
            EXPECT_LT(left, 1 << c.exact);
            seen.insert(counts);
        }
        // The other sizes are drawn, not fixed: a wave of more than one small animal's weight varies.
        if (c.value > 1) {
            EXPECT_GT(seen.size(), 1u) << "round " << c.round << ", value " << c.value;
        }
    }
}

TEST_F(WaveWorld, OneAnimalAFrameThenTheWakeUpLevelsTheLivingAndLeavesTheDyingDead) {
    gameplay->updateDifficultLevelTime = 2; // the third day: health factor (2 + 2) x 0.5 = 2
    gameplay->currentDifficultLevel = 10;
    Animal* survivor = PutWild(2);
    Animal* dying = PutWild(1);
    world.Frames(3); // both have spawned
    survivor->currentHealth = 37.0f;
    dying->ApplyDamage(dying->currentHealth);
    ASSERT_EQ(dying->currentHealth, 0.0f);

    gameplay->round = 1;
    gameplay->GenerateWild(3); // a medium and a small animal, or three small ones
    std::vector<std::size_t> counts = {AnimalsIn(gameplay->wilds.Get()).size()};
    for (int frame = 0; frame < 4; ++frame) {
        world.Frames(1);
        counts.push_back(AnimalsIn(gameplay->wilds.Get()).size());
    }
    // The first at once, then one a frame until the wave is made.
    EXPECT_EQ(counts.front(), 3u);
    for (std::size_t i = 1; i < counts.size(); ++i) {
        EXPECT_LE(counts[i] - counts[i - 1], 1u);
        EXPECT_TRUE(counts[i] > counts[i - 1] || counts[i] == counts.back());
    }
    EXPECT_EQ(TotalWeight(gameplay->wilds.Get()), 2 + 1 + 3);
    Animal* newcomer = AnimalsIn(gameplay->wilds.Get()).back();
    const float newcomerBase = newcomer->baseFullHealth;

    // Still asleep a little under a second after the last one...
    world.GameSeconds(0.9);
    EXPECT_EQ(newcomer->fullHealth, newcomerBase);
    EXPECT_EQ(survivor->fullHealth, 100.0f);
    // ...then every living wild animal has the day's health, the survivor too.
    world.GameSeconds(0.2);
    EXPECT_EQ(newcomer->fullHealth, 2.0f * newcomerBase);
    EXPECT_EQ(newcomer->currentHealth, 2.0f * newcomerBase);
    EXPECT_EQ(survivor->fullHealth, 200.0f);
    EXPECT_EQ(survivor->currentHealth, 200.0f);
    EXPECT_EQ(dying->currentHealth, 0.0f);

    // The dying animal leaves the field once and gives its weight back once.
    const Ref<Animal> dead(dying);
    world.GameSeconds(3.0);
    EXPECT_FALSE(dead);
    EXPECT_EQ(gameplay->currentDifficultLevel, 9);
}

TEST_F(WaveWorld, AWaveEndsWithTheMapItStartedOn) {
    gameplay->updateDifficultLevelTime = 2;
    gameplay->round = 1;
    gameplay->GenerateWild(8); // eight small animals over eight frames
    world.Frames(2);
    // The round ends and the next one begins on a new map before the wave is through.
    DestroyImmediate(gameplay->map.Get());
    NewMap();
    Animal* local = PutWild(1);
    world.GameSeconds(2.0);

    EXPECT_EQ(AnimalsIn(gameplay->wilds.Get()).size(), 1u);
    EXPECT_EQ(local->fullHealth, 50.0f); // not levelled by the old wave's wake-up
}

TEST_F(WaveWorld, PickupsFallOnlyOnTilesNothingIsBuiltOn) {
    SceneObject* lands = SceneObject::Create("Lands", gameplay->map.Get());
    SceneObject* built = SceneObject::Create("Land", lands);
    built->SetPosition(Vec3(2.0f, 0.0f, 2.0f));
    SceneObject* free = SceneObject::Create("Land", lands);
    free->SetPosition(Vec3(-2.0f, 0.0f, 1.0f));
    gameplay->lands = {built, free};
    SceneObject::Create("Wall", gameplay->constructions.Get())->SetPosition(Vec3(2.0f, 1.0f, 2.0f));
    gameplay->round = 3;

    for (int i = 0; i < 12; ++i) {
        gameplay->GenerateReward();
    }
    const std::vector<GameReward*> pickups = world.GetScene().FindComponents<GameReward>();
    ASSERT_EQ(pickups.size(), 12u);
    std::set<std::string> kinds;
    for (const GameReward* pickup : pickups) {
        EXPECT_EQ(pickup->Object()->Position(), Vec3(-2.0f, 1.0f, 1.0f));
        EXPECT_EQ(pickup->timeLive, 18.0f);             // round x 6 seconds
        EXPECT_EQ(pickup->Object()->Parent(), nullptr); // outside the map
        kinds.insert(pickup->Kind());
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"Gold", "Health", "Energy"}));

    // With every tile built on, nothing falls.
    SceneObject::Create("Barn", gameplay->constructions.Get())->SetPosition(Vec3(-2.0f, 1.0f, 1.0f));
    gameplay->GenerateReward();
    EXPECT_EQ(world.GetScene().FindComponents<GameReward>().size(), 12u);
}

// The weight the round counts on the field against the animals that are there, through a death, the
// walk home and the next day's wave, in the real game scene.
TEST(WaveBookkeeping, TheFieldWeightFollowsDeathsAndHomecomingsAndTheNextWaveRefillsIt) {
    HeadlessWorld world;
    const Log::Sink previous = Log::SetSink([](Log::Level, std::string_view) {});
    UserData profile;
    profile.currentRound = 5;
    ASSERT_TRUE(SaveSystem::Save(profile).Ok());
    world.LoadScene("Game");
    world.Frames(3);
    Gameplay* gameplay = world.GetScene().FindComponent<Gameplay>();
    gameplay->StartRound();
    ASSERT_TRUE(world.StepUntil([gameplay] { return !gameplay->isStopped; }, 10.0));
    ASSERT_EQ(gameplay->round, 5);
    ASSERT_GT(gameplay->trees->ChildCount(), 0);
    EXPECT_EQ(gameplay->currentDifficultLevel, 5);
    EXPECT_EQ(TotalWeight(gameplay->wilds.Get()), 5);

    std::vector<Animal*> wilds = AnimalsIn(gameplay->wilds.Get());
    Animal* victim = wilds.front();
    const int weight = victim->Weight();
    victim->ApplyDamage(victim->currentHealth);
    world.GameSeconds(3.2);
    EXPECT_EQ(gameplay->currentDifficultLevel, 5 - weight);
    EXPECT_EQ(TotalWeight(gameplay->wilds.Get()), 5 - weight);

    // From 132 s the animals turn home, and each one that gets there gives its weight back: the count
    // keeps matching the field all the while. The day-end wave then brings the new day's step and all
    // the weight that left. Keep the farmer alive and short of his target meanwhile: this is about the
    // animals.
    Player* farmer = gameplay->player->GetComponent<Player>();
    int mismatches = 0;
    int lowest = gameplay->currentDifficultLevel;
    ASSERT_TRUE(world.StepUntil(
        [&] {
            farmer->currentHealth = farmer->fullHealth;
            farmer->currentGold = 0;
            if (gameplay->updateDifficultLevelTime == 0) {
                mismatches += TotalWeight(gameplay->wilds.Get()) != gameplay->currentDifficultLevel ? 1 : 0;
                lowest = std::min(lowest, gameplay->currentDifficultLevel);
            }
            return gameplay->updateDifficultLevelTime == 1;
        },
        150.0));
    EXPECT_EQ(mismatches, 0);
    EXPECT_LT(lowest, 5 - weight) << "some animal got home before the day ended";
    world.GameSeconds(1.5);
    EXPECT_EQ(gameplay->difficultLevel, 6);
    EXPECT_EQ(gameplay->currentDifficultLevel, 6);
    EXPECT_EQ(TotalWeight(gameplay->wilds.Get()), 6);
    Log::SetSink(previous);
}

} // namespace
