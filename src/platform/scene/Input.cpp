/*
 * Keeps one input record for the whole process, plus the window size, and answers queries from
 * them. Whoever fills the record reaches it through State(); the other Input functions only read
 * it. BeginFrame wipes the one-frame flags, so it has to run before the new events of a frame are
 * stored. Held keys, the held mouse button and the axes stay as they are until written again.
 */
#include "platform/scene/Input.h"

namespace {
int screenWidth = 1920;
int screenHeight = 1080;
} // namespace

void InputState::BeginFrame() {
    mousePressedThisFrame = false;
    mouseReleasedThisFrame = false;
    keysPressed.clear();
    focusLost = false;
    // Ended touches leave; the others carry on as stationary until the back end moves them.
    std::vector<Touch> kept;
    for (Touch& touch : touches) {
        if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled) {
            continue;
        }
        touch.phase = TouchPhase::Stationary;
        // Otherwise a finger that rests this frame would report last frame's movement again.
        touch.deltaPosition = Vec2(0.0f);
        kept.push_back(touch);
    }
    touches = std::move(kept);
}

InputState& Input::State() {
    static InputState state;
    return state;
}

float Input::GetAxis(std::string_view name) {
    const auto& axes = State().axes;
    auto found = axes.find(name);
    return found == axes.end() ? 0.0f : found->second;
}

bool Input::GetMouseButtonDown(int button) {
    // Only button 0 is tracked; other numbers read as not pressed.
    return button == 0 && State().mousePressedThisFrame;
}
bool Input::GetMouseButton(int button) {
    return button == 0 && State().mouseHeld;
}
bool Input::GetMouseButtonUp(int button) {
    return button == 0 && State().mouseReleasedThisFrame;
}
Vec2 Input::MousePosition() {
    return State().mousePosition;
}
int Input::TouchCount() {
    return static_cast<int>(State().touches.size());
}

Touch Input::GetTouch(int index) {
    const auto& touches = State().touches;
    if (index < 0 || index >= static_cast<int>(touches.size())) {
        // The default touch has phase Began, so callers check the index against TouchCount first.
        return {};
    }
    return touches[static_cast<std::size_t>(index)];
}

bool Input::GetKey(std::string_view name) {
    auto found = State().keysHeld.find(name);
    return found != State().keysHeld.end() && found->second;
}

bool Input::FocusLost() {
    return State().focusLost;
}

bool Input::GetKeyDown(std::string_view name) {
    auto found = State().keysPressed.find(name);
    return found != State().keysPressed.end() && found->second;
}

int Screen::Width() {
    return screenWidth;
}
int Screen::Height() {
    return screenHeight;
}
void Screen::SetSize(int width, int height) {
    // Clamped to at least 1, so dividing by a size cannot meet zero: SetSize(0, 720) gives 1 by
    // 720.
    screenWidth = width > 0 ? width : 1;
    screenHeight = height > 0 ? height : 1;
}
