// Scripted sessions of building: a barn whose chickens are sold, a tower that shoots a wild animal.
#include "support/BinarySession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path Scripts = fs::path(__FILE__).parent_path() / "scripts";

class BuildingSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        dataDir = fs::temp_directory_path() / ("wildacre-building-" + std::to_string(::getpid()));
        fs::remove_all(dataDir);
        fs::create_directories(dataDir);
    }
    void TearDown() override { fs::remove_all(dataDir); }
    fs::path dataDir;
};

} // namespace

TEST_F(BuildingSessionTest, AChickenBarnPaysFiveGoldForEveryChickenThatComesHome) {
    const BinarySession session = BinarySession::Run(dataDir, Scripts / "barn.script", 3);
    ASSERT_EQ(session.exitCode, 0) << session.errors;
    const auto dumps = session.Dumps();
    ASSERT_EQ(dumps.size(), 4u);
    // Dropped: the site is paid for (100 - 50) and stands under the map's constructions.
    ASSERT_EQ(dumps[0]["constructions"].size(), 1u);
    EXPECT_EQ(dumps[0]["constructions"][0]["kind"], "Barn");
    EXPECT_EQ(dumps[0]["constructions"][0]["earnGold"], 5);
    EXPECT_EQ(dumps[0]["player"]["currentGold"], 50);
    EXPECT_TRUE(dumps[1]["constructions"][0]["hasStructure"].get<bool>()) << "built by the farmer";
    // Round 1 pays a gold every second of the round; everything above that comes from sales of 5.
    int sales = 0;
    for (const auto& dump : dumps) {
        const int income = static_cast<int>(std::floor(dump["gameplay"]["time"].get<double>()));
        const int fromSales = dump["player"]["currentGold"].get<int>() - 50 - income;
        EXPECT_EQ(fromSales % 5, 0) << "at frame " << dump["frame"];
        EXPECT_GE(fromSales / 5, sales) << "gold only rises";
        sales = fromSales / 5;
    }
    EXPECT_GE(sales, 2) << "grown chickens came home and were sold";
}

TEST_F(BuildingSessionTest, ATowerTakesATenthOfItsFullHealthAShotFromALargeWildAnimal) {
    const BinarySession session = BinarySession::Run(dataDir, Scripts / "tower.script", 3);
    ASSERT_EQ(session.exitCode, 0) << session.errors;
    const auto dumps = session.Dumps();
    ASSERT_EQ(dumps.size(), 5u);
    ASSERT_EQ(dumps[0]["constructions"].size(), 1u);
    EXPECT_EQ(dumps[0]["constructions"][0]["kind"], "Tower");
    EXPECT_EQ(dumps[0]["constructions"][0]["fullHealth"], 1200.0);
    // The animal the script made is the last wild one; a shot takes 120: its health falls 200, 80, 0.
    std::vector<double> health;
    for (std::size_t i = 1; i < dumps.size(); ++i) {
        health.push_back(dumps[i]["wilds"].back()["currentHealth"].get<double>());
    }
    EXPECT_EQ(health, (std::vector<double>{200.0, 80.0, 0.0, 0.0}));
    EXPECT_FALSE(dumps[1]["constructions"][0]["target"].is_null()) << "the tower aims at it";
}
