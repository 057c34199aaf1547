// A scripted session of the shop: a profile written with the profile tool buys and wears a hat,
// then plays a round with its dog.
#include "support/BinarySession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Taken from the path this source was compiled under, so the scripts are found whatever folder the
// tests are started in.
const fs::path Scripts = fs::path(__FILE__).parent_path() / "scripts";

// The profile's dictionaries are arrays of [key, value] pairs, so a key is found by scanning. A
// key that is absent gives an empty string, which fails a comparison with an item's name.
std::string Worn(const nlohmann::json& profile, const std::string& key) {
    for (const auto& entry : profile["equippedItems"]) {
        if (entry[0] == key) {
            return entry[1].get<std::string>();
        }
    }
    return {};
}

// Counts how often the name stands in the list stored for the key, so an item owned twice gives 2.
// An absent key gives 0.
int Copies(const nlohmann::json& profile, const std::string& key, const std::string& name) {
    for (const auto& entry : profile["ownItems"]) {
        if (entry[0] == key) {
            return static_cast<int>(std::count(entry[1].begin(), entry[1].end(), name));
        }
    }
    return 0;
}

class BuyingSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart. Whatever an earlier
        // process with the same id left behind is removed before the folder is made.
        dataDir = fs::temp_directory_path() / ("wildacre-buying-" + std::to_string(::getpid()));
        fs::remove_all(dataDir);
        fs::create_directories(dataDir);
    }
    void TearDown() override { fs::remove_all(dataDir); }
    fs::path dataDir;
};

} // namespace

TEST_F(BuyingSessionTest, APlayerBuysAndWearsAHatWithGoldThenPlaysARoundWithHisDog) {
    const fs::path json = dataDir / "profile.json";
    // The stream is a temporary: it is closed at the end of this statement, so the whole text is
    // on disk before the command below reads it.
    std::ofstream(json) << R"({"gold": 1000, "diamond": 0, "isFirstTime": false, "highestRound": 1,
        "currentRound": 2, "equippedItems": [["Character", "Farmer"], ["Head", "BlueHat"],
        ["Torso", "RedShirt"], ["Hip", "BluePant"], ["LeftHand", "Empty"], ["RightHand", "WoodHammer"],
        ["Pet", "Dog"]], "ownItems": [["Character", ["Farmer"]], ["Head", ["BlueHat"]],
        ["Pet", ["NoPet", "Dog"]]]})";
    // The tool takes the JSON on standard input and writes the save into the same data folder the
    // session is started with, which is how the game comes to load this profile.
    const std::string write = std::string(WILDACRE_BINARY) + " profile --data-dir '" + dataDir.string() +
                              "' write '" + (dataDir / "UserData.game").string() + "' < '" + json.string() +
                              "'";
    ASSERT_EQ(std::system(write.c_str()), 0);

    const BinarySession session = BinarySession::Run(dataDir, Scripts / "buy-hat.script", 5);
    ASSERT_EQ(session.exitCode, 0) << session.errors;
    ASSERT_EQ(session.lines.front()["text"], "Do you want to buy Green Hat?");
    const auto dumps = session.Dumps();
    ASSERT_EQ(dumps.size(), 3u);

    // Asked: the clock stands still and nothing is paid yet.
    const nlohmann::json& asked = dumps[0];
    EXPECT_EQ(asked["timeScale"], 0);
    EXPECT_TRUE(asked["shop"]["buyBackground"].get<bool>());
    EXPECT_EQ(asked["profile"]["gold"], 1000);
    EXPECT_EQ(asked["shop"]["petCharacter"], "Pet");

    // Bought: paid, owned once, worn by the preview and saved.
    const nlohmann::json& bought = dumps[1];
    EXPECT_EQ(bought["timeScale"], 1);
    EXPECT_FALSE(bought["shop"]["pauseBackground"].get<bool>());
    EXPECT_EQ(bought["shop"]["goldText"], "0");
    EXPECT_EQ(bought["shop"]["equippedItems"]["Head"], "GreenHat");
    // The hat takes the whole 1000, so the label and the saved profile must both stand at 0.
    EXPECT_EQ(bought["profile"]["gold"], 0);
    EXPECT_EQ(Worn(bought["profile"], "Head"), "GreenHat");
    // The list for Head held just BlueHat before, so this one copy comes from the purchase.
    EXPECT_EQ(Copies(bought["profile"], "Head", "GreenHat"), 1);

    // The round: the game read the file again, and the dog follows the farmer.
    const nlohmann::json& round = dumps[2];
    EXPECT_FALSE(round["gameplay"].is_null());
    EXPECT_EQ(Worn(round["profile"], "Head"), "GreenHat");
    EXPECT_EQ(Worn(round["profile"], "Pet"), "Dog");
    ASSERT_EQ(round["pets"].size(), 1u);
    const nlohmann::json& dog = round["pets"][0];
    EXPECT_EQ(dog["type"], "Dog");
    EXPECT_FALSE(dog["isStopped"].get<bool>());
    // Fatal, because the coordinates are read from this array next.
    ASSERT_FALSE(dog["position"].is_null());
    const auto& at = dog["position"];
    const auto& farmer = round["playerPosition"];
    const double dx = at[0].get<double>() - farmer[0].get<double>();
    const double dz = at[2].get<double>() - farmer[2].get<double>();
    // Squared distance on the ground, height left out: 3 across and 2 along give 13, which is
    // under 16.
    EXPECT_LT(dx * dx + dz * dz, 4.0 * 4.0) << "at the farmer's heels";
}
