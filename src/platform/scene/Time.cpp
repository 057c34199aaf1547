#include "platform/scene/Time.h"

namespace {
bool quitRequested = false;
int targetFrameRate = 60;
} // namespace

Time::State& Time::Current() {
    static State state;
    return state;
}

float Time::DeltaTime() {
    return Current().inFixedStep ? FixedDeltaTime : Current().deltaTime;
}
float Time::UnscaledDeltaTime() {
    return Current().unscaledDeltaTime;
}
double Time::GameTime() {
    return Current().gameTime;
}
double Time::UnscaledTime() {
    return Current().unscaledTime;
}
float Time::TimeScale() {
    return Current().timeScale;
}
void Time::SetTimeScale(float scale) {
    Current().timeScale = scale < 0.0f ? 0.0f : scale;
}
std::int64_t Time::FrameCount() {
    return Current().frameCount;
}

void Application::Quit() {
    quitRequested = true;
}
bool Application::QuitRequested() {
    return quitRequested;
}
void Application::SetTargetFrameRate(int framesPerSecond) {
    targetFrameRate = framesPerSecond;
}
int Application::TargetFrameRate() {
    return targetFrameRate;
}
void Application::Reset() {
    quitRequested = false;
    targetFrameRate = 60;
}
