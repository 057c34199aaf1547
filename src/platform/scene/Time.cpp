/*
 * Keeps the quit flag and target frame rate for the whole program; Quit only raises a flag to be
 * polled. A negative time scale is stored as 0.
 */
#include "platform/scene/Time.h"

namespace {
bool quitRequested = false;
int targetFrameRate = 60;
} // namespace

void Time::SetTimeScale(float scale) {
    Current().timeScale = scale < 0.0f ? 0.0f : scale;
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
