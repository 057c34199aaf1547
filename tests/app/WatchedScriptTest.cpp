// A script played in a window (offscreen here) plays the same game as headless, and a bad speed is
// refused with a message.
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

const fs::path Scripts = fs::path(__FILE__).parent_path() / "scripts";

std::string Read(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class WatchedScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch = fs::temp_directory_path() / ("wildacre-watched-" + std::to_string(::getpid()));
        fs::remove_all(scratch);
        fs::create_directories(scratch);
    }
    void TearDown() override { fs::remove_all(scratch); }

    // Runs the binary on a fresh data folder; its exit code, with what it printed in `name`.out/.err.
    int Run(const std::string& name, const std::string& options) {
        const fs::path data = scratch / name;
        fs::create_directories(data);
        const std::string command = "SDL_VIDEODRIVER=offscreen " + std::string(WILDACRE_BINARY) +
                                    " --data-dir '" + data.string() + "' --seed 3 " + options + " > '" +
                                    (scratch / (name + ".out")).string() + "' 2> '" +
                                    (scratch / (name + ".err")).string() + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path scratch;
};

} // namespace

TEST_F(WatchedScriptTest, AScriptShownInAWindowPlaysTheSameGameAsHeadless) {
    // The tower script drags a tower onto a tile and lets it shoot: aimed on the headless screen, its
    // drag must land on the same tile in a window of another shape.
    const std::string script = "--script '" + (Scripts / "tower.script").string() + "'";
    ASSERT_EQ(Run("headless", "--headless " + script), 0) << Read(scratch / "headless.err");
    const int watched = Run("watched", "--speed 100 --size 390x180 --frames 1 " + script);
    const std::string errors = Read(scratch / "watched.err");
    if (watched != 0 && errors.find("no window with OpenGL ES 3.0") != std::string::npos) {
        GTEST_SKIP() << "no GL context on this machine";
    }
    ASSERT_EQ(watched, 0) << errors;
    const std::string headless = Read(scratch / "headless.out");
    EXPECT_NE(headless.find("\"Tower\""), std::string::npos) << "the tower was built";
    EXPECT_EQ(Read(scratch / "watched.out"), headless);
}

TEST_F(WatchedScriptTest, ASpeedOutOfRangeIsRefused) {
    for (const char* speed : {"0", "-1", "101", "fast"}) {
        SCOPED_TRACE(speed);
        EXPECT_EQ(Run("bad", std::string("--speed ") + speed + " --script x.script"), 2);
        EXPECT_NE(Read(scratch / "bad.err").find("--speed needs a number from 0.1 to 100"),
                  std::string::npos);
    }
}
