#pragma once

#include "platform/scene/Backend.h"
#include "platform/scene/Engine.h"

#include <filesystem>
#include <memory>

class Gameplay;

// The scene "Game" on a back end, with a fresh data folder (a first run), the content registered and
// the random engine seeded: the game as a player starts it, for the benchmarks of whole frames.
class GameSession {
public:
    explicit GameSession(std::unique_ptr<Backend> backend, unsigned seed = 1);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    Engine& GetEngine() { return *engine; }
    Gameplay* GetGameplay() const { return gameplay; }

    // Starts round `round` from the menu and plays frames until it runs (the map, the mesh, the
    // farmer and the first wave are there); false when it did not start.
    bool StartRound(int round);
    void Frames(int count);

private:
    std::filesystem::path dataDir;
    std::unique_ptr<Engine> engine;
    Gameplay* gameplay = nullptr;
};
