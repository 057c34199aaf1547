// What the binary does with files it is handed: scripts that are not regular files or carry huge
// lines, and a save file that cannot be read, which the menu tells the player about once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Keeps what one finished run of the binary left behind. exitCode is -1 for a process that did not
// exit by itself, such as one ended by a signal.
struct SessionRun {
    int exitCode = -1;
    std::vector<nlohmann::json> dumps;
    std::string errors;
};

class SessionFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A random number in the name keeps test processes that run side by side out of each
        // other's folder.
        std::random_device random;
        folder = fs::temp_directory_path() / ("wildacre-session-files-" + std::to_string(random()));
        fs::create_directories(folder / "data");
    }
    void TearDown() override {
        // The overload with an error code does not throw for a folder it cannot remove, so
        // cleaning up cannot fail a test.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Goes through the shell with the script path in single quotes, so the path must hold no
    // single quote itself. The data folder lasts for the whole test, while the out and err files
    // start empty on each call.
    SessionRun Session(const std::string& script) {
        const fs::path out = folder / "out";
        const fs::path err = folder / "err";
        const std::string command = std::string(WILDACRE_BINARY) + " --data-dir '" +
                                    (folder / "data").string() + "' --script '" + script + "' > '" +
                                    out.string() + "' 2> '" + err.string() + "'";
        SessionRun run;
        const int status = std::system(command.c_str());
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream output(out);
        for (std::string line; std::getline(output, line);) {
            // A line that is not JSON throws here and fails the test, so everything on standard
            // output must parse. Lines without "labels" are parsed and then dropped.
            nlohmann::json parsed = nlohmann::json::parse(line);
            if (parsed.contains("labels")) {
                run.dumps.push_back(std::move(parsed));
            }
        }
        std::stringstream errors;
        errors << std::ifstream(err).rdbuf();
        run.errors = errors.str();
        return run;
    }

    std::string WriteScript(const std::string& text) {
        const fs::path path = folder / "session.script";
        // The temporary stream closes at the end of this statement, which puts the text on disk
        // before the binary opens it.
        std::ofstream(path) << text;
        return path.string();
    }

    fs::path folder;
};

TEST_F(SessionFilesTest, AScriptThatIsNoRegularFileIsRefusedAtOnce) {
    const std::pair<std::string, const char*> cases[] = {
        {folder.string(), "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {(folder / "absent.script").string(), "No such file"},
    };
    for (const auto& [script, message] : cases) {
        SCOPED_TRACE(script);
        SessionRun run = Session(script);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.errors.find(message), std::string::npos) << run.errors;
    }
}

TEST_F(SessionFilesTest, AHugeArgumentIsCutToAReadableLengthInTheMessage) {
    // 1 << 20 is 1048576 characters. The first line is one endless word, the second a frames
    // command with an endless number.
    for (const std::string& line : {std::string(1 << 20, 'z'), "frames " + std::string(1 << 20, '9')}) {
        SessionRun run = Session(WriteScript(line + "\n"));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_LT(run.errors.size(), 1000u) << run.errors.substr(0, 200);
        EXPECT_NE(run.errors.find("characters)"), std::string::npos) << run.errors.substr(0, 200);
    }
}

TEST_F(SessionFilesTest, TheMenuTellsOfADamagedSaveOnceAndATapPutsItAway) {
    std::ofstream(folder / "data" / "UserData.game", std::ios::binary) << "not a profile";
    // Three dumps, in order: the menu with its notice, the menu after the press, and the Game
    // scene.
    SessionRun run = Session(WriteScript("frames 3\ndump\npress UserInterface/SaveNotice\ndump\n"
                                         "scene Game\nframes 3\ndump\n"));
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_EQ(run.dumps.size(), 3u);
    const auto& labels = run.dumps[0]["labels"];
    ASSERT_TRUE(labels.contains("UserInterface/SaveNotice/Text")) << labels.dump();
    // rfind from position 0 can match only at the start, so this is a prefix check that leaves the
    // end of the file name open.
    EXPECT_EQ(labels["UserInterface/SaveNotice/Text"].get<std::string>().rfind(
                  "Your saved game could not be read.\nIt was kept as UserData.game.damaged-", 0),
              0u);
    EXPECT_FALSE(run.dumps[1]["labels"].contains("UserInterface/SaveNotice/Text"));
    EXPECT_FALSE(run.dumps[2]["labels"].contains("UserInterface/SaveNotice/Text"));
}

} // namespace
