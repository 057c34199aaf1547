#pragma once

#include <cstdint>

// The game clock. Frame time is the real frame time capped at 1/3 s, times the time scale; while the
// time scale is 0 game time stands still, but every-frame callbacks still run with a frame time of 0.
class Time {
public:
    static constexpr float FixedDeltaTime = 0.02f; // seconds per fixed step
    static constexpr float MaximumDeltaTime = 1.0f / 3.0f;

    // The frame time of this frame (the fixed step inside fixed-step callbacks), scaled. Asked for
    // by every character every frame, so answered in line.
    static float DeltaTime() { return state.inFixedStep ? FixedDeltaTime : state.deltaTime; }
    static float UnscaledDeltaTime() { return state.unscaledDeltaTime; }
    // Game seconds since the engine started (scaled time).
    static double GameTime() { return state.gameTime; }
    static double UnscaledTime() { return state.unscaledTime; }
    static float TimeScale() { return state.timeScale; }
    static void SetTimeScale(float scale);
    static std::int64_t FrameCount() { return state.frameCount; }

private:
    friend class Engine;
    struct State {
        float deltaTime = 0.0f;
        float unscaledDeltaTime = 0.0f;
        double gameTime = 0.0;
        double unscaledTime = 0.0;
        float timeScale = 1.0f;
        std::int64_t frameCount = 0;
        bool inFixedStep = false;
    };
    static State& Current() { return state; }
    static State state;
};

inline Time::State Time::state;

// The application: quitting and the frame rate it aims at.
class Application {
public:
    static void Quit();
    static bool QuitRequested();
    static void SetTargetFrameRate(int framesPerSecond);
    static int TargetFrameRate();

private:
    friend class Engine;
    static void Reset();
};
