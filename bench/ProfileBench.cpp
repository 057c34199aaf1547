/*
 * Times loading, saving, decoding and encoding one player profile with Google Benchmark. All four
 * benchmarks build the same profile before their timed loop, so their figures describe the same
 * data. Two of them go through SaveSystem and first point Storage at a temporary folder, which has
 * to stay in place until their loop ends. The other two hand bytes in memory straight to
 * ProfileFormat.
 */
#include "platform/scene/Storage.h"
#include "profile/ProfileFormat.h"
#include "profile/SaveSystem.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

// A player who bought the whole shop: every card of the catalogue owned, the last of each kind worn.
UserData EverythingOwned() {
    // Order matters within a list: its last item becomes the equipped one, so "Head" ends up
    // wearing "KingCrown" and "Pet" gets "Cat". No list may be empty, because back() is called on
    // each.
    const std::pair<const char*, std::vector<const char*>> catalogue[] = {
        {"Head",
         {"BlueHat", "GreenHat", "OrangeHat", "PurpleHat", "RedHat", "YellowHat", "StrawHat", "LeafHat",
          "WhiteHeadscarf", "BlackBrimmedHat", "VikingHelmet", "TribalHat", "StoneAgeHelmet", "KingCrown"}},
        {"Torso",
         {"BlueShirt", "GreenShirt", "OrangeShirt", "PurpleShirt", "RedShirt", "YellowShirt", "StrawShirt",
          "NoShirt", "WhiteFarmerShirt", "VikingArmor", "StoneAgeShirt", "KingMantle"}},
        {"RightHand",
         {"DarkWoodHammer", "LightWoodHammer", "WoodHammer", "IronHammer", "NailHammer", "MachinistHammer",
          "VikingHammer", "TribalHammer", "StoneAgeHammer", "KingScepter"}},
        {"Chicken", {"Chicken", "VillageChicken"}},
        {"Duck", {"Duck", "MallardDuck"}},
        {"Turkey", {"Turkey", "RoyalPalmTurkey"}},
        {"Rabbit", {"Rabbit", "PolishRabbit"}},
        {"Sheep", {"Sheep", "BlackSheep"}},
        {"Pig", {"Pig", "WildPig"}},
        {"Ostrich", {"Ostrich", "MasaiOstrich"}},
        {"Buffalo", {"Buffalo", "AlbinoBuffalo"}},
        {"Cow", {"Cow", "DairyCow"}},
        {"Bison", {"Bison", "OrangeBison"}},
        {"Pet", {"NoPet", "Dog", "Cat"}},
    };
    UserData userData;
    userData.gold = 987654321;
    userData.diamond = 12345;
    userData.isFirstTime = false;
    userData.highestRound = 40;
    userData.currentRound = 20;
    for (const auto& [key, items] : catalogue) {
        // The same key is looked up in both the owned and the equipped entries, and the results
        // are dereferenced unchecked, so a new catalogue key must already exist in a default
        // UserData.
        ItemList owned(items.begin(), items.end());
        *FindEntry(*userData.ownItems, key) = owned;
        *FindEntry(*userData.equippedItems, key) = owned.back();
    }
    return userData;
}

// Scope guard for the data path: declare it before the first save or load, so that it outlives
// them.
class TemporaryDataFolder {
public:
    TemporaryDataFolder() {
        std::random_device random;
        // The random suffix keeps runs that overlap from sharing a folder.
        folder =
            std::filesystem::temp_directory_path() / ("wildacre-profile-bench-" + std::to_string(random()));
        std::filesystem::create_directories(folder);
        Storage::SetPersistentDataPath(folder);
    }
    ~TemporaryDataFolder() {
        // The path is reset first, so Storage never points at a deleted folder.
        Storage::ResetPersistentDataPath();
        std::error_code ignored;
        // The error_code overload reports a failed removal instead of throwing, which inside a
        // destructor would end the program.
        std::filesystem::remove_all(folder, ignored);
    }

private:
    std::filesystem::path folder;
};

// Load as the game does it: read the file, decode, repair.
void BM_ProfileLoad(benchmark::State& state) {
    TemporaryDataFolder data;
    const UserData userData = EverythingOwned();
    // The loop needs a saved file to read. SkipWithError does not leave the function, hence the
    // return.
    if (!SaveSystem::Save(userData)) {
        state.SkipWithError("cannot save the profile");
        return;
    }
    for (auto _ : state) {
        UserData loaded = SaveSystem::Load();
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_ProfileLoad)->Unit(benchmark::kMicrosecond);

// Save as the game does it: encode, write a temporary file, flush it to the disk, rename.
void BM_ProfileSave(benchmark::State& state) {
    TemporaryDataFolder data;
    const UserData userData = EverythingOwned();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SaveSystem::Save(userData));
    }
}
BENCHMARK(BM_ProfileSave)->Unit(benchmark::kMicrosecond);

// The same two without the file system: what the reader and writer themselves cost.
void BM_ProfileDecode(benchmark::State& state) {
    // Encoded once, outside the loop, so that only decoding is timed.
    const std::vector<std::uint8_t> bytes = ProfileFormat::Encode(EverythingOwned());
    state.counters["fileBytes"] = static_cast<double>(bytes.size());
    for (auto _ : state) {
        core::Result<UserData> read = ProfileFormat::Decode(bytes);
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_ProfileDecode)->Unit(benchmark::kMicrosecond);

void BM_ProfileEncode(benchmark::State& state) {
    const UserData userData = EverythingOwned();
    for (auto _ : state) {
        // The vector is created and freed within each iteration, so its allocation counts towards
        // the time.
        std::vector<std::uint8_t> bytes = ProfileFormat::Encode(userData);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ProfileEncode)->Unit(benchmark::kMicrosecond);

} // namespace
