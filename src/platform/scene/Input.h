#pragma once

#include "core/Maths.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

// Raw input of one frame, in screen pixels with the origin at the bottom-left, for the mouse and
// touches alike. A back end fills it at the start of the frame; the headless back end replays what
// tests and scripts queue.
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position{0.0f};
    Vec2 deltaPosition{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

struct InputState {
    // Primary mouse button.
    Vec2 mousePosition{0.0f};
    bool mouseHeld = false;
    bool mousePressedThisFrame = false;
    bool mouseReleasedThisFrame = false;

    std::vector<Touch> touches;

    // Named axes ("Horizontal", "Vertical"), -1..1, from keys and a gamepad's stick.
    std::map<std::string, float, std::less<>> axes;

    // Keys held and pressed this frame, by name ("Escape", "F11", "Space", "Left Shift"). A phone's
    // Back and a gamepad's Start and B come as "Escape"; a gamepad's shoulder buttons as
    // "Gamepad Shoulder" and its A as "Gamepad A".
    std::map<std::string, bool, std::less<>> keysHeld;
    std::map<std::string, bool, std::less<>> keysPressed;

    // The window lost the focus, or the app went to the background, during this frame.
    bool focusLost = false;

    // Clears what lasts one frame only, before the back end reads new events.
    void BeginFrame();
};

class Input {
public:
    static float GetAxis(std::string_view name);
    static bool GetMouseButtonDown(int button = 0);
    static bool GetMouseButton(int button = 0);
    static bool GetMouseButtonUp(int button = 0);
    static Vec2 MousePosition();
    static int TouchCount();
    static Touch GetTouch(int index);
    static bool GetKey(std::string_view name);
    static bool GetKeyDown(std::string_view name);
    // True in the frame the window lost the focus or the app went to the background.
    static bool FocusLost();

    // The state the back end writes and the interface reads.
    static InputState& State();
};

// The size of the window (or of the headless screen) in pixels.
class Screen {
public:
    static int Width();
    static int Height();
    static void SetSize(int width, int height);
};
