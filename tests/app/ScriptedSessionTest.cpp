// Scripted headless sessions: the two sessions of a new player through the real binary, and the
// runner's answers to scripts it cannot carry out.
#include "app/CommandLine.h"
#include "app/ScriptRunner.h"
#include "content/Content.h"
#include "platform/scene/Input.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Storage.h"
#include "platform/scene/Time.h"
#include "profile/SaveSystem.h"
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

// One run of the binary. The exit code stays -1 unless the process ended normally.
struct Session {
    int exitCode = -1;
    std::vector<nlohmann::json> lines; // every line printed, parsed
    std::string errors;
};

// Runs one script in a process of its own and collects what it printed. The data folder must exist
// already, because the shell writes both output files into it. Nothing there is cleared, so a
// second call with the same folder starts from the profile the first one saved. A line that is not
// JSON makes the parse throw, which fails the test.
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
        // The key tells the lines apart: "path" marks the answer to a text command, and "frame"
        // marks a dump.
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
    // Texts and dumps are gathered into separate lists, so this pins the order among the texts but
    // not where the dumps fall between them.
    const std::vector<std::string> expected = {
        "0", "0", "0", "0", "Round 1", "VICTORY", "VICTORY", "Round Reward:\n20 Gold", "Round 2"};
    EXPECT_EQ(texts, expected);

    const std::vector<nlohmann::json> dumps = Dumps(first);
    ASSERT_EQ(dumps.size(), 5u);
    // Paused on the first tutorial page, which the dump lists among the shown labels.
    EXPECT_EQ(dumps[0]["timeScale"], 0.0);
    EXPECT_EQ(dumps[0]["player"]["tutorialID"], 1);
    EXPECT_FALSE(dumps[0]["gameplay"]["isStopped"].get<bool>());
    // The 200 is the gold that wins the round. The dump before the victory is held against the
    // same number: less than 200 and still running.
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
    // Labels are listed by their path in the scene, so a dump can confirm a text the script never
    // asked for.
    EXPECT_EQ(dumps[4]["labels"]["UserInterface/ResultBackground/RewardBackground/RewardText"],
              "Round Reward:\n20 Gold");
    EXPECT_EQ(dumps[4]["labels"]["UserInterface/ShopBackground/GoldBackground/Text"], "20");

    // Uses the same data folder, so this session begins with round 2 and the 20 gold saved above.
    const Session second = RunBinary(dataDir, Scripts / "surrender.script", 2);
    ASSERT_EQ(second.exitCode, 0) << second.errors;
    const std::vector<std::string> lost = {"Round 2", "GAME\nOVER", "FINISH", "You lost 1 round", "Round 1"};
    EXPECT_EQ(Texts(second), lost);
    const std::vector<nlohmann::json> secondDumps = Dumps(second);
    ASSERT_EQ(secondDumps.size(), 2u);
    // The round being played and the saved one differ on purpose: play goes on in round 2 while
    // the profile already holds 2 / 2 = 1. That 1 is also the round lost and the "Round 1" shown
    // at the end.
    EXPECT_EQ(secondDumps[0]["gameplay"]["round"], 2);
    EXPECT_EQ(secondDumps[0]["profile"]["currentRound"], 1); // halved when the round started
    // Giving up costs a round but no gold.
    EXPECT_EQ(secondDumps[1]["profile"]["gold"], 20);
}

TEST_F(ScriptedSessionTest, RoundOneShowsItsWaveAndItsPickupsAndTheFarmerTakesOne) {
    const Session session = RunBinary(dataDir, Scripts / "wave-and-pickups.script", 1);
    ASSERT_EQ(session.exitCode, 0) << session.errors;
    const std::vector<nlohmann::json> dumps = Dumps(session);
    ASSERT_EQ(dumps.size(), 5u);
    for (const nlohmann::json& dump : dumps) {
        EXPECT_EQ(dump["floating"], nlohmann::json::array()); // no barns, no icons
    }

    // The first wave weighs 1: a single small animal.
    EXPECT_EQ(dumps[0]["gameplay"]["difficultLevel"], 1);
    EXPECT_EQ(dumps[0]["gameplay"]["currentDifficultLevel"], 1);
    ASSERT_EQ(dumps[0]["wilds"].size(), 1u);
    EXPECT_EQ(dumps[0]["wilds"][0]["type"], "Small");
    EXPECT_EQ(dumps[0]["wilds"][0]["level"], 1);
    // The first speed step's pickup lies on a ground tile with round 1's 6 s to live...
    const nlohmann::json& first = dumps[0]["pickups"];
    // Fatal size checks like this one stand before each subscript, since an empty list has no
    // first element to read.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]["timeLive"], 6.0);
    EXPECT_FALSE(first[0]["complete"].get<bool>());
    EXPECT_NEAR(first[0]["position"][1].get<double>(), 1.0, 1e-5);
    // ...and is gone a second after that, taken or timed out.
    EXPECT_EQ(dumps[1]["pickups"], nlohmann::json::array());
    // The next falls at 12 s.
    ASSERT_EQ(dumps[2]["pickups"].size(), 1u);
    // A pickup starts with 6 s, so more than 5 left means it fell less than a second ago.
    EXPECT_GT(dumps[2]["pickups"][0]["timeLive"].get<double>(), 5.0);

    // Collected: it rises over the farmer's reach and pays its gift, then is gone.
    const nlohmann::json& taken = dumps[3]["pickups"];
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_TRUE(taken[0]["complete"].get<bool>());
    // Pickups rest at a height of 1, as the first dump showed, so anything above that is the rise
    // after being collected.
    EXPECT_GT(taken[0]["position"][1].get<double>(), 1.0);
    // Gold is one kind of gift among others, so the payment is checked just when it was drawn. The
    // bound is a minimum because the round's own income can add to the gold between the two dumps.
    if (taken[0]["kind"] == "Gold") {
        EXPECT_GE(dumps[3]["player"]["currentGold"].get<int>() - dumps[2]["player"]["currentGold"].get<int>(),
                  6);
    }
    EXPECT_EQ(dumps[4]["pickups"], nlohmann::json::array());
}

TEST_F(ScriptedSessionTest, AWonRoundsVideoPaysItsRewardAgain) {
    const Session session = RunBinary(dataDir, Scripts / "video-reward.script", 1);
    ASSERT_EQ(session.exitCode, 0) << session.errors;
    const std::vector<std::string> expected = {"Round Reward:\n20 Gold", "Reward in 5",
                                               "Video Reward:\n20 Gold"};
    EXPECT_EQ(Texts(session), expected);
    const std::vector<nlohmann::json> dumps = Dumps(session);
    ASSERT_EQ(dumps.size(), 4u);
    // The round's reward is already saved before the video starts. The video then adds the same
    // 20, which gives the 40 checked below.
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
    // Closing the video pays nothing more: the gold stays at the 40 reached when it ended.
    EXPECT_EQ(dumps[3]["profile"]["gold"], 40);
    EXPECT_EQ(dumps[3]["labels"].count("HouseReel/Card/Countdown"), 0u);
    // The game's messages come out on the error stream even when a session succeeds, so that
    // stream is searched here and not expected to be empty.
    EXPECT_NE(session.errors.find("HandleRewardBasedVideoRewarded event received for 1 RoundReward"),
              std::string::npos);
}

TEST(ScriptRunner, StopsAtTheFirstCommandItCannotCarryOut) {
    struct Case {
        const char* script;
        const char* message;
    };
    // Each script must stop with its own message. No round is running at the start, yet "wild
    // Tiny" and "wild Large north" complain of their arguments, and just the well-formed "wild
    // Large 0 0" gets as far as the missing map. So arguments are checked before the state of the
    // game, and a change in that order shows up here. The level of 0 and the axis of 2 each lie
    // just outside the range their message gives.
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
        {"collect 0.5\n", "the farmer collected no pickup in 0.5 s"}, // none on the menu
        {"scene Moon\n", "there is no scene \"Moon\""},
        // Outside a round the farmer's display is off: each button bound to it says why.
        {"press-bound Player.MenuButton\n", "no button bound to Player.MenuButton can be pressed (Player/"},
        {"video finish\n", "no video is showing"},
        {"video rewind\n", "takes finish or close"},
        {"wild Tiny 0 0\n", "\"Tiny\" is no wild size"},
        {"wild Large 0 0\n", "there is no map to put an animal on"},
        {"tame Cow 0 1 1\n", "needs a level from 1 to 10"},
        {"tame Goat 1 1 1\n", "\"Goat\" is no tame kind"},
        {"wild Large north 0\n", "needs a point X Z"},
        {"gold -5\n", "takes an amount from 0 up"},
        {"drag UserInterface/NoSuchPanel 10 10\n", "there is nothing at"},
        {"tap-world here\n", "takes a world point"},
        // The start button is hidden once the round starts.
        {"press-bound Gameplay.StartRound\nframes 2\npress UserInterface/MenuBackground/StartButton\n",
         "cannot press"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A new world for each case, because the last script starts a round and the others count
        // on the menu.
        HeadlessWorld world;
        world.LoadScene("Game");
        std::ostringstream out;
        std::ostringstream err;
        ScriptRunner runner(world.GetEngine(), world.Backend(), out, err);
        std::istringstream script(std::string("frames 2\n# a comment\n\n") + c.script);
        // A script that cannot be carried out returns 1, while the tests below get 0 from scripts
        // that run to their end.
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
    // The script dumps once, so the whole output is a single JSON object.
    const nlohmann::json dump = nlohmann::json::parse(out.str());
    // A dump leaves out labels that are not shown. The menu's round text is missing once the tap
    // has hit the start button and the menu has gone.
    EXPECT_EQ(dump["labels"].count("UserInterface/MenuBackground/RoundText"), 0u) << "the round has started";
    // The axes keep their values after the script ends, so they can be read straight from Input.
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.5f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), -1.0f);
}

TEST(ScriptRunner, TheFirstCommandCanStartARoundAndPressBoundTakesTheButtonThatCanBePressed) {
    HeadlessWorld world;
    UserData profile;
    // A first run would open the tutorial, which stops the clock by itself and would blur the
    // pause tested here. The profile is saved before the scene is loaded, so that the game starts
    // from it.
    profile.isFirstTime = false;
    ASSERT_TRUE(SaveSystem::Save(profile).Ok());
    world.LoadScene("Game");
    std::ostringstream out;
    std::ostringstream err;
    ScriptRunner runner(world.GetEngine(), world.Backend(), out, err);
    // Paused, the display's pause button lies under the pause panel: the menu's resume button,
    // bound to the same operation, is the one pressed.
    std::istringstream script(
        "press-bound Gameplay.StartRound\nseconds 4\npress-bound Player.MenuButton\ndump\n"
        "press-bound Player.MenuButton\ndump\n");
    ASSERT_EQ(runner.Run(script, "pause.script"), 0) << err.str();
    // One dump fills one line, so the first line is the state after the first press and the second
    // line the state after the other.
    std::istringstream lines(out.str());
    std::string paused;
    std::string resumed;
    std::getline(lines, paused);
    std::getline(lines, resumed);
    // The same command is given twice and has opposite effects: the clock stops at 0, then runs
    // again at 1.
    EXPECT_EQ(nlohmann::json::parse(paused)["timeScale"], 0);
    EXPECT_EQ(nlohmann::json::parse(resumed)["timeScale"], 1);
}

TEST(ScriptRunner, FramesGoOnAfterTheScript) {
    // The session makes its own engine, as the command line does: only the data folder and the
    // content are set up here.
    const fs::path folder = fs::temp_directory_path() / ("wildacre-frames-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The data path and the registered content are shared by the whole process. Both are set
    // before the session builds its engine and put back at the end, or a later test would be left
    // with a folder that no longer exists.
    Storage::SetPersistentDataPath(folder);
    Resources::Clear();
    content::RegisterAll();
    const fs::path file = folder / "short.script";
    std::ofstream(file) << "frames 5\n";
    // Slot 0 takes the run without extra frames and slot 1 the run with 30.
    std::int64_t counted[2] = {-1, -1};
    for (const int frames : {0, 30}) {
        SCOPED_TRACE(frames);
        CommandLine line;
        line.script = file.string();
        line.frames = frames;
        std::ostringstream out;
        std::ostringstream err;
        std::int64_t seen = -1;
        // The function passed in is handed the engine and notes the frame counter. If it were
        // never called, seen would stay at -1 and the checks below would fail.
        const int code = RunScriptSession(line, out, err, [&seen](Engine&) {
            seen = Time::FrameCount();
            return 0;
        });
        EXPECT_EQ(code, 0) << err.str();
        counted[frames == 0 ? 0 : 1] = seen;
    }
    EXPECT_GT(counted[0], 0);
    // The session may run frames of its own besides the 5 in the script, so the two runs are
    // compared and not counted exactly: 6 and 36 would both be right. This also needs the counter
    // to start afresh for each session, since a count carried over would make the difference more
    // than 30.
    EXPECT_EQ(counted[1] - counted[0], 30);
    Resources::Clear();
    Storage::ResetPersistentDataPath();
    fs::remove_all(folder);
}

TEST_F(ScriptedSessionTest, LargeWildAnimalBesideTheFarmerChasesAndBitesHimForTwentyABite) {
    const Session session = RunBinary(dataDir, Scripts / "wild-bites.script", 1);
    ASSERT_EQ(session.exitCode, 0) << session.errors;
    const std::vector<nlohmann::json> dumps = Dumps(session);
    ASSERT_EQ(dumps.size(), 61u);
    // Finds the first large animal of a dump, as other animals can share the list. The pointer
    // leads into the dump itself, so it is valid as long as the dumps are kept, and it is null
    // when there is no such animal.
    auto large = [](const nlohmann::json& dump) -> const nlohmann::json* {
        for (const nlohmann::json& wild : dump["wilds"]) {
            if (wild["type"] == "Large") {
                return &wild;
            }
        }
        return nullptr;
    };
    const nlohmann::json* made = large(dumps.front());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ((*made)["level"], 3);
    EXPECT_EQ((*made)["fullHealth"], 200.0);
    EXPECT_FALSE((*made)["position"].is_null());

    // Once true it stays true, so a single dump in which the animal seeks the farmer is enough. A
    // target can be null, so its type is tested before it is read as a string.
    bool chased = false;
    int bites = 0;
    double health = dumps.front()["player"]["currentHealth"].get<double>();
    EXPECT_EQ(health, 100.0);
    for (const nlohmann::json& dump : dumps) {
        const nlohmann::json* wild = large(dump);
        ASSERT_NE(wild, nullptr);
        // The target is the farmer's body, under the farmer's object "Player".
        chased = chased || ((*wild)["target"].is_string() &&
                            (*wild)["target"].get<std::string>().rfind("Player/", 0) == 0 &&
                            (*wild)["isSeek"].get<bool>());
        const double now = dump["player"]["currentHealth"].get<double>();
        // Compares each dump with the one before it. From 100 to 80 is a bite, and from 80 to 81
        // is regeneration. A drop has to be exactly 20, so a bite together with regeneration
        // between two dumps would fail. The first dump is compared with itself and counts as no
        // change.
        if (now < health) {
            EXPECT_EQ(health - now, 20.0) << "at frame " << dump["frame"];
            ++bites;
        } else {
            EXPECT_LE(now - health, 1.0) << "only his regeneration between bites";
        }
        health = now;
    }
    EXPECT_TRUE(chased);
    // Four bites take 80 of his 100 health, which shows that the animal goes on biting after the
    // first one.
    EXPECT_GE(bites, 4);
}

TEST(ScriptRunner, FieldCommandsSetGoldMakeAnimalsAndDragOntoTheMap) {
    HeadlessWorld world;
    world.LoadScene("Game");
    std::ostringstream out;
    std::ostringstream err;
    ScriptRunner runner(world.GetEngine(), world.Backend(), out, err);
    // The world starts without a prepared profile, so the tutorial opens after the round begins,
    // and its three pages have to be passed before the field commands. The frames before each dump
    // give the game time to act on the commands.
    std::istringstream script(
        "frames 3\npress-bound Gameplay.StartRound\nseconds 3.5\n"
        "press-bound Player.TutorialNextButton\npress-bound Player.TutorialNextButton\n"
        "press-bound Player.TutorialNextButton\n"
        "gold 150\ntame Rabbit 2 3 3\nwild Medium -3 3\nframes 3\ndump\n"
        "drag-world Player/CameraMovement/WorldInterface/DefenseBackground/WallSlot/Item 1 -1.5\n"
        "frames 2\ndump\n");
    ASSERT_EQ(runner.Run(script, "field.script"), 0) << err.str();
    std::istringstream lines(out.str());
    std::string line;
    std::vector<nlohmann::json> dumps;
    while (std::getline(lines, line)) {
        dumps.push_back(nlohmann::json::parse(line));
    }
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(dumps[0]["player"]["currentGold"], 150);
    ASSERT_EQ(dumps[0]["tames"].size(), 1u);
    EXPECT_EQ(dumps[0]["tames"][0]["type"], "Rabbit");
    EXPECT_EQ(dumps[0]["tames"][0]["fullHealth"], 20.0);
    // The command gives X and Z as 3 and 3, and the height of 1 between them comes from the game.
    EXPECT_EQ(dumps[0]["tames"][0]["root"], nlohmann::json::array({3.0, 1.0, 3.0}));
    bool medium = false;
    // The round can bring animals of its own, so the list is searched for the one the script made.
    // It was given no level, and 2 is the level it must have.
    for (const nlohmann::json& wild : dumps[0]["wilds"]) {
        medium = medium || (wild["type"] == "Medium" && wild["level"] == 2 && !wild["position"].is_null());
    }
    EXPECT_TRUE(medium);
    // The wall costs 20: the 150 set by the script less the 130 left.
    EXPECT_EQ(dumps[1]["player"]["currentGold"], 130) << "a wall paid for where the drag ended";
}

} // namespace
