// `wildacre simulate`: the bot plays round 1 on worker processes, the report it writes, the replay of
// a played round, and the messages for bad arguments.
#include <gtest/gtest.h>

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

// Holds a finished run in memory, so a later run may overwrite the files its text came from.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, so a missing report shows up in the size
// checks of the callers.
std::string Read(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The arguments reach the shell as they stand: callers quote their own paths, and may redirect
// standard input, as the replay test does for its profile. Every call writes the same run.out and
// run.err in the scratch folder, so both are read before it returns.
Outcome Wildacre(const std::string& arguments, const fs::path& scratch) {
    const fs::path out = scratch / "run.out";
    const fs::path err = scratch / "run.err";
    const std::string command = std::string(WILDACRE_BINARY) + " " + arguments + " > '" + out.string() +
                                "' 2> '" + err.string() + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Read(out), Read(err)};
}

// Splits at every comma and knows no quoting, so it fits only reports whose cells hold no commas.
// An empty last cell is lost: "a,b," gives two cells. Empty text gives no rows.
std::vector<std::vector<std::string>> Csv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::stringstream cellText(line);
        for (std::string cell; std::getline(cellText, cell, ',');) {
            cells.push_back(cell);
        }
        rows.push_back(cells);
    }
    return rows;
}

class SimulateTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, as the games are the slow part. The exit codes
    // are not checked here, so each test that reads these results asserts them first.
    static void SetUpTestSuite() {
        scratch = fs::temp_directory_path() / ("wildacre-simulate-test-" + std::to_string(::getpid()));
        // A process id can come round again, so a folder left by an earlier process of the same
        // number is cleared first.
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        // Round 1 on three seeds, twice, on two workers: short enough for every build.
        for (const char* name : {"first", "second"}) {
            // Both runs differ only in where they write, so a difference in their results comes
            // from the games themselves. runs[0] belongs to "first" and runs[1] to "second".
            runs.push_back(Wildacre("simulate --rounds 1-1 --seeds 3 --jobs 2 --report '" +
                                        (scratch / name).string() + "' --script-out '" +
                                        (scratch / (std::string(name) + ".script")).string() + "'",
                                    scratch));
        }
    }
    static void TearDownTestSuite() { fs::remove_all(scratch); }

    // Static because the suite set-up has no test object to work on. The tests share this folder,
    // so what a test adds needs a name of its own, such as "replay" or "sixteen".
    static inline fs::path scratch;
    static inline std::vector<Outcome> runs;
};

} // namespace

TEST_F(SimulateTest, TheBotWinsRoundOneOnThreeSeedsAndTheSameSeedsPlayTheSameGames) {
    ASSERT_EQ(runs[0].exitCode, 0) << runs[0].err;
    ASSERT_EQ(runs[1].exitCode, 0) << runs[1].err;
    const auto first = Csv(Read(scratch / "first" / "results.csv"));
    const auto second = Csv(Read(scratch / "second" / "results.csv"));
    ASSERT_EQ(first.size(), 4u) << "a header and a line per seed";
    const std::vector<std::string> header = {
        "round",        "seed",        "strategy",     "won",          "outcome",     "seconds",
        "days",         "gold_income", "gold_sales",   "gold_pickups", "barns_built", "towers_built",
        "animals_sold", "wild_killed", "damage_taken", "frames",       "wall_seconds"};
    EXPECT_EQ(first[0], header);
    // Row 0 is the header, so the row number is also the seed expected in it.
    for (std::size_t row = 1; row < first.size(); ++row) {
        // Guards the fixed column numbers below, which follow the header: 5 is seconds, 8
        // gold_sales and 10 barns_built.
        ASSERT_EQ(first[row].size(), header.size());
        EXPECT_EQ(first[row][0], "1");
        EXPECT_EQ(first[row][1], std::to_string(row)) << "seeds 1 to 3, in order";
        EXPECT_EQ(first[row][2], "greedy-barns");
        EXPECT_EQ(first[row][3], "1") << "won on seed " << row;
        EXPECT_EQ(first[row][4], "won");
        EXPECT_GT(std::stod(first[row][5]), 0.0);
        EXPECT_GT(std::stoi(first[row][8]), 0) << "barns sold animals";
        EXPECT_GT(std::stoi(first[row][10]), 0) << "barns were built";
        // Everything but the wall time repeats.
        auto a = first[row];
        auto b = second[row];
        // wall_seconds is the last of the 17 columns. It depends on the machine, so it is dropped
        // from both rows and the other 16 are compared as text.
        a.pop_back();
        b.pop_back();
        EXPECT_EQ(a, b) << "seed " << row;
    }
    EXPECT_EQ(Read(scratch / "first.script"), Read(scratch / "second.script"));
}

TEST_F(SimulateTest, TheSummaryAndThePlotsCoverEveryRound) {
    ASSERT_EQ(runs[0].exitCode, 0) << runs[0].err;
    const auto summary = nlohmann::json::parse(Read(scratch / "first" / "summary.json"));
    EXPECT_EQ(summary["strategy"], "greedy-barns");
    ASSERT_EQ(summary["rounds"].size(), 1u);
    const auto& round = summary["rounds"][0];
    EXPECT_EQ(round["round"], 1);
    EXPECT_EQ(round["played"], 3);
    // Three wins out of three give exactly 1, so no tolerance is needed.
    EXPECT_EQ(round["winRate"], 1.0);
    EXPECT_GT(round["medianSecondsToWin"].get<double>(), 0.0);
    // Equal is allowed, since with three games the two figures may fall on the same time.
    EXPECT_GE(round["p90SecondsToWin"].get<double>(), round["medianSecondsToWin"].get<double>());
    for (const char* plot : {"win-rate.png", "time-to-win.png", "gold-sources.png"}) {
        const std::string png = Read(scratch / "first" / plot);
        ASSERT_GT(png.size(), 1000u) << plot;
        // A PNG file starts with the byte 0x89 and then these three letters, hence the offset of
        // 1. The size check above has already stopped the test if the file is missing.
        EXPECT_EQ(png.substr(1, 3), "PNG") << plot;
    }
}

TEST_F(SimulateTest, TheWrittenScriptReplaysTheRoundToItsWin) {
    ASSERT_EQ(runs[0].exitCode, 0) << runs[0].err;
    const std::string script = Read(scratch / "first.script");
    // The script names the profile it starts from in its third comment line.
    std::stringstream lines(script);
    std::string line;
    for (int i = 0; i < 3; ++i) {
        std::getline(lines, line);
    }
    ASSERT_EQ(line.rfind("#   {", 0), 0u) << line;
    const fs::path data = scratch / "replay";
    fs::create_directories(data);
    // The check above found "#   {" at the start of the line, so dropping four characters leaves
    // the JSON from its opening brace.
    std::ofstream(scratch / "profile.json") << line.substr(4);
    // Turns that JSON into the save file in the replay's data folder. This must come before the
    // replay, which would otherwise start from another profile than the bot had.
    ASSERT_EQ(Wildacre("profile write '" + (data / "UserData.game").string() + "' < '" +
                           (scratch / "profile.json").string() + "'",
                       scratch)
                  .exitCode,
              0);
    // Seed 1 has to match the results row read below, as the frame counts are compared.
    const Outcome replay = Wildacre("--headless --data-dir '" + data.string() + "' --seed 1 --script '" +
                                        (scratch / "first.script").string() + "'",
                                    scratch);
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    // Finds the last "frame" key, then the nearest opening brace before it, which starts the last
    // dump. Everything from there to the end must be a single JSON object, or the parse throws.
    const std::string last = replay.out.substr(replay.out.rfind('{', replay.out.rfind("\"frame\"")));
    const auto dump = nlohmann::json::parse(last);
    const auto seedOne = Csv(Read(scratch / "first" / "results.csv"))[1];
    // Column 15 is frames.
    EXPECT_EQ(dump["frame"].get<long long>(), std::stoll(seedOne[15])) << "the same frames as the bot's game";
    EXPECT_TRUE(dump["gameplay"]["isStopped"].get<bool>());
    // A stopped game alone does not tell a win from a loss, so the gold is held against the
    // round's goal as well.
    EXPECT_GE(dump["player"]["currentGold"].get<int>(), dump["gameplay"]["fullGold"].get<int>()) << "won";
}

TEST_F(SimulateTest, TheBotOutlivesTheDoubledWavesOfRoundSixteenBehindTowersAndAWall) {
    // From round 16 the first wave weighs twice the round in animals as strong as the farmer: running
    // alone ends in bites within seconds. The bot stands to put towers beside him, then builds its
    // barns; the defensive bot also builds a line of walls with a gate, dragged from the build menu.
    const fs::path report = scratch / "sixteen";
    const Outcome run =
        Wildacre("simulate --rounds 16-16 --seeds 3 --jobs 3 --report '" + report.string() + "'", scratch);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto rows = Csv(Read(report / "results.csv"));
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t row = 1; row < rows.size(); ++row) {
        // Columns by the report's header: 4 is outcome, 11 towers_built and 10 barns_built.
        EXPECT_EQ(rows[row][4], "won") << "seed " << row;
        EXPECT_GE(std::stoi(rows[row][11]), 2) << "towers on seed " << row;
        EXPECT_GE(std::stoi(rows[row][10]), 4) << "barns on seed " << row;
    }
    // A run of its own with the strategy named, because without the option the bot plays
    // greedy-barns. One seed is enough here, so the result is in row 1.
    const Outcome walled = Wildacre("simulate --rounds 16-16 --seeds 1 --strategy defensive --report '" +
                                        (scratch / "walled").string() + "' --script-out '" +
                                        (scratch / "walled.script").string() + "'",
                                    scratch);
    ASSERT_EQ(walled.exitCode, 0) << walled.err;
    EXPECT_EQ(Csv(Read(scratch / "walled" / "results.csv"))[1][4], "won");
    const std::string script = Read(scratch / "walled.script");
    // The report has no column for walls or gates, so the drags in the written script are the
    // evidence that they were taken from the menu.
    for (const char* item : {"TowerSlot", "WallSlot", "GateSlot"}) {
        EXPECT_NE(script.find("drag-world Player/CameraMovement/WorldInterface/DefenseBackground/" +
                              std::string(item) + "/Item"),
                  std::string::npos)
            << item;
    }
}

// Stands outside the fixture, so running it alone does not play the suite's games. It makes and
// removes its own folder for the same reason.
TEST(SimulateArguments, BadArgumentsGiveAClearMessageAndANonZeroExit) {
    const fs::path scratch =
        fs::temp_directory_path() / ("wildacre-simulate-args-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    std::ofstream(scratch / "a-file") << "not a folder";
    // Added to the cases whose report folder is not the point, so that each command line has one
    // thing wrong with it.
    const std::string report = " --report '" + (scratch / "report").string() + "'";
    struct Case {
        std::string arguments;
        std::string message;
    };
    // The messages are fragments to be found in the output. The one for an unknown strategy stops
    // after the first known name, so adding strategies does not break it. The folder under /proc
    // cannot be created even by root.
    const std::vector<Case> cases = {
        {"--rounds 5-2 --seeds 3" + report, "--rounds needs 1 <= A <= B"},
        {"--rounds 0-2 --seeds 3" + report, "--rounds needs 1 <= A <= B"},
        {"--rounds one-two --seeds 3" + report, "--rounds needs a range A-B"},
        {"--rounds 1-2 --seeds 0" + report, "--seeds needs a count of seeds from 1"},
        {"--rounds 1-2 --seeds many" + report, "--seeds needs a count of seeds from 1"},
        {"--rounds 1-2 --seeds 3 --jobs 0" + report, "--jobs needs a count of worker processes"},
        {"--rounds 1-2 --seeds 3 --strategy lazy" + report,
         "there is no strategy \"lazy\" (known: greedy-barns"},
        {"--rounds 1-2 --seeds 3", "simulate needs --rounds A-B, --seeds N and --report DIR"},
        {"--rounds 1-2 --seeds 3 --report '" + (scratch / "a-file").string() + "'",
         "is a file, not a folder"},
        {"--rounds 1-2 --seeds 3 --report /proc/no-such/report", "cannot write the report into"},
        {"--rounds 1-2 --seeds 3 --frobnicate 1" + report, "unknown option \"--frobnicate\""},
    };
    for (const Case& c : cases) {
        const Outcome run = Wildacre("simulate " + c.arguments, scratch);
        EXPECT_NE(run.exitCode, 0) << c.arguments;
        // Position 0 means the message must open the error output, with nothing printed ahead of
        // it.
        EXPECT_EQ(run.err.rfind("wildacre simulate: ", 0), 0u) << c.arguments << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << "\n" << run.err;
    }
    // Checked after the loop, so it covers every case that was given this folder.
    EXPECT_FALSE(fs::exists(scratch / "report" / "results.csv")) << "nothing was played";
    fs::remove_all(scratch);
}
