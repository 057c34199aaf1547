/*
 * Sets up an engine on a headless back end with its own data folder, then drives it frame by frame
 * for a test. The storage path, resources, registered content and random engine are shared by the
 * process, so construction resets or sets them and two worlds alive at once would disturb each
 * other. The stepping methods all end in Engine::Frame, differing only in when they stop.
 */
#include "support/HeadlessWorld.h"

#include "core/Random.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Storage.h"
#include "platform/scene/Time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <unistd.h>

namespace {

// Constant initialisation makes this null before any dynamic initialiser runs, so a SetContent
// call from another file's static initialiser is not overwritten.
void (*registerContent)() = nullptr;

// The process id separates test binaries running side by side and the counter separates worlds
// within one. Removing the folder first clears what an earlier process with the same id may have
// left.
std::filesystem::path FreshFolder() {
    static std::atomic<int> counter{0};
    auto folder = std::filesystem::temp_directory_path() /
                  ("wildacre-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace

HeadlessWorld::HeadlessWorld() : HeadlessWorld(Options{}) {}

HeadlessWorld::HeadlessWorld(Options options) : dataDir(FreshFolder()), frameSeconds(options.frameSeconds) {
    Storage::SetPersistentDataPath(dataDir);
    Resources::Clear();
    auto headless = std::make_unique<HeadlessBackend>(options.frameSeconds);
    // The raw pointer is taken before ownership moves to the engine, and is valid only as long as
    // the engine lives.
    backend = headless.get();
    engine = std::make_unique<Engine>(std::move(headless));
    if (options.registerContent) {
        if (registerContent != nullptr) {
            registerContent();
        } else {
            ADD_FAILURE() << "this test binary has no game content: link support/game, or ask for none";
        }
    }
    // Seeding comes last, so random numbers drawn during setup cannot shift the sequence a test
    // sees.
    Random::Seed(options.seed);
}

HeadlessWorld::~HeadlessWorld() {
    // The engine goes first, while its storage path and folder still exist.
    engine.reset();
    Resources::Clear();
    Storage::ResetPersistentDataPath();
    std::error_code ignored;
    std::filesystem::remove_all(dataDir, ignored);
}

void HeadlessWorld::SetContent(void (*registerAll)()) {
    registerContent = registerAll;
}

void HeadlessWorld::LoadScene(const std::string& name) {
    ASSERT_TRUE(engine->LoadSceneNow(name)) << name;
}

void HeadlessWorld::Seed(unsigned seed) {
    Random::Seed(seed);
}

void HeadlessWorld::Frames(int count) {
    Frames(count, frameSeconds);
}

void HeadlessWorld::Frames(int count, double seconds) {
    for (int i = 0; i < count; ++i) {
        engine->Frame(seconds);
    }
}

void HeadlessWorld::GameSeconds(double seconds) {
    const double end = Time::GameTime() + seconds;
    // The cap ends the loop when game time stands still. For 1 second at 0.25 a frame, limit is 4
    // + 2 = 6 and at most 24 frames run. The small tolerance avoids an extra frame from rounding.
    const long long limit = static_cast<long long>(std::ceil(seconds / frameSeconds)) + 2;
    for (long long i = 0; i < limit * 4 && Time::GameTime() < end - 1e-6; ++i) {
        engine->Frame(frameSeconds);
    }
}

bool HeadlessWorld::StepUntil(const std::function<bool()>& condition, double maxSeconds) {
    // The condition is tested before the first frame and again after the last, so one that already
    // holds costs no frame.
    double elapsed = 0.0;
    while (!condition()) {
        if (elapsed >= maxSeconds) {
            return false;
        }
        engine->Frame(frameSeconds);
        elapsed += frameSeconds;
    }
    return true;
}
