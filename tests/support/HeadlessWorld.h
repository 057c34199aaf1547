#pragma once

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/scene/Engine.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// The engine with no window, GPU or sound device, a fresh temporary data folder, the game's
// content registered and the random engine seeded. Frames advance with a fixed frame time.
//
// The game's content comes with support/game, which the game's test binaries link; the engine's
// own tests build their scenes themselves and ask for no content.
class HeadlessWorld {
public:
    struct Options {
        bool registerContent = true;
        unsigned seed = 1;
        double frameSeconds = 1.0 / 60.0;
    };

    HeadlessWorld();
    explicit HeadlessWorld(Options options);
    ~HeadlessWorld();
    HeadlessWorld(const HeadlessWorld&) = delete;
    HeadlessWorld& operator=(const HeadlessWorld&) = delete;

    Engine& GetEngine() { return *engine; }
    Scene& GetScene() { return engine->GetScene(); }
    HeadlessBackend& Backend() { return *backend; }
    const std::filesystem::path& DataDir() const { return dataDir; }

    // The content a world registers when its options ask for it (support/game gives the game's).
    static void SetContent(void (*registerAll)());

    // Builds a scene by name now; fails the test when none has that name.
    void LoadScene(const std::string& name);
    void Seed(unsigned seed);

    // Advances frames of the given real frame time (the fixture's by default).
    void Frames(int count);
    void Frames(int count, double frameSeconds);
    // Advances frames until `seconds` of game time have passed (at time scale 0 this would never
    // end: it then gives up after the same number of frames at scale 1).
    void GameSeconds(double seconds);
    // Advances frames until the condition holds or `maxSeconds` of frame time have passed; returns
    // whether it held.
    bool StepUntil(const std::function<bool()>& condition, double maxSeconds);

private:
    std::filesystem::path dataDir;
    HeadlessBackend* backend = nullptr;
    std::unique_ptr<Engine> engine;
    double frameSeconds;
};
