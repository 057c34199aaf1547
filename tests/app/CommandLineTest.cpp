// The command line through the real binary: the game's options stand on either side of a tool's name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the binary through the shell with both streams sent to files in the folder, then reads them
// back. The arguments are pasted in as they are, so the caller quotes its paths. Each call
// overwrites the two files of the call before.
ToolRun Wildacre(const fs::path& folder, const std::string& arguments) {
    const fs::path out = folder / "tool.out";
    const fs::path err = folder / "tool.err";
    const std::string command = std::string(WILDACRE_BINARY) + " " + arguments + " > '" + out.string() +
                                "' 2> '" + err.string() + "'";
    ToolRun run;
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code. An exit code is taken from it after a
    // normal end, and -1 stands for any other end.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    run.out = text.str();
    std::stringstream errors;
    errors << std::ifstream(err).rdbuf();
    run.err = errors.str();
    return run;
}

} // namespace

TEST(CommandLine, TheGamesOptionsStandBeforeOrAfterAToolsName) {
    const fs::path folder =
        fs::temp_directory_path() / ("wildacre-command-line-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "data");
    // A profile in the data folder, so that `show` has something of its own to print.
    std::ofstream(folder / "p.json")
        << R"({"gold": 4321, "diamond": 0, "isFirstTime": false, "highestRound": 0,
        "currentRound": 1, "equippedItems": null, "ownItems": null})";
    // The quotes are part of the string. The shell joins a quoted folder and the /UserData.game
    // that follows it into one path.
    const std::string data = "'" + (folder / "data").string() + "'";
    ASSERT_EQ(
        Wildacre(folder, "profile write " + data + "/UserData.game < '" + (folder / "p.json").string() + "'")
            .exitCode,
        0);

    struct Case {
        std::string arguments;
        int exitCode;
        const char* printed; // on standard output, or on standard error for a refusal
    };
    // The profile cases put the option before the tool's name, after it, and behind another
    // option. With a seed on both sides of the name, the later one wins: 3 and then 4 prints 4.
    // The comma in the expected text ends the number, so 30 would not pass for 3.
    const Case cases[] = {
        {"--data-dir " + data + " profile show", 0, "\"gold\": 4321"},
        {"profile --data-dir " + data + " show", 0, "\"gold\": 4321"},
        {"--headless --data-dir " + data + " profile show", 0, "\"gold\": 4321"},
        {"--seed 3 map --round 2", 0, "\"seed\":3,"},
        {"--seed 3 map --round 2 --seed 4", 0, "\"seed\":4,"},
        {"--bogus profile show", 2, "unknown option \"--bogus\""},
        {"--seed x map --round 2", 2, "--seed needs a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolRun run = Wildacre(folder, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        const std::string& where = c.exitCode == 0 ? run.out : run.err;
        // On a mismatch the whole stream is printed, since the search alone says no more than that
        // the text was not found.
        EXPECT_NE(where.find(c.printed), std::string::npos) << where;
    }
    fs::remove_all(folder);
}
