// "Player/Player": the farmer object with his camera rig, heads-up display and in-world build menus.
// The node names are the ones the farmer binds when he starts.
#include "content/constructions/ConstructionContent.h"
#include "content/player/PlayerContent.h"
#include "content/ui/UiKit.h"
#include "content/ui/UiSource.h"
#include "core/Layers.h"
#include "platform/animation/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/navigation/PathAgent.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/RectTransform.h"
#include "player/Player.h"
#include "round/Gameplay.h"

#include <cmath>
#include <memory>
#include <string>

namespace content::player {

namespace {

using namespace content::ui;

// The camera looks down at about 55 degrees from behind the farmer, close enough that a phone
// shows him and a few tiles round him.
constexpr float CameraPitchDegrees = 55.0f;
constexpr float CameraDistance = 9.0f;
constexpr float CameraFieldOfView = 40.0f;
// The world menu's rows and the whole menu, in canvas units: the gap between the rows is where the
// farmer and the tiles round him show. A canvas unit is this many world units: small enough that
// the rows fit between the display's top row and its bottom controls on a 16:9 screen.
constexpr float WorldCanvasScale = 0.005f;
constexpr float WorldRowHeight = 180.0f;
constexpr float WorldMenuHeight = 730.0f;
// How far in front of the farmer, at his feet, the defence row's centre lies.
constexpr float DefenseRowAhead = 1.6f;
constexpr float WorldMenuWidth = 480.0f;

const Color PauseButtonFace = Color::FromHex(0xFFF7E6);

template <class F> void Bind(Button* button, const std::string& operation, Player* player, F call) {
    button->onClick.Bind("Player." + operation, player, call);
}

// The display, in reference pixels of a 1920 x 1080 canvas that grows wider on longer screens and
// taller on squarer ones (from 4:3 to 21:9): a top row (vitals at the left; gold, the day and the
// wilds' rage in the middle; counters and pause at the right), the stick at the bottom left, the
// actions at the bottom right, and between them the middle of the screen left to the farmer and
// the build menus in the world round him. Every label is light with a dark rim, or dark on a solid
// light face, so it reads over any land by day and by night.
const Color SolidWood = Color{0.30f, 0.19f, 0.10f, 0.96f};

void BuildInfo(SceneObject* display) {
    SceneObject* info = Panel(display, "InfoBackground", TopLeft, {24, -24}, {560, 150}, SolidWood);
    Icon(info, "HealthIcon", Heart, TopLeft, {16, -12}, {64, 64});
    Bar(info, "HealthBarBackground", "HealthBar", TopLeft, {92, -18}, {444, 50}, Palette::Berry);
    Icon(info, "EnergyIcon", EnergyBolt, TopLeft, {16, -80}, {64, 64});
    Bar(info, "EnergyBarBackground", "EnergyBar", TopLeft, {92, -84}, {444, 50}, Color::FromHex(0xFFD21F));
}

// A label placed with its own pivot, so that two labels can meet at a point ("106" | "/ 200").
Text* LabelAt(SceneObject* parent, const std::string& name, const std::string& text, int fontSize, Vec2 pivot,
              Vec2 offset, Vec2 size, Text::Align align) {
    Text* label = Outlined(Label(parent, name, text, fontSize, Palette::Cream, Centre, offset, size, align));
    label->Object()->GetComponent<RectTransform>()->Place(Centre, Centre, pivot, offset, size);
    return label;
}

void BuildGoldAndRage(SceneObject* display) {
    // The gold bar, its coin on its left end, the gold and the round's target on it: "106 / 200".
    SceneObject* gold = Bar(display, "GoldBarBackground", "GoldBar", Top, {10, -28}, {560, 84}, Palette::Sun);
    SceneObject* goldBackground = gold->Parent();
    goldBackground->GetComponent<Image>()->color = SolidWood;
    LabelAt(gold, "Text", "0", 50, {1.0f, 0.5f}, {-10, 0}, {250, 76}, Text::Align::Right);
    LabelAt(goldBackground, "TargetText", "/ 0", 50, {0.0f, 0.5f}, {4, 0}, {250, 76}, Text::Align::Left);
    Icon(goldBackground, "GoldIcon", GoldCoin, Left, {-56, 0}, {100, 100});

    // Under it: the day of the round, its bar filling as the day runs, and the wilds' rage.
    SceneObject* day =
        Bar(display, "DayBackground", "DayBar", Top, {-130, -124}, {280, 54}, Color::FromHex(0x6FA8DC));
    day->Parent()->GetComponent<Image>()->color = SolidWood;
    Outlined(Label(day->Parent(), "DayText", "Day 1", 36, Palette::Cream, Centre, {0, 0}, {260, 50}));
    SceneObject* rage = Bar(display, "WildRageBackground", "WildRageBar", Top, {150, -130}, {260, 42},
                            Color::FromHex(0xD2452F));
    rage->Parent()->GetComponent<Image>()->color = SolidWood;
}

// A counter: a solid pill with its icon and its number side by side.
void Counter(SceneObject* display, const char* name, int icon, const Color& tint, const char* text,
             Vec2 offset, float width) {
    SceneObject* pill = Panel(display, name, TopRight, offset, {width, 100}, SolidWood, 50);
    pill->GetComponent<Image>()->raycastTarget = false;
    Icon(pill, "Icon", icon, Left, {10, 0}, {80, 80}, tint);
    Outlined(Label(pill, "Text", text, 44, Palette::Cream, Right, {-14, 0}, {width - 104, 80}));
}

void BuildCounters(SceneObject* display, Player* player) {
    Button* pause = MakeButton(display, "PauseButton", TopRight, {-24, -24}, {130, 130}, PauseButtonFace);
    Icon(pause->Object(), "Icon", PauseIcon, Centre, {0, 0}, {96, 96});
    Bind(pause, "MenuButton", player, [](Player& p) { p.MenuButton(); });

    Counter(display, "BarnImage", BarnIcon, Colors::White, "0/5", {-380, -28}, 200);
    Counter(display, "WildImage", WildPaw, Palette::Cream, "0", {-172, -28}, 190);
}

void BuildControls(SceneObject* display, Player* player) {
    SceneObject* stick = Element(display, "Joystick", BottomLeft, {90, 90}, {340, 340});
    AddImage(stick, Colors::White, JoystickBase);
    SceneObject* handle = Element(stick, "Handle", Centre, {0, 0}, {150, 150});
    AddImage(handle, Colors::White, JoystickHandle)->raycastTarget = false;
    Joystick* joystick = stick->AddComponent<Joystick>();
    joystick->handle = handle->GetComponent<RectTransform>();

    Button* run = MakeButton(display, "RunButton", BottomRight, {-60, 60}, {230, 230}, Palette::Sun);
    run->Object()->GetComponent<Image>()->cornerRadius = 115.0f;
    Icon(run->Object(), "Icon", RunIcon, Centre, {0, 0}, {130, 130});

    Button* barn = MakeButton(display, "BarnButton", BottomRight, {-320, 60}, {150, 150}, Palette::Cream);
    Icon(barn->Object(), "Icon", BarnIcon, Centre, {0, 0}, {112, 112});
    Bind(barn, "BarnButton", player, [](Player& p) { p.BarnButton(); });
    Button* defense =
        MakeButton(display, "DefenseButton", BottomRight, {-320, 230}, {150, 150}, Palette::Cream);
    Icon(defense->Object(), "Icon", ShieldIcon, Centre, {0, 0}, {112, 112});
    Bind(defense, "DefenseButton", player, [](Player& p) { p.DefenseButton(); });

    // The auto-repair switch: its picture is the wrench (grey off, green on), its label above it.
    Button* repair = MakeButton(display, "RepairButton", BottomRight, {-100, 320}, {150, 150}, Colors::White,
                                {}, 44, Palette::Ink, RepairOff);
    Outlined(
        Label(repair->Object(), "Text", "Auto\nRepair:\nOFF", 30, Palette::Cream, Top, {0, 124}, {170, 116}));
    Bind(repair, "RepairButton", player, [](Player& p) { p.RepairButton(); });

    Button* cancel = MakeButton(display, "CancelButton", Bottom, {0, 60}, {300, 120}, Palette::Berry,
                                "Cancel", 48, Palette::Cream);
    Bind(cancel, "CancelBuild", player, [](Player& p) { p.CancelBuild(); });
    cancel->Object()->SetActive(false);

    // The screen halves of the build menus: what to do with the items the world menu offers. They
    // stand at the left edge, clear of the world menu in the middle of the screen and of the stick,
    // and only tell: taps go through them.
    SceneObject* barnPanel = Panel(display, "BarnBackground", TopLeft, {24, -200}, {420, 130}, SolidWood);
    barnPanel->GetComponent<Image>()->raycastTarget = false;
    Outlined(Label(barnPanel, "Text", "Drag a barn\nonto a free tile", 40, Palette::Cream, Centre, {0, 0},
                   {400, 120}));
    barnPanel->SetActive(false);
    SceneObject* defensePanel =
        Panel(display, "DefenseBackground", BottomLeft, {24, 470}, {420, 130}, SolidWood);
    defensePanel->GetComponent<Image>()->raycastTarget = false;
    Outlined(Label(defensePanel, "Text", "Drag a defence\nonto a free tile", 40, Palette::Cream, Centre,
                   {0, 0}, {400, 120}));
    defensePanel->SetActive(false);
}

void BuildPauseMenu(SceneObject* pause, Player* player) {
    SceneObject* menu = Panel(pause, "MenuBackground", Centre, {0, -80}, {660, 640}, Palette::Cream, 40);
    Label(menu, "Title", "Paused", 72, Palette::Ink, Top, {0, -30}, {600, 100});

    Button* resume = MakeButton(menu, "ResumeButton", Top, {0, -160}, {520, 120}, Palette::Leaf, "Resume", 52,
                                Palette::Cream);
    Bind(resume, "MenuButton", player, [](Player& p) { p.MenuButton(); });
    resume->isDefault = true;
    Button* tutorial = MakeButton(menu, "TutorialButton", Top, {0, -300}, {520, 120}, Palette::Sky,
                                  "How to play", 48, Palette::Cream);
    Bind(tutorial, "TutorialButton", player, [](Player& p) { p.TutorialButton(); });
    Button* home = MakeButton(menu, "HomeButton", Top, {-70, -440}, {380, 120}, Palette::Berry, "Give up", 48,
                              Palette::Cream);
    Bind(home, "HomeButton", player, [](Player& p) { p.HomeButton(); });
    // The sound switch shows what sound does now: a speaker with waves while it plays.
    Button* audio = MakeButton(menu, "AudioButton", Top, {190, -440}, {120, 120}, Colors::White, {}, 44,
                               Palette::Ink, SoundOn);
    Bind(audio, "AudioButton", player, [](Player& p) { p.AudioButton(); });
}

void BuildSurrender(SceneObject* pause, Player* player) {
    // It covers the pause menu it is opened from, which stays open underneath.
    SceneObject* home = Panel(pause, "HomeBackground", Centre, {0, -80}, {820, 660}, Palette::Cream, 40);
    Icon(home, "Icon", WhiteFlag, Top, {0, -50}, {140, 140}, Palette::Ink);
    Label(home, "Text", "Give up this round?\nThe round is lost.", 52, Palette::Ink, Top, {0, -230},
          {760, 150});
    // Giving up happens while the game is paused: the surrender panel closes and the pause lifts
    // first, or the death sequence's wait would never end.
    Button* giveUp = MakeButton(home, "GiveUpButton", Bottom, {-190, 60}, {340, 120}, Palette::Berry,
                                "Give up", 48, Palette::Cream);
    Bind(giveUp, "GiveUpButton", player, [](Player& p) {
        p.HomeButton();
        p.MenuButton();
        p.GiveUpButton();
    });
    Button* back = MakeButton(home, "BackButton", Bottom, {190, 60}, {340, 120}, Palette::Leaf, "Keep going",
                              44, Palette::Cream);
    Bind(back, "HomeButton", player, [](Player& p) { p.HomeButton(); });
    back->isDefault = true; // a stray press keeps the round going
}

struct TutorialPage {
    const char* title;
    const char* text;
    int icons[3];
};

// Three pages, each one thing a new farmer needs before the first wild animals come.
const TutorialPage Pages[3] = {
    {"Walk and run",
     "Push the stick at the bottom left to walk.\n"
     "Hold the yellow button to run: it uses energy,\n"
     "which comes back by itself.\n"
     "Wild animals bite: keep an eye on your health.",
     {JoystickHandle, RunIcon, Heart}},
    {"Build your farm",
     "Open the barn and defence menus on the right.\n"
     "Drag a building onto a free tile, then walk\n"
     "there: you build it with your own hammer.\n"
     "Barns breed animals to sell; walls keep wilds out.",
     {BarnIcon, ShieldIcon, HammerIcon}},
    {"Fill the gold bar",
     "You earn gold every second, and more by selling\n"
     "grown animals at their barn.\n"
     "Fill the gold bar at the top to win the round.\n"
     "Each day ends with a new wave of wild animals.",
     {GoldCoin, WildPaw, TrophyIcon}},
};

void BuildTutorial(SceneObject* pause, Player* player) {
    SceneObject* tutorial =
        Panel(pause, "TutorialBackground", Centre, {0, -40}, {1440, 860}, Palette::Cream, 48);
    // The pages are the tutorial's first three children, in order.
    for (int index = 0; index < 3; ++index) {
        const TutorialPage& page = Pages[index];
        SceneObject* node = Filler(tutorial, "Page" + std::to_string(index + 1));
        Label(node, "Title", page.title, 76, Palette::Ink, Top, {0, -36}, {1300, 110});
        for (int icon = 0; icon < 3; ++icon) {
            Icon(node, "Picture" + std::to_string(icon + 1), page.icons[icon], Top,
                 {static_cast<float>(icon - 1) * 220.0f, -160}, {170, 170},
                 page.icons[icon] == WildPaw || page.icons[icon] == JoystickHandle ? Palette::Wood
                                                                                   : Colors::White);
        }
        Label(node, "Text", page.text, 44, Palette::Ink, Top, {0, -360}, {1340, 280});
        Label(node, "PageNumber", std::to_string(index + 1) + " / 3", 40, Palette::Wood, BottomLeft, {60, 50},
              {200, 90}, Text::Align::Left);
        Button* next = MakeButton(node, "NextButton", BottomRight, {-50, 40}, {340, 120}, Palette::Leaf,
                                  index < 2 ? "Next" : "Play!", 52, Palette::Cream);
        Bind(next, "TutorialNextButton", player, [](Player& p) { p.TutorialNextButton(); });
        next->isDefault = true;
        node->SetActive(false);
    }
    Button* close = MakeButton(tutorial, "CloseButton", TopRight, {-24, -24}, {110, 110}, Palette::Cream);
    Icon(close->Object(), "Icon", CloseIcon, Centre, {0, 0}, {72, 72});
    Bind(close, "TutorialButton(false)", player, [](Player& p) { p.TutorialButton(false); });
    tutorial->SetActive(false);
}

void BuildPausePanel(SceneObject* display, Player* player) {
    // Full screen and taking taps, so nothing under it is pressed while the game is paused.
    SceneObject* pause = Filler(display, "PauseBackground");
    AddImage(pause, Palette::Shade);
    Text* event = Outlined(Label(pause, "EventText", "", 170, Palette::Cream, Centre, {0, 180}, {1600, 420}));
    event->raycastTarget = false;
    BuildPauseMenu(pause, player);
    BuildSurrender(pause, player);
    BuildTutorial(pause, player);
    pause->Child(1)->SetActive(false); // MenuBackground
    pause->Child(2)->SetActive(false); // HomeBackground
    pause->SetActive(false);
}

void BuildWorldInterface(SceneObject* rig, Camera* camera) {
    // The in-world build menus ride with the camera rig, tilted to face the camera, just in front of
    // the farmer's feet. The defence row's centre lies
    // in front of the farmer at ground level; the barn row is the top of the tilted canvas,
    // above the farmer's head on the screen, so both rows can be open without hiding him.
    const float pitch = CameraPitchDegrees * Maths::Deg2Rad;
    const float rowsApart = (WorldMenuHeight - WorldRowHeight) * WorldCanvasScale * 0.5f;
    SceneObject* world = SceneObject::Create("WorldInterface", rig);
    world->SetLocalPosition(
        Vec3(0.0f, 0.05f + std::cos(pitch) * rowsApart, -DefenseRowAhead + std::sin(pitch) * rowsApart));
    world->SetLocalEulerAngles(Vec3(CameraPitchDegrees, 0.0f, 0.0f));
    world->SetLocalScale(Vec3(WorldCanvasScale));
    Canvas* canvas = world->AddComponent<Canvas>();
    canvas->renderMode = Canvas::RenderMode::WorldSpace;
    canvas->eventCamera = camera;
    canvas->SetRectSize(Vec2(WorldMenuWidth, WorldMenuHeight));
    // Off until the farmer has bound it at his start, so that the loading frames show nothing of it.
    canvas->SetEnabled(false);
    for (const char* name : {"BarnBackground", "DefenseBackground"}) {
        const bool barns = std::string_view(name) == "BarnBackground";
        SceneObject* panel =
            Element(world, name, barns ? Top : Bottom, {0.0f, 0.0f}, {WorldMenuWidth, WorldRowHeight});
        // Mostly opaque, so its prices read over any land, yet the land shows through a little.
        AddImage(panel, Color{0.30f, 0.19f, 0.10f, 0.84f}, -1, 30.0f)->raycastTarget =
            false; // the items take the drags
        if (!barns) {
            BuildDefenseMenu(panel);
        }
        panel->SetActive(false);
    }
}

std::unique_ptr<SceneObject> BuildPlayer() {
    auto root = SceneObject::CreateDetached("Player");
    root->layer = Layers::Farmer;
    Player* player = root->AddComponent<Player>();

    SceneObject* rig = SceneObject::Create("CameraMovement", root.get());
    SceneObject* cameraObject = SceneObject::Create("Camera", rig);
    const float pitch = CameraPitchDegrees * Maths::Deg2Rad;
    cameraObject->SetLocalPosition(
        Vec3(0.0f, std::sin(pitch) * CameraDistance, -std::cos(pitch) * CameraDistance));
    cameraObject->SetLocalEulerAngles(Vec3(CameraPitchDegrees, 0.0f, 0.0f));
    Camera* camera = cameraObject->AddComponent<Camera>();
    camera->fieldOfView = CameraFieldOfView;
    // A squarer screen sees more above and below, never less to the sides: the build menus round
    // the farmer keep clear of the display's corners.
    camera->minimumAspect = 16.0f / 9.0f;
    cameraObject->AddComponent<AudioListener>();
    BuildWorldInterface(rig, camera);

    SceneObject* display = SceneObject::Create("Interface", root.get());
    ScreenCanvas(display, 10)->SetEnabled(false); // the farmer enables it at Spawn
    BuildInfo(display);
    BuildGoldAndRage(display);
    BuildCounters(display, player);
    BuildControls(display, player);
    BuildPausePanel(display, player);
    return root;
}

} // namespace

void RegisterPlayerTemplate() {
    Resources::RegisterTemplate("Player/Player", BuildPlayer);
}

} // namespace content::player
