/*
 * Brings up a whole game for a benchmark and takes it down again, stepping it in fixed frames of
 * 1/60 s. The order matters: the data path is set before the engine and scene exist, and the
 * engine is gone before its folder is deleted.
 */
#include "GameSession.h"

#include "content/Content.h"
#include "core/Random.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Storage.h"
#include "round/Gameplay.h"

#include <string>
#include <unistd.h>

GameSession::GameSession(std::unique_ptr<Backend> backend, unsigned seed) {
    // Together with the process id, this count gives each session its own folder, even within one
    // process.
    static int made = 0;
    dataDir = std::filesystem::temp_directory_path() /
              ("wildacre-bench-" + std::to_string(::getpid()) + "-" + std::to_string(made++));
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    Storage::SetPersistentDataPath(dataDir);
    Resources::Clear();
    engine = std::make_unique<Engine>(std::move(backend));
    content::RegisterAll();
    Random::Seed(seed);
    engine->LoadSceneNow("Game");
    Frames(2);
    gameplay = engine->GetScene().FindComponent<Gameplay>();
}

GameSession::~GameSession() {
    engine.reset();
    Resources::Clear();
    Storage::ResetPersistentDataPath();
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dataDir, ignored);
}

bool GameSession::StartRound(int round) {
    if (gameplay == nullptr) {
        return false;
    }
    gameplay->round = round;
    gameplay->StartRound();
    // Gives up after 600 frames, ten seconds of game time.
    for (int frame = 0; frame < 600 && gameplay->isStopped; ++frame) {
        Frames(1);
    }
    return !gameplay->isStopped;
}

void GameSession::Frames(int count) {
    for (int i = 0; i < count; ++i) {
        engine->Frame(1.0 / 60.0);
    }
}
