// The scripted session's commands on the field of a running round: animals made where QA wants them,
// the farmer's gold, and drags and taps aimed at world points or interface elements.
#include "animals/Animal.h"
#include "app/ScriptRunner.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UiScript.h"
#include "player/Player.h"
#include "round/Gameplay.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace {

// The order matters: a size's place plus one is the level given to Initialization, so Small is 1
// and Huge is 4.
constexpr std::array<std::string_view, 4> WildSizes = {"Small", "Medium", "Large", "Huge"};
// Used only to check the word and to list the known kinds in the message, so the order carries no
// meaning here.
constexpr std::array<std::string_view, 10> TameKinds = {"Chicken", "Duck",    "Turkey",  "Rabbit", "Sheep",
                                                        "Pig",     "Ostrich", "Buffalo", "Cow",    "Bison"};
constexpr int HighestTameLevel = 10;
constexpr int DragSteps = 6; // finger moves between the touch and the lift, one a frame

// The whole text has to be a number: `1.5` passes, `1.5m` and empty text do not. from_chars also
// reads `inf` and `nan`, which the last test refuses. `value` is written even on failure, so it
// may be used only after true.
bool Number(const std::string& text, float& value) {
    double parsed = 0.0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    value = static_cast<float>(parsed);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// `3.0` fails because the point is left over, and a number outside int fails by its error code. A
// minus sign is accepted, so callers check the range themselves.
bool WholeNumber(const std::string& text, int& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The match is exact, capitals included; -1 stands for an unknown name.
template <std::size_t N> int IndexOf(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string Joined(const auto& names) {
    std::string text;
    for (std::string_view name : names) {
        text += (text.empty() ? "" : ", ") + std::string(name);
    }
    return text;
}

// Where a world point shows on the screen through the camera that draws the game.
bool ScreenOf(const Vec3& world, Vec2& screen) {
    const Camera* camera = Camera::Main();
    if (camera == nullptr) {
        return false;
    }
    const Vec3 point = camera->WorldToScreenPoint(world);
    screen = Vec2(point.x, point.y);
    // Depth above zero means ahead of the camera. A point behind it has an x and y too, but they
    // are no place to aim a finger at.
    return point.z > 0.0f;
}

} // namespace

// `handled` tells Execute whether the command belongs here, and the return value counts only when
// it does. It is set at the start, so a branch that fails still counts as handled and keeps its
// own message, and it is cleared only when no branch matched.
bool ScriptRunner::ExecuteField(const std::vector<std::string>& words, bool& handled) {
    const std::string& command = words.front();
    const std::size_t arguments = words.size() - 1;
    handled = true;
    // Either can be null, as a script may run outside a round; the branches below test what they
    // need before using it.
    Gameplay* gameplay = engine.GetScene().FindComponent<Gameplay>();
    Player* farmer =
        gameplay != nullptr && gameplay->player ? gameplay->player->GetComponent<Player>() : nullptr;

    if (command == "wild" || command == "tame") {
        const bool wild = command == "wild";
        // A wild animal has no level word because its size gives the level. Its point therefore
        // starts at word 2, and a tame one's at word 3.
        if (arguments != (wild ? 3u : 4u)) {
            return Fail(wild ? "\"wild\" takes a size and a point: wild SIZE X Z"
                             : "\"tame\" takes a kind, a level and a point: tame KIND LEVEL X Z");
        }
        const std::string& type = words[1];
        int level = 0;
        if (wild) {
            level = IndexOf(WildSizes, type) + 1;
            if (level == 0) {
                return Fail("\"" + type + "\" is no wild size (known: " + Joined(WildSizes) + ")");
            }
        } else if (IndexOf(TameKinds, type) < 0) {
            return Fail("\"" + type + "\" is no tame kind (known: " + Joined(TameKinds) + ")");
        } else if (!WholeNumber(words[2], level) || level < 1 || level > HighestTameLevel) {
            return Fail("\"tame\" needs a level from 1 to " + std::to_string(HighestTameLevel) + ", not \"" +
                        words[2] + "\"");
        }
        float x = 0.0f;
        float z = 0.0f;
        const std::size_t at = wild ? 2 : 3;
        if (!Number(words[at], x) || !Number(words[at + 1], z)) {
            return Fail("\"" + command + "\" needs a point X Z, not \"" + words[at] + " " + words[at + 1] +
                        "\"");
        }
        // No Gameplay gives no container either, so the null test that follows also covers the
        // later uses of `gameplay`.
        SceneObject* container =
            gameplay == nullptr ? nullptr : (wild ? gameplay->wilds : gameplay->tames).Get();
        if (container == nullptr) {
            return Fail("there is no map to put an animal on: start a round first");
        }
        SceneObject* animalTemplate = Resources::LoadTemplate("Animal/Animal");
        Animal* configured = animalTemplate ? animalTemplate->GetComponent<Animal>() : nullptr;
        if (configured == nullptr) {
            return Fail("there is no animal template \"Animal/Animal\"");
        }
        // The template itself is changed and then instantiated, so what the new animal starts with
        // has to be written before Instantiate. Position, type and level stay on the template
        // until the next command writes over them.
        animalTemplate->SetPosition(Vec3(x, 1.0f, z));
        configured->Initialization(wild, type, level);
        // The base health is multiplied by half of updateDifficultLevelTime plus two: 0 gives 1
        // times the base, 1 gives 1.5 times and 4 gives 3 times.
        if (wild) {
            // A wave's animal: the health of the day, and its weight counted on the map.
            configured->fullHealth = configured->baseFullHealth *
                                     static_cast<float>(gameplay->updateDifficultLevelTime + 2) * 0.5f;
            gameplay->currentDifficultLevel += configured->Weight();
        }
        SceneObject* animal = Instantiate(animalTemplate);
        animal->SetParent(container, true);
        return true;
    }
    if (command == "gold") {
        int gold = 0;
        if (arguments != 1 || !WholeNumber(words[1], gold) || gold < 0) {
            return Fail("\"gold\" takes an amount from 0 up: gold N");
        }
        if (farmer == nullptr) {
            return Fail("there is no farmer to give gold to");
        }
        farmer->GoldUpdate(gold);
        return true;
    }
    // Both drags start at the centre of an element and differ only in what the two numbers mean:
    // reference pixels for `drag`, world X and Z for `drag-world`.
    if (command == "drag" || command == "drag-world") {
        const bool world = command == "drag-world";
        if (arguments != 3) {
            return Fail(world ? "\"drag-world\" takes a node path and a world point: drag-world PATH X Z"
                              : "\"drag\" takes a node path and a point: drag PATH X Y");
        }
        const SceneObject* element = engine.GetScene().Find(words[1]);
        Vec2 from;
        if (element == nullptr) {
            return Fail("there is nothing at \"" + words[1] + "\"");
        }
        if (!UiScript::ScreenCentre(*element, from)) {
            return Fail("\"" + words[1] + "\" is not on the screen");
        }
        float a = 0.0f;
        float b = 0.0f;
        if (!Number(words[2], a) || !Number(words[3], b)) {
            return Fail("\"" + command + "\" needs two numbers, not \"" + words[2] + " " + words[3] + "\"");
        }
        // For `drag-world` this first value is replaced by ScreenOf, which projects the point at
        // height 1, the height that `wild`, `tame` and `tap-world` use as well.
        Vec2 to = UiScript::ReferenceToScreen(Vec2(a, b));
        if (world && !ScreenOf(Vec3(a, 1.0f, b), to)) {
            return Fail("the world point " + words[2] + " " + words[3] + " is not in view");
        }
        Drag(from, to);
        return true;
    }
    if (command == "hold" || command == "release") {
        // A second finger that stays down, as a thumb holds the run button while the other steers.
        constexpr int HoldingFinger = 1;
        if (command == "release") {
            if (arguments != 0) {
                return Fail("\"release\" takes nothing");
            }
            // Releasing when nothing is held is no error, and the command takes one frame either
            // way.
            if (isHolding) {
                backend.QueueInput(UiScript::TouchUp(HoldingFinger, heldAt));
                isHolding = false;
            }
            Advance(1);
            return true;
        }
        if (arguments != 1) {
            return Fail("\"hold\" takes a node path: hold PATH");
        }
        const SceneObject* element = engine.GetScene().Find(words[1]);
        if (element == nullptr) {
            return Fail("there is nothing at \"" + words[1] + "\"");
        }
        Vec2 point;
        if (!UiScript::ScreenCentre(*element, point)) {
            return Fail("\"" + words[1] + "\" is not on the screen");
        }
        // A new hold first lifts the finger where it was and runs a frame, so that the same finger
        // does not go down twice without a lift between.
        if (isHolding) {
            backend.QueueInput(UiScript::TouchUp(HoldingFinger, heldAt));
            Advance(1);
        }
        backend.QueueInput(UiScript::TouchDown(HoldingFinger, point));
        // Kept because the lift needs a point too, and it may come many commands later.
        heldAt = point;
        isHolding = true;
        Advance(1);
        return true;
    }
    if (command == "tap-world") {
        float x = 0.0f;
        float z = 0.0f;
        if (arguments != 2 || !Number(words[1], x) || !Number(words[2], z)) {
            return Fail("\"tap-world\" takes a world point: tap-world X Z");
        }
        Vec2 point;
        if (!ScreenOf(Vec3(x, 1.0f, z), point)) {
            return Fail("the world point " + words[1] + " " + words[2] + " is not in view");
        }
        Tap(point);
        return true;
    }
    handled = false;
    return false;
}

// Queues the whole gesture first and then runs one frame for each event: a touch, six moves and a
// lift make eight. With fewer frames the lift would still be waiting when the next command starts.
void ScriptRunner::Drag(const Vec2& from, const Vec2& to) {
    backend.QueueInput(UiScript::TouchDown(0, from));
    for (int step = 1; step <= DragSteps; ++step) {
        // t runs from 1/6 to 1. A drag from x 0 to x 60 passes 10, 20, 30, 40 and 50 and reaches
        // 60 on the last move, so the finger is at the target before it lifts.
        const float t = static_cast<float>(step) / static_cast<float>(DragSteps);
        backend.QueueInput(UiScript::TouchMove(0, from + (to - from) * t));
    }
    backend.QueueInput(UiScript::TouchUp(0, to));
    Advance(DragSteps + 2);
}
