/*
 * Plays a text script against a running engine, one command a line, and prints what it is asked
 * for as JSON. RunScriptSession checks the script file, builds the engine on a headless backend
 * and gives both to a ScriptRunner. Run feeds lines to Execute until one fails, and Execute passes
 * words it does not know to ExecuteField. Touches are queued on the backend and played out while
 * Advance runs engine frames, so a command queues first and advances after. Frames have a fixed
 * length, so the session does not depend on the speed of the machine.
 */
#include "app/ScriptRunner.h"

#include "animals/Animal.h"
#include "animals/Pet.h"
#include "app/CommandLine.h"
#include "constructions/Construction.h"
#include "core/Decimal.h"
#include "platform/ads/HouseAds.h"
#include "platform/ads/HouseReel.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Storage.h"
#include "platform/scene/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiScript.h"
#include "player/FullBarn.h"
#include "player/GameReward.h"
#include "player/GoldEarn.h"
#include "player/Player.h"
#include "profile/ProfileJson.h"
#include "profile/SaveSystem.h"
#include "round/Gameplay.h"
#include "shop/ShopManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <vector>

namespace {

// Splits at spaces, tabs and carriage returns, the last so that scripts with Windows line ends
// work. There is no quoting, so a word cannot contain a space. No empty word is ever stored, which
// lets Execute look at the first character of the first word without a test.
std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            ++i;
        }
        if (i > start) {
            words.emplace_back(line.substr(start, i - start));
        }
    }
    return words;
}

double Tidy(float value) {
    return core::ShortestDecimal(value);
}

// The number has to fill the whole text, and `inf` and `nan`, which from_chars reads, are refused.
// Without that, a range test such as `seconds < 0.0` would let nan through, since comparing with
// nan gives false.
bool ParseNumber(const std::string& text, double& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [ptr, error] = std::from_chars(begin, end, value);
    return error == std::errc() && ptr == end && std::isfinite(value);
}

// A minus sign parses but the result is refused; `2.5` fails because `.5` is left over.
bool ParseCount(const std::string& text, long long& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [ptr, error] = std::from_chars(begin, end, value);
    return error == std::errc() && ptr == end && value >= 0;
}

// A label is shown when it is active and enabled and its canvas is on.
bool IsShown(const Text& label) {
    const Canvas* canvas = UiLayout::RootCanvasOf(label.Object());
    // A label under no canvas counts as shown.
    return canvas == nullptr || canvas->IsActiveAndEnabled();
}

// The placed constructions of the round's map, in container order.
nlohmann::json ConstructionsState(const Gameplay* gameplay) {
    nlohmann::json all = nlohmann::json::array();
    const SceneObject* container = gameplay != nullptr ? gameplay->constructions.Get() : nullptr;
    // The null test is part of the loop condition, so a session outside a round gives an empty
    // array and not null.
    for (int i = 0; container != nullptr && i < container->ChildCount(); ++i) {
        if (const auto* construction = container->Child(i)->GetComponent<Construction>()) {
            all.push_back(construction->DumpState());
        }
    }
    return all;
}

// The state of every object of one kind of the field's small self-running objects, as a JSON array.
template <class T> nlohmann::json FieldState(const Scene& scene) {
    nlohmann::json objects = nlohmann::json::array();
    for (const T* object : scene.FindComponents<T>()) {
        objects.push_back(object->DumpState());
    }
    return objects;
}

// Reads the save file from disk, so it shows what was last saved and not what a running round
// holds in memory. The result has three shapes: null when there is no file, a string starting with
// `unreadable: ` when it cannot be read, and otherwise the repaired profile as an object.
nlohmann::ordered_json ProfileState() {
    const std::string path = SaveSystem::SavePath();
    if (!Storage::FileExists(path)) {
        return nullptr;
    }
    core::Result<UserData> userData = SaveSystem::ReadFile(path);
    if (!userData) {
        return "unreadable: " + userData.ErrorMessage();
    }
    SaveSystem::ValidUserData(*userData);
    // ToJson gives text; parsing it into an ordered_json nests it in the dump as an object and
    // keeps its key order.
    return nlohmann::ordered_json::parse(ProfileJson::ToJson(*userData));
}

// The rewarded video: what loads or plays, and the reel on show.
nlohmann::ordered_json VideoState(Engine& engine) {
    const HouseAds* ads = engine.GetModule<HouseAds>();
    if (ads == nullptr) {
        return nullptr;
    }
    nlohmann::ordered_json video = nlohmann::ordered_json::object();
    video["state"] = HouseAds::StateName(ads->GetState());
    video["loaded"] = ads->IsLoaded();
    video["controllers"] = engine.GetScene().FindAllWithTag("AdsManager").size();
    // These four keys are there only while a reel is on show, so a reader of the dump has to test
    // for them.
    if (const HouseReel* reel = ads->ShownReel()) {
        video["secondsLeft"] = Tidy(reel->SecondsLeft());
        video["rewardEarned"] = reel->IsRewarded();
        video["closeButton"] = reel->IsCloseShown();
        video["slide"] = reel->CurrentSlide();
    }
    return video;
}

// Every animal of a container, in container order.
nlohmann::json AnimalsState(const SceneObject* container) {
    nlohmann::json animals = nlohmann::json::array();
    for (int i = 0; container != nullptr && i < container->ChildCount(); ++i) {
        // Children without an Animal are skipped, so a place in the array may differ from the
        // child's index.
        if (const Animal* animal = container->Child(i)->GetComponent<Animal>()) {
            animals.push_back(animal->DumpState());
        }
    }
    return animals;
}

} // namespace

ScriptRunner::ScriptRunner(Engine& runEngine, HeadlessBackend& runBackend, std::ostream& output,
                           std::ostream& errors)
    : engine(runEngine), backend(runBackend), out(output), err(errors) {}

// Ends at the first line that fails, with 1; the end of the script and a quit in a watched session
// both give 0. The line number counts blank and comment lines too, so the third line of `a.txt`
// reports its errors with `a.txt:3: ` in front.
int ScriptRunner::Run(std::istream& script, std::string_view scriptName) {
    std::string line;
    int number = 0;
    while (!(stopsOnQuit && Application::QuitRequested()) && std::getline(script, line)) {
        ++number;
        where = Shortened(scriptName) + ":" + std::to_string(number) + ": ";
        if (!Execute(line)) {
            return 1;
        }
    }
    where.clear();
    return 0;
}

// Always returns false, so that a command can report and fail in one statement.
bool ScriptRunner::Fail(const std::string& message) {
    err << "wildacre: " << where << Shortened(message, 400) << "\n";
    return false;
}

// The quit request is looked at before each frame, so closing the window also cuts a long wait
// short. Without stopsOnQuit it is ignored here and the full count runs, which keeps unwatched
// sessions the same length.
void ScriptRunner::Advance(long long frames) {
    for (long long i = 0; i < frames && !(stopsOnQuit && Application::QuitRequested()); ++i) {
        engine.Frame(FrameSeconds);
    }
}

// Returns false only after Fail has printed the reason. Blank lines and lines whose first word
// starts with `#` succeed and do nothing; a `#` later in a line is an ordinary word.
bool ScriptRunner::Execute(std::string_view line) {
    const std::vector<std::string> words = Words(line);
    if (words.empty() || words.front().front() == '#') {
        return true;
    }
    const std::string& command = words.front();
    const auto arguments = words.size() - 1;
    // Fails with the usage as the end of the sentence: `frames` alone gives `"frames" takes a
    // frame count: frames N`. The words are indexed only after this has passed.
    auto expect = [&](std::size_t count, const char* usage) {
        if (arguments != count) {
            return Fail("\"" + command + "\" takes " + usage);
        }
        return true;
    };

    if (command == "scene") {
        if (!expect(1, "a scene name: scene NAME")) {
            return false;
        }
        if (!SceneManager::Exists(words[1])) {
            return Fail("there is no scene \"" + words[1] + "\"");
        }
        // Unlike `press` and `tap`, this runs no frame of its own.
        SceneManager::LoadScene(words[1]);
        return true;
    }
    if (command == "frames") {
        long long count = 0;
        if (!expect(1, "a frame count: frames N")) {
            return false;
        }
        // The upper limit catches a mistyped count that would keep the session busy for a very
        // long time.
        if (!ParseCount(words[1], count) || count > 100000000) {
            return Fail("\"frames\" needs a whole number from 0 up, not \"" + words[1] + "\"");
        }
        Advance(count);
        return true;
    }
    if (command == "seconds") {
        double seconds = 0.0;
        if (!expect(1, "a number of seconds: seconds S")) {
            return false;
        }
        // 10 million seconds are 600 million frames, so the count computed below fits a long long
        // with ease.
        if (!ParseNumber(words[1], seconds) || seconds < 0.0 || seconds > 1e7) {
            return Fail("\"seconds\" needs a number of seconds from 0 up, not \"" + words[1] + "\"");
        }
        // Whole frames of 1/60 s until their time covers S (a hair of slack for the division).
        Advance(static_cast<long long>(std::ceil(seconds / FrameSeconds - 1e-6)));
        return true;
    }
    if (command == "press") {
        if (!expect(1, "a node path: press PATH")) {
            return false;
        }
        Button* button = UiScript::FindButton(engine.GetScene(), words[1]);
        // FindButton gives null both for a wrong path and for a node that is no button; the second
        // search tells the two apart for the message.
        if (button == nullptr) {
            return Fail(engine.GetScene().Find(words[1]) == nullptr
                            ? "there is nothing at \"" + words[1] + "\""
                            : "\"" + words[1] + "\" is not a button");
        }
        return PressButton("\"" + words[1] + "\"", button);
    }
    if (command == "press-bound") {
        if (!expect(1, "an operation: press-bound OP")) {
            return false;
        }
        // The first button bound to OP that can be pressed now; when none can, why each cannot.
        std::string reasons;
        for (Button* button : engine.GetScene().FindComponents<Button>()) {
            // Buttons bound to other operations are passed over without a reason, so an empty
            // `reasons` at the end means that none is bound to this one.
            if (!button->onClick.IsBoundTo(words[1])) {
                continue;
            }
            Vec2 point;
            std::string why = UiScript::WhyNotPressable(*button);
            if (why.empty() && !UiScript::ScreenCentre(*button->Object(), point)) {
                why = "it is not on the screen";
            }
            if (why.empty()) {
                return PressButton("the button bound to " + words[1], button);
            }
            // Collects every refusal, as in `A/Buy: why; B/Buy: why`, so that the failure explains
            // each candidate and not just the last.
            reasons += (reasons.empty() ? "" : "; ") + button->Object()->Path() + ": " + why;
        }
        return Fail(reasons.empty() ? "no active button is bound to " + words[1]
                                    : "no button bound to " + words[1] + " can be pressed (" + reasons + ")");
    }
    if (command == "tap") {
        double x = 0.0;
        double y = 0.0;
        if (!expect(2, "a point in reference pixels: tap X Y")) {
            return false;
        }
        if (!ParseNumber(words[1], x) || !ParseNumber(words[2], y)) {
            return Fail("\"tap\" needs two numbers, not \"" + words[1] + " " + words[2] + "\"");
        }
        const Vec2 point = UiScript::ReferenceToScreen(Vec2(static_cast<float>(x), static_cast<float>(y)));
        Tap(point);
        return true;
    }
    if (command == "axes") {
        double h = 0.0;
        double v = 0.0;
        if (!expect(2, "two axis values: axes H V")) {
            return false;
        }
        if (!ParseNumber(words[1], h) || !ParseNumber(words[2], v) || std::abs(h) > 1.0 ||
            std::abs(v) > 1.0) {
            return Fail("\"axes\" needs two numbers from -1 to 1, not \"" + words[1] + " " + words[2] + "\"");
        }
        // Remembered besides being held, because Collect takes over both axes and has to put these
        // values back. The axes stay held until the next `axes` command.
        horizontal = static_cast<float>(h);
        vertical = static_cast<float>(v);
        backend.HoldAxis("Horizontal", horizontal);
        backend.HoldAxis("Vertical", vertical);
        return true;
    }
    if (command == "text") {
        if (!expect(1, "a node path: text PATH")) {
            return false;
        }
        const SceneObject* node = engine.GetScene().Find(words[1]);
        if (node == nullptr) {
            return Fail("there is nothing at \"" + words[1] + "\"");
        }
        const Text* label = node->GetComponent<Text>();
        if (label == nullptr) {
            return Fail("\"" + words[1] + "\" is not a text label");
        }
        // Printed through JSON so that a label with line breaks or quotes still makes exactly one
        // line of output.
        out << nlohmann::json{{"path", words[1]}, {"text", label->text}}.dump() << "\n";
        return true;
    }
    if (command == "collect") {
        double seconds = 0.0;
        if (!expect(1, "a number of seconds: collect S")) {
            return false;
        }
        if (!ParseNumber(words[1], seconds) || seconds < 0.0 || seconds > 1e7) {
            return Fail("\"collect\" needs a number of seconds from 0 up, not \"" + words[1] + "\"");
        }
        return Collect(seconds);
    }
    if (command == "dump") {
        if (!expect(0, "nothing")) {
            return false;
        }
        out << DumpLine() << "\n";
        return true;
    }
    if (command == "video") {
        // The reel on show runs out now (its reward is handed over a frame later) or is closed as
        // its close button would close it.
        if (!expect(1, "finish or close: video finish, video close")) {
            return false;
        }
        const HouseAds* ads = engine.GetModule<HouseAds>();
        HouseReel* reel = ads != nullptr ? ads->ShownReel() : nullptr;
        // Checked before the reel, so that a mistyped word is reported as such even when no video
        // is showing.
        if (words[1] != "finish" && words[1] != "close") {
            return Fail("\"video\" takes finish or close, not \"" + words[1] + "\"");
        }
        if (reel == nullptr) {
            return Fail("no video is showing");
        }
        if (words[1] == "finish") {
            reel->Finish();
            Advance(2);
        } else {
            reel->CloseButton();
            Advance(1);
        }
        return true;
    }
    if (command == "choose") {
        // The option's text may be several words, so this is a minimum and not the exact count
        // that `expect` tests.
        if (arguments < 2) {
            return Fail("\"choose\" takes a node path and an option's text: choose PATH TEXT");
        }
        std::string option = words[2];
        // The words are joined with single spaces, so an option whose text has two spaces in a row
        // cannot be matched.
        for (std::size_t i = 3; i < words.size(); ++i) {
            option += " " + words[i];
        }
        return ChooseOption(words[1], option);
    }
    bool handled = false;
    // `handled` has to be asked and not just the result: false alone could be a field command that
    // failed and has already printed its error, and falling through would add a second one.
    if (const bool ok = ExecuteField(words, handled); handled) {
        return ok;
    }
    return Fail("unknown command \"" + command +
                "\" (known: scene, frames, seconds, press, press-bound, tap, axes, collect, text, video, "
                "choose, dump, wild, tame, gold, drag, drag-world, tap-world, hold, release)");
}

// Presses by a real tap at the button's centre instead of calling its handler, so whatever would
// stop a finger stops the script as well. The first two tests give a clear reason before any input
// is queued.
bool ScriptRunner::PressButton(const std::string& what, Button* button) {
    const std::string why = UiScript::WhyNotPressable(*button);
    if (!why.empty()) {
        return Fail("cannot press " + what + ": " + why);
    }
    Vec2 point;
    if (!UiScript::ScreenCentre(*button->Object(), point)) {
        return Fail("cannot press " + what + ": it is not on the screen");
    }
    // The click may destroy the button, for example by changing the scene, so it is watched
    // through a Ref and not the raw pointer.
    Ref<Button> target(button);
    const long long before = button->ClickCount();
    Tap(point);
    // The tap went through the routing like a finger's; make sure it reached the button.
    if (target && target->ClickCount() == before) {
        return Fail("the tap on " + what + " did not reach it");
    }
    return true;
}

// Steers the farmer until a pickup becomes complete that was not so at the start, or the time runs
// out. It takes the axes over frame by frame and gives them back at the end, whether or not it
// succeeded. Zero seconds make no frame, so that call fails.
bool ScriptRunner::Collect(double seconds) {
    const Scene& scene = engine.GetScene();
    std::vector<Ref<GameReward>> collectedBefore;
    for (GameReward* pickup : scene.FindComponents<GameReward>()) {
        // Pickups complete already are noted first; otherwise one left over from earlier would end
        // the first frame as a success.
        if (pickup->IsComplete()) {
            collectedBefore.emplace_back(pickup);
        }
    }
    auto isNew = [&](const GameReward* pickup) {
        return std::none_of(collectedBefore.begin(), collectedBefore.end(),
                            [pickup](const Ref<GameReward>& old) { return old.Get() == pickup; });
    };
    bool collected = false;
    const auto frames = static_cast<long long>(std::ceil(seconds / FrameSeconds - 1e-6));
    // The player and the pickups are looked up again every frame, since running a frame can remove
    // or add them.
    for (long long frame = 0; frame < frames && !collected; ++frame) {
        // Steer like a thumb on the stick: straight at the nearest pickup still on the field.
        const Player* player = scene.FindComponent<Player>();
        const SceneObject* body = player != nullptr ? player->playerCharacter.Get() : nullptr;
        Vec2 steer(0.0f);
        float nearest = 0.0f;
        for (const GameReward* pickup : scene.FindComponents<GameReward>()) {
            if (body == nullptr || pickup->IsComplete()) {
                continue;
            }
            const Vec3 to = pickup->Object()->Position() - body->Position();
            const float distance = Maths::Magnitude(Vec3(to.x, 0.0f, to.z));
            // A zero `steer` means that none was chosen yet, so the first candidate is taken
            // whatever its distance. A pickup exactly at the farmer's place is skipped, as the
            // division below would be by zero.
            if (distance > 0.0f && (steer == Vec2(0.0f) || distance < nearest)) {
                nearest = distance;
                // Divided by the larger part, so that one axis is always at full and the direction
                // is kept. For a pickup 3 to the right and 4 back, `to` is (3, -4) and the stick
                // is (0.75, -1). Height plays no part.
                steer = Vec2(to.x, to.z) / std::max(std::abs(to.x), std::abs(to.z));
            }
        }
        // With no pickup to walk to, `steer` is zero and the farmer is held still while the time
        // goes on.
        backend.HoldAxis("Horizontal", steer.x);
        backend.HoldAxis("Vertical", steer.y);
        Advance(1);
        for (const GameReward* pickup : scene.FindComponents<GameReward>()) {
            collected = collected || (pickup->IsComplete() && isNew(pickup));
        }
    }
    // Hands the stick back to the last `axes` command; without this the farmer would keep walking
    // the way the last frame steered.
    backend.HoldAxis("Horizontal", horizontal);
    backend.HoldAxis("Vertical", vertical);
    if (!collected) {
        return Fail("the farmer collected no pickup in " + nlohmann::json(seconds).dump() + " s");
    }
    return true;
}

// A tap that opens the dropdown, then a tap on the option's row, as a finger would choose it.
bool ScriptRunner::ChooseOption(const std::string& path, const std::string& option) {
    const SceneObject* node = engine.GetScene().Find(path);
    Dropdown* dropdown = node != nullptr ? node->GetComponent<Dropdown>() : nullptr;
    if (dropdown == nullptr) {
        return Fail(node == nullptr ? "there is nothing at \"" + path + "\""
                                    : "\"" + path + "\" is not a dropdown");
    }
    // The text has to match exactly, and of two equal options the first is chosen.
    const auto found = std::find(dropdown->options.begin(), dropdown->options.end(), option);
    if (found == dropdown->options.end()) {
        return Fail("the dropdown \"" + path + "\" has no option \"" + option + "\"");
    }
    const int index = static_cast<int>(found - dropdown->options.begin());
    // Each tap runs frames in which the dropdown may be destroyed, so from the first tap on it is
    // reached only through this Ref.
    const Ref<Dropdown> held(dropdown);
    Vec2 point;
    // A list that is open already is left alone, because another tap on the dropdown could close
    // it.
    if (!dropdown->IsExpanded()) {
        if (!UiScript::ScreenCentre(*node, point)) {
            return Fail("cannot open \"" + path + "\": it is not on the screen");
        }
        Tap(point);
    }
    if (!held || !held->IsExpanded()) {
        return Fail("the tap on \"" + path + "\" did not open it");
    }
    if (!UiScript::DropdownRowPoint(*held, index, point)) {
        return Fail("the option \"" + option + "\" of \"" + path + "\" is not on the screen");
    }
    Tap(point);
    // Success needs all three: the dropdown still exists, its list has closed and its value is the
    // wanted index. For options `Low` and `High`, choosing `High` has to leave Value at 1.
    if (!held || held->IsExpanded() || held->Value() != index) {
        return Fail("the tap on \"" + option + "\" did not choose it");
    }
    return true;
}

// Two events are queued and two frames run, one for the touch and one for the lift, so the tap is
// over when the command returns. It uses finger 0, which leaves a finger held by `hold` down.
void ScriptRunner::Tap(const Vec2& point) {
    backend.QueueInput(UiScript::TouchDown(0, point));
    backend.QueueInput(UiScript::TouchUp(0, point));
    Advance(2);
}

// Builds the whole state as one line of JSON with the keys in the order they are set here. Missing
// single objects become null and missing groups become empty arrays, so those keys are always
// present; only `shop` and `cards` are left out when there is no shop.
std::string ScriptRunner::DumpLine() const {
    const Scene& scene = engine.GetScene();
    nlohmann::ordered_json state = nlohmann::ordered_json::object();
    state["frame"] = Time::FrameCount();
    state["timeScale"] = Tidy(Time::TimeScale());
    const Gameplay* gameplay = scene.FindComponent<Gameplay>();
    state["gameplay"] = gameplay != nullptr ? gameplay->DumpState() : nlohmann::json(nullptr);
    const Player* player = scene.FindComponent<Player>();
    state["player"] = player != nullptr ? player->DumpState() : nlohmann::json(nullptr);
    if (player != nullptr && player->playerCharacter) {
        const Vec3 position = player->playerCharacter->Position();
        state["playerPosition"] = {Tidy(position.x), Tidy(position.y), Tidy(position.z)};
    } else {
        state["playerPosition"] = nullptr;
    }
    state["wilds"] = AnimalsState(gameplay != nullptr ? gameplay->wilds.Get() : nullptr);
    state["tames"] = AnimalsState(gameplay != nullptr ? gameplay->tames.Get() : nullptr);
    state["pets"] = FieldState<Pet>(scene);
    state["profile"] = ProfileState();
    state["constructions"] = ConstructionsState(gameplay);
    state["pickups"] = FieldState<GameReward>(scene);
    // Two component types share one list: the GoldEarn entries first, then the FullBarn ones.
    nlohmann::json floating = FieldState<GoldEarn>(scene);
    for (nlohmann::json& icon : FieldState<FullBarn>(scene)) {
        floating.push_back(std::move(icon));
    }
    state["floating"] = std::move(floating);
    state["video"] = VideoState(engine);
    if (const ShopManager* shop = scene.FindComponent<ShopManager>()) {
        state["shop"] = shop->DumpState();
        state["cards"] = shop->DumpCards();
    }
    nlohmann::json labels = nlohmann::json::object();
    for (const Text* label : scene.FindComponents<Text>()) {
        if (IsShown(*label)) {
            const std::string path = label->Object()->Path();
            // Several labels can have the same path; the first one found keeps the key and the
            // others are left out.
            if (!labels.contains(path)) {
                labels[path] = label->text;
            }
        }
    }
    state["labels"] = std::move(labels);
    return state.dump();
}

int RunScriptSession(const CommandLine& line, std::ostream& out, std::ostream& err,
                     const std::function<int(Engine&)>& atEnd, std::unique_ptr<HeadlessBackend> shown) {
    // Only a regular file of a sensible size is a script: a folder or a device never ends or reads.
    constexpr std::uintmax_t MaxScriptBytes = std::uintmax_t{16} << 20;
    std::error_code error;
    // The kind of file is checked before it is opened, as opening a pipe could block until
    // something writes to it. The size is asked only of a regular file, and `error` is tested last
    // because file_size sets it again.
    const auto status = std::filesystem::status(*line.script, error);
    const bool regular = !error && std::filesystem::is_regular_file(status);
    if (!regular || std::filesystem::file_size(*line.script, error) > MaxScriptBytes || error) {
        err << "wildacre: cannot read the script " << Shortened(*line.script) << ": "
            << (!regular ? (error ? error.message() : std::string("it is not a regular file"))
                         : "it is larger than 16 MB")
            << "\n";
        return 1;
    }
    std::ifstream file(*line.script);
    if (!file) {
        err << "wildacre: cannot read the script " << Shortened(*line.script) << "\n";
        return 1;
    }
    const bool watched = shown != nullptr;
    auto headless =
        watched ? std::move(shown) : std::make_unique<HeadlessBackend>(ScriptRunner::FrameSeconds);
    // The reference is taken before the pointer moves into the engine, since `headless` is empty
    // afterwards. It stays good as long as the engine keeps the backend, and the runner is
    // declared after the engine so that it goes first.
    HeadlessBackend& backend = *headless;
    Engine engine(std::move(headless));
    if (!engine.LoadSceneNow(line.scene)) {
        err << "wildacre: there is no scene \"" << Shortened(line.scene) << "\" to start the script in\n";
        return 1;
    }
    ScriptRunner runner(engine, backend, out, err);
    runner.stopsOnQuit = watched; // closing the window ends a watched session
    const int result = runner.Run(file, *line.script);
    // A failed script skips both the extra frames and `atEnd`, so whatever `atEnd` produces comes
    // only from a session that ran through.
    if (result != 0) {
        return result;
    }
    // `--frames N` goes on for N frames after the script (a screenshot shows the last of them).
    for (int i = 0; i < line.frames && !Application::QuitRequested(); ++i) {
        engine.Frame(ScriptRunner::FrameSeconds);
    }
    // An empty function may not be called, as std::function would throw; without one the session
    // simply succeeds.
    if (!atEnd) {
        return 0;
    }
    return atEnd(engine);
}
