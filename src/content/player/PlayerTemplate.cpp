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
// The world menu's rows and the whole menu, in canvas units (hundredths of a world unit): the gap
// between the rows is where the farmer shows.
constexpr float WorldRowHeight = 180.0f;
constexpr float WorldMenuHeight = 480.0f;
// Narrow enough to leave the build buttons at the right of a 16:9 screen clear.
constexpr float WorldMenuWidth = 480.0f;

const Color PanelWood = Color{0.36f, 0.23f, 0.12f, 0.82f};
const Color PauseButtonFace = Color::FromHex(0xFFF7E6);

template <class F> void Bind(Button* button, const std::string& operation, Player* player, F call) {
    button->onClick.Bind("Player." + operation, player, call);
}

void BuildInfo(SceneObject* display) {
    SceneObject* info = Panel(display, "InfoBackground", TopLeft, {24, -24}, {600, 160}, PanelWood);
    Icon(info, "HealthIcon", Heart, TopLeft, {18, -14}, {68, 68});
    Bar(info, "HealthBarBackground", "HealthBar", TopLeft, {100, -22}, {476, 52}, Palette::Berry);
    Icon(info, "EnergyIcon", EnergyBolt, TopLeft, {18, -84}, {68, 68});
    Bar(info, "EnergyBarBackground", "EnergyBar", TopLeft, {100, -92}, {476, 52}, Color::FromHex(0xFFD21F));
}

void BuildGoldAndRage(SceneObject* display) {
    SceneObject* gold = Bar(display, "GoldBarBackground", "GoldBar", Top, {0, -28}, {660, 84}, Palette::Sun);
    Label(gold, "Text", "0", 52, Palette::Ink, Centre, {0, 0}, {600, 80});
    Icon(gold->Parent(), "GoldIcon", GoldCoin, Left, {-40, 0}, {100, 100});
    Bar(display, "WildRageBackground", "WildRageBar", Top, {0, -128}, {460, 34}, Color::FromHex(0xB23A2E));
}

void BuildCounters(SceneObject* display, Player* player) {
    Button* pause = MakeButton(display, "PauseButton", TopRight, {-24, -24}, {130, 130}, PauseButtonFace);
    Icon(pause->Object(), "Icon", PauseIcon, Centre, {0, 0}, {96, 96});
    Bind(pause, "MenuButton", player, [](Player& p) { p.MenuButton(); });

    SceneObject* barns = Icon(display, "BarnImage", BarnIcon, TopRight, {-300, -24}, {104, 104});
    Label(barns, "Text", "0/5", 44, Palette::Cream, Bottom, {0, -56}, {160, 56});
    SceneObject* wilds =
        Icon(display, "WildImage", WildPaw, TopRight, {-176, -24}, {104, 104}, Palette::Cream);
    Label(wilds, "Text", "0", 44, Palette::Cream, Bottom, {0, -56}, {160, 56});
}

void BuildControls(SceneObject* display, Player* player) {
    SceneObject* stick = Element(display, "Joystick", BottomLeft, {90, 90}, {340, 340});
    AddImage(stick, Colors::White, JoystickBase);
    SceneObject* handle = Element(stick, "Handle", Centre, {0, 0}, {150, 150});
    AddImage(handle, Colors::White, JoystickHandle)->raycastTarget = false;
    Joystick* joystick = stick->AddComponent<Joystick>();
    joystick->handle = handle->GetComponent<RectTransform>();

    Button* run = MakeButton(display, "RunButton", BottomRight, {-70, 70}, {230, 230}, Palette::Sun);
    run->Object()->GetComponent<Image>()->cornerRadius = 115.0f;
    Icon(run->Object(), "Icon", RunIcon, Centre, {0, 0}, {130, 130});

    Button* barn = MakeButton(display, "BarnButton", BottomRight, {-330, 70}, {150, 150}, Palette::Cream);
    Icon(barn->Object(), "Icon", BarnIcon, Centre, {0, 0}, {112, 112});
    Bind(barn, "BarnButton", player, [](Player& p) { p.BarnButton(); });
    Button* defense =
        MakeButton(display, "DefenseButton", BottomRight, {-330, 240}, {150, 150}, Palette::Cream);
    Icon(defense->Object(), "Icon", ShieldIcon, Centre, {0, 0}, {112, 112});
    Bind(defense, "DefenseButton", player, [](Player& p) { p.DefenseButton(); });

    // The auto-repair switch: its picture is the wrench (grey off, green on), its label beside it.
    Button* repair = MakeButton(display, "RepairButton", BottomRight, {-70, 330}, {150, 150}, Colors::White,
                                {}, 44, Palette::Ink, RepairOff);
    Label(repair->Object(), "Text", "Auto\nRepair:\nOFF", 30, Palette::Cream, Left, {-150, 0}, {150, 150});
    Bind(repair, "RepairButton", player, [](Player& p) { p.RepairButton(); });

    Button* cancel = MakeButton(display, "CancelButton", Bottom, {0, 70}, {300, 120}, Palette::Berry,
                                "Cancel", 48, Palette::Cream);
    Bind(cancel, "CancelBuild", player, [](Player& p) { p.CancelBuild(); });
    cancel->Object()->SetActive(false);

    // The screen halves of the build menus: what to do with the items the world menu offers.
    // Each sits beside its row of the world menu: barns at the top of the view, defences at the bottom.
    // They only tell; taps go through them to the world and its panels.
    SceneObject* barnPanel = Panel(display, "BarnBackground", Top, {0, -172}, {900, 84}, PanelWood);
    barnPanel->GetComponent<Image>()->raycastTarget = false;
    Label(barnPanel, "Text", "Drag a barn onto a free tile", 42, Palette::Cream, Centre, {0, 0}, {880, 90});
    barnPanel->SetActive(false);
    SceneObject* defensePanel = Panel(display, "DefenseBackground", Bottom, {0, 430}, {900, 84}, PanelWood);
    defensePanel->GetComponent<Image>()->raycastTarget = false;
    Label(defensePanel, "Text", "Drag a defence onto a free tile", 42, Palette::Cream, Centre, {0, 0},
          {880, 90});
    defensePanel->SetActive(false);
}

void BuildPauseMenu(SceneObject* pause, Player* player) {
    SceneObject* menu = Panel(pause, "MenuBackground", Centre, {0, -80}, {660, 640}, Palette::Cream, 40);
    Label(menu, "Title", "Paused", 72, Palette::Ink, Top, {0, -30}, {600, 100});

    Button* resume = MakeButton(menu, "ResumeButton", Top, {0, -160}, {520, 120}, Palette::Leaf, "Resume", 52,
                                Palette::Cream);
    Bind(resume, "MenuButton", player, [](Player& p) { p.MenuButton(); });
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
    Text* event = Label(pause, "EventText", "", 170, Palette::Cream, Centre, {0, 180}, {1600, 420});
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
    // the farmer's feet; canvas units are hundredths of a world unit. The defence row's centre lies
    // 2 units in front of the farmer at ground level; the barn row is the top of the tilted canvas,
    // above the farmer's head on the screen, so both rows can be open without hiding him.
    const float pitch = CameraPitchDegrees * Maths::Deg2Rad;
    const float rowsApart = (WorldMenuHeight - WorldRowHeight) * 0.01f * 0.5f;
    SceneObject* world = SceneObject::Create("WorldInterface", rig);
    world->SetLocalPosition(
        Vec3(0.0f, 0.05f + std::cos(pitch) * rowsApart, -2.0f + std::sin(pitch) * rowsApart));
    world->SetLocalEulerAngles(Vec3(CameraPitchDegrees, 0.0f, 0.0f));
    world->SetLocalScale(Vec3(0.01f));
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
        AddImage(panel, PanelWood, -1, 30.0f)->raycastTarget = false; // the items take the drags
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
