// Scripted headless sessions: the two sessions of a new player through the real binary, and the
// runner's answers to scripts it cannot carry out.
#include "app/ScriptRunner.h"
#include "platform/scene/Input.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path Scripts = fs::path(__FILE__).parent_path() / "scripts";

struct Session {
    int exitCode = -1;
    std::vector<nlohmann::json> lines; // every line printed, parsed
    std::string errors;
};

Session RunBinary(const fs::path& dataDir, const fs::path& script, unsigned seed) {
    const fs::path out = dataDir / "session.out";
    const fs::path err = dataDir / "session.err";
    const std::string command = std::string(WILDACRE_BINARY) + " --headless --data-dir '" + dataDir.string() +
                                "' --seed " + std::to_string(seed) + " --script '" + script.string() +
                                "' > '" + out.string() + "' 2> '" + err.string() + "'";
    Session session;
    const int status = std::system(command.c_str());
    session.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream output(out);
    std::string line;
    while (std::getline(output, line)) {
        session.lines.push_back(nlohmann::json::parse(line));
    }
    std::ifstream errors(err);
    std::stringstream text;
    text << errors.rdbuf();
    session.errors = text.str();
    return session;
}

// The texts printed by `text`, in order, and the dumps.
std::vector<std::string> Texts(const Session& session) {
    std::vector<std::string> texts;
    for (const auto& line : session.lines) {
        if (line.contains("path")) {
            texts.push_back(line["text"].get<std::string>());
        }
    }
    return texts;
}

std::vector<nlohmann::json> Dumps(const Session& session) {
    std::vector<nlohmann::json> dumps;
    for (const auto& line : session.lines) {
        if (line.contains("frame")) {
            dumps.push_back(line);
        }
    }
    return dumps;
}

class ScriptedSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        dataDir = fs::temp_directory_path() / ("wildacre-sessions-" + std::to_string(::getpid()));
        fs::remove_all(dataDir);
        fs::create_directories(dataDir);
    }
    void TearDown() override { fs::remove_all(dataDir); }
    fs::path dataDir;
};

TEST_F(ScriptedSessionTest, ANewPlayerWinsTheFirstRoundAndGivesUpTheSecond) {
    const Session first = RunBinary(dataDir, Scripts / "first-run.script", 1);
    ASSERT_EQ(first.exitCode, 0) << first.errors;
    const std::vector<std::string> texts = Texts(first);
    const std::vector<std::string> expected = {
        "0", "0", "0", "0", "Round 1", "VICTORY", "VICTORY", "Round Reward:\n20 Gold", "Round 2"};
    EXPECT_EQ(texts, expected);

    const std::vector<nlohmann::json> dumps = Dumps(first);
    ASSERT_EQ(dumps.size(), 5u);
    // Paused on the first tutorial page, which the dump lists among the shown labels.
    EXPECT_EQ(dumps[0]["timeScale"], 0.0);
    EXPECT_EQ(dumps[0]["player"]["tutorialID"], 1);
    EXPECT_FALSE(dumps[0]["gameplay"]["isStopped"].get<bool>());
    EXPECT_EQ(dumps[0]["gameplay"]["fullGold"], 200);
    EXPECT_EQ(dumps[0]["player"]["currentGold"], 100);
    // Three presses of the next button end the tutorial, save the first run and resume.
    EXPECT_EQ(dumps[1]["timeScale"], 1.0);
    EXPECT_FALSE(dumps[1]["profile"]["isFirstTime"].get<bool>());
    EXPECT_EQ(dumps[1]["profile"]["currentRound"], 1);
    // Not yet won after 99 seconds; the farmer never moved.
    EXPECT_LT(dumps[2]["player"]["currentGold"].get<int>(), 200);
    EXPECT_FALSE(dumps[2]["gameplay"]["isStopped"].get<bool>());
    EXPECT_EQ(dumps[2]["playerPosition"], dumps[0]["playerPosition"]);
    // Won: the next round and the best round saved at once, the gold 3 s later.
    EXPECT_TRUE(dumps[3]["gameplay"]["isStopped"].get<bool>());
    EXPECT_EQ(dumps[3]["profile"]["currentRound"], 2);
    EXPECT_EQ(dumps[3]["profile"]["gold"], 0);
    const nlohmann::json& profile = dumps[4]["profile"];
    EXPECT_EQ(profile["gold"], 20);
    EXPECT_EQ(profile["currentRound"], 2);
    EXPECT_EQ(profile["highestRound"], 1);
    EXPECT_FALSE(profile["isFirstTime"].get<bool>());
    EXPECT_TRUE(dumps[4]["playerPosition"].is_null()); // the body went with the round
    EXPECT_EQ(dumps[4]["labels"]["UserInterface/ResultBackground/RewardBackground/RewardText"],
              "Round Reward:\n20 Gold");
    EXPECT_EQ(dumps[4]["labels"]["UserInterface/ShopBackground/GoldBackground/Text"], "20");

    const Session second = RunBinary(dataDir, Scripts / "surrender.script", 2);
    ASSERT_EQ(second.exitCode, 0) << second.errors;
    const std::vector<std::string> lost = {"Round 2", "GAME\nOVER", "FINISH", "You lost 1 round", "Round 1"};
    EXPECT_EQ(Texts(second), lost);
    const std::vector<nlohmann::json> secondDumps = Dumps(second);
    ASSERT_EQ(secondDumps.size(), 2u);
    EXPECT_EQ(secondDumps[0]["gameplay"]["round"], 2);
    EXPECT_EQ(secondDumps[0]["profile"]["currentRound"], 1); // halved when the round started
    EXPECT_EQ(secondDumps[1]["profile"]["gold"], 20);
}

TEST_F(ScriptedSessionTest, AWonRoundsVideoPaysItsRewardAgain) {
    const Session session = RunBinary(dataDir, Scripts / "video-reward.script", 1);
    ASSERT_EQ(session.exitCode, 0) << session.errors;
    const std::vector<std::string> expected = {"Round Reward:\n20 Gold", "Reward in 5",
                                               "Video Reward:\n20 Gold"};
    EXPECT_EQ(Texts(session), expected);
    const std::vector<nlohmann::json> dumps = Dumps(session);
    ASSERT_EQ(dumps.size(), 4u);
    EXPECT_EQ(dumps[0]["profile"]["gold"], 20);
    EXPECT_EQ(dumps[0]["video"]["state"], "loaded");
    EXPECT_EQ(dumps[0]["video"]["controllers"], 1);
    // The reel plays: counting down, no close button yet.
    EXPECT_EQ(dumps[1]["video"]["state"], "showing");
    EXPECT_FALSE(dumps[1]["video"]["closeButton"].get<bool>());
    EXPECT_GT(dumps[1]["video"]["secondsLeft"].get<double>(), 4.0);
    // Watched to its end: paid once more, with the close button on show.
    EXPECT_EQ(dumps[2]["profile"]["gold"], 40);
    EXPECT_TRUE(dumps[2]["video"]["rewardEarned"].get<bool>());
    EXPECT_TRUE(dumps[2]["video"]["closeButton"].get<bool>());
    EXPECT_EQ(dumps[2]["labels"]["UserInterface/ShopBackground/GoldBackground/Text"], "40");
    // Closed: the next video is on its way; the offer is gone.
    EXPECT_EQ(dumps[3]["video"]["state"], "loading");
    EXPECT_EQ(dumps[3]["profile"]["gold"], 40);
    EXPECT_EQ(dumps[3]["labels"].count("HouseReel/Card/Countdown"), 0u);
    EXPECT_NE(session.errors.find("HandleRewardBasedVideoRewarded event received for 1 RoundReward"),
              std::string::npos);
}

TEST(ScriptRunner, StopsAtTheFirstCommandItCannotCarryOut) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"frames 1\njump 3\n", "test.script:5: unknown command \"jump\""},
        {"text UserInterface/NoSuchLabel\n", "there is nothing at \"UserInterface/NoSuchLabel\""},
        {"text UserInterface/MenuBackground\n", "is not a text label"},
        {"press UserInterface/MenuBackground/RoundText\n", "is not a button"},
        {"press-bound Gameplay.NoSuchOperation\n", "no active button is bound to Gameplay.NoSuchOperation"},
        {"frames -2\n", "needs a whole number"},
        {"seconds soon\n", "needs a number of seconds"},
        {"axes 2 0\n", "from -1 to 1"},
        {"dump now\n", "takes nothing"},
        {"scene Moon\n", "there is no scene \"Moon\""},
        {"video finish\n", "no video is showing"},
        {"video rewind\n", "takes finish or close"},
        // The start button is hidden once the round starts.
        {"press-bound Gameplay.StartRound\nframes 2\npress UserInterface/MenuBackground/StartButton\n",
         "cannot press"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        HeadlessWorld world;
        world.LoadScene("Game");
        std::ostringstream out;
        std::ostringstream err;
        ScriptRunner runner(world.GetEngine(), world.Backend(), out, err);
        std::istringstream script(std::string("frames 2\n# a comment\n\n") + c.script);
        EXPECT_EQ(runner.Run(script, "test.script"), 1);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
}

TEST(ScriptRunner, TapsAndAxesReachTheGame) {
    HeadlessWorld world;
    world.LoadScene("Game");
    std::ostringstream out;
    std::ostringstream err;
    ScriptRunner runner(world.GetEngine(), world.Backend(), out, err);
    // The start button in reference pixels: the menu panel sits at the bottom centre.
    std::istringstream script("frames 3\ntap 960 190\naxes 0.5 -1\nframes 1\ndump\n");
    ASSERT_EQ(runner.Run(script, "tap.script"), 0) << err.str();
    const nlohmann::json dump = nlohmann::json::parse(out.str());
    EXPECT_EQ(dump["labels"].count("UserInterface/MenuBackground/RoundText"), 0u) << "the round has started";
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.5f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), -1.0f);
}

} // namespace
