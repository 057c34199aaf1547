// The scene "Game": the round controller, the main menu, the interface with the menu panel and the
// result screen, the turning sun with its sounds, and the navigation-mesh builder. The farmer is
// not part of it: the round controller clones him when it starts.
#include "content/scenes/GameScene.h"

#include "ads/AdsManager.h"
#include "content/ui/UiKit.h"
#include "content/ui/UiSource.h"
#include "menu/Menu.h"
#include "platform/audio/Audio.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "round/Daylight.h"
#include "round/Gameplay.h"

#include <string>

namespace content {

namespace {

using namespace content::ui;

const Color PanelWood = Color{0.36f, 0.23f, 0.12f, 0.86f};
const Color CounterFace = Color{0.0f, 0.0f, 0.0f, 0.32f};
const Color CurtainWood = Color::FromHex(0x7A4B28);

// The title starts at 200: ten frames of growth by 5 reach 250, nine more bring it back to 200.
constexpr int TitleStartSize = 200;
// The loading images are two barn doors that meet in the middle, then slide 10 units a frame, sink
// 5 and turn a quarter of a degree until the left one's pivot reaches x = -1600: 120 frames from
// -400, 30 degrees. Each door turns about a point 400 units inside its inner edge, at its top for
// the right door and at its bottom for the left one (both turn counterclockwise), so no corner
// swings back into view: at the end both lie wholly beyond x = +-1250, off a 19.5:9 phone's
// 2340-unit-wide canvas. At the start they cover 2600 x 1500, more than any screen shape's canvas.
constexpr float CurtainStartX = 400.0f;
constexpr Vec2 CurtainSize{1300.0f, 1500.0f};

AudioSource* AddMusic(SceneObject* object, const char* clipPath, bool playAtStart) {
    AudioSource* music = object->AddComponent<AudioSource>();
    music->clip = Resources::Load<AudioClip>(clipPath);
    music->loop = true;
    music->volume = 0.55f;
    music->spatialBlend = 0.0f;
    music->playOnCreate = playAtStart;
    // The source came to life before it had its clip, so the scene starts it itself.
    if (playAtStart) {
        music->Play();
    }
    return music;
}

void BuildCounters(SceneObject* ui, Menu* menu) {
    // Top left: gold and diamonds, with the way to the shop.
    SceneObject* shop = Panel(ui, "ShopBackground", TopLeft, {24, -24}, {660, 132}, PanelWood);
    SceneObject* gold = Panel(shop, "GoldBackground", Left, {18, 0}, {250, 96}, CounterFace, 40.0f);
    Icon(gold, "GoldIcon", GoldCoin, Left, {8, 0}, {80, 80});
    Label(gold, "Text", "0", 48, Palette::Cream, Right, {-16, 0}, {150, 80}, Text::Align::Right);
    SceneObject* diamond = Panel(shop, "DiamondBackground", Left, {284, 0}, {230, 96}, CounterFace, 40.0f);
    Icon(diamond, "DiamondIcon", Diamond, Left, {8, 0}, {80, 80});
    Label(diamond, "Text", "0", 48, Palette::Cream, Right, {-16, 0}, {130, 80}, Text::Align::Right);
    Button* shopButton = MakeButton(shop, "ShopButton", Right, {-14, 0}, {116, 108}, Palette::Sun, {}, 44,
                                    Palette::Ink, ShopIcon);
    shopButton->onClick.Bind("Menu.ShopButton", menu, [](Menu& m) { m.ShopButton(); });

    // Top right: the score (rounds won in a row) and the best round, then the way out.
    SceneObject* score = Panel(ui, "ScoreBackground", TopRight, {-164, -24}, {520, 132}, PanelWood);
    Icon(score, "ScoreIcon", StarIcon, Left, {14, 0}, {84, 84});
    Label(score, "ScoreCaption", "Score", 30, Palette::Cream, TopLeft, {104, -10}, {150, 40},
          Text::Align::Left);
    Label(score, "ScoreText", "0", 56, Palette::Sun, BottomLeft, {104, 8}, {150, 72}, Text::Align::Left);
    SceneObject* best = Panel(score, "BestBackground", Right, {-14, 0}, {240, 104}, CounterFace, 36.0f);
    Icon(best, "BestIcon", TrophyIcon, Left, {8, 0}, {76, 76});
    Label(best, "BestCaption", "Best", 28, Palette::Cream, TopRight, {-14, -6}, {130, 36},
          Text::Align::Right);
    Label(best, "ScoreText", "0", 52, Palette::Sun, BottomRight, {-14, 4}, {130, 64}, Text::Align::Right);
    Button* quit = MakeButton(ui, "QuitButton", TopRight, {-24, -24}, {124, 124}, Palette::Berry, {}, 44,
                              Palette::Ink, QuitIcon);
    quit->onClick.Bind("Menu.Quit", menu, [](Menu& m) { m.Quit(); });
}

void BuildMenuPanel(SceneObject* ui, Gameplay* gameplay) {
    SceneObject* panel = Panel(ui, "MenuBackground", Bottom, {0, 90}, {640, 300}, PanelWood, 40.0f);
    Label(panel, "RoundText", "Round 1", 72, Palette::Cream, Top, {0, -22}, {600, 96});
    Button* start = MakeButton(panel, "StartButton", Bottom, {0, 30}, {460, 140}, Palette::Leaf, "Play", 64,
                               Palette::Ink);
    Icon(start->Object(), "PlayIcon", PlayIcon, Left, {22, 0}, {96, 96}, Palette::Ink);
    start->onClick.Bind("Gameplay.StartRound", gameplay, [](Gameplay& g) { g.StartRound(); });
    start->isDefault = true;
}

void BuildResultScreen(SceneObject* ui, Gameplay* gameplay) {
    // Below the title, which stays on show above it.
    SceneObject* result = Panel(ui, "ResultBackground", Centre, {0, -170}, {1000, 560}, PanelWood, 48.0f);
    Label(result, "Text", "VICTORY", 110, Palette::Sun, Top, {0, -16}, {960, 130});

    SceneObject* reward = Panel(result, "RewardBackground", Top, {0, -150}, {760, 160}, CounterFace, 36.0f);
    Icon(reward, "RewardIcon", GoldCoin, Left, {24, 0}, {104, 104});
    Label(reward, "RewardText", "", 52, Palette::Cream, Right, {-24, 0}, {590, 150});

    // The video offer: a second reward for watching a video, with the label that reports it.
    SceneObject* ads = Element(result, "AdsBackground", BottomLeft, {36, 30}, {560, 190});
    Button* video = MakeButton(ads, "AdsButton", Centre, {0, 0}, {560, 190}, Color{1.0f, 1.0f, 1.0f, 0.14f});
    video->onClick.Bind("Gameplay.AdsButton", gameplay, [](Gameplay& g) { g.AdsButton(); });
    Text* adsText = Label(ads, "AdsText", "Get 100%\nMore Gold", 48, Color{1.0f, 0.5f, 0.0f, 1.0f}, Right,
                          {-24, 0}, {390, 170});
    // The image under the offer's text blinks with it.
    Icon(adsText->Object(), "AdsImage", VideoIcon, Left, {-120, 0}, {104, 104}, adsText->color);
    Label(ads, "AdsRewardText", "", 46, Palette::Cream, Centre, {0, 0}, {540, 180});

    Button* menu = MakeButton(result, "MenuButton", BottomRight, {-36, 40}, {320, 150}, Palette::Leaf, "OK",
                              64, Palette::Ink);
    menu->onClick.Bind("Gameplay.ShowMenu", gameplay, [](Gameplay& g) { g.ShowMenu(); });
    menu->isDefault = true;
    // Hidden from the first frame: the round controller shows it only at the end of a round.
    result->SetActive(false);
}

void BuildLoadingImages(SceneObject* ui) {
    for (int side = 0; side < 2; ++side) {
        const bool left = side == 0;
        SceneObject* door = SceneObject::Create(left ? "LoadingImageLeft" : "LoadingImageRight", ui);
        const float inside = CurtainStartX / CurtainSize.x; // the pivot's distance from the inner edge
        const Vec2 pivot = left ? Vec2(1.0f - inside, 0.0f) : Vec2(inside, 1.0f);
        const Vec2 position =
            left ? Vec2(-CurtainStartX, -CurtainSize.y * 0.5f) : Vec2(CurtainStartX, CurtainSize.y * 0.5f);
        door->AddComponent<RectTransform>()->Place(Centre, Centre, pivot, position, CurtainSize);
        AddImage(door, CurtainWood, -1, 24.0f)->raycastTarget = false;
        for (int plank = 1; plank < 6; ++plank) {
            SceneObject* seam =
                Element(door, "Plank" + std::to_string(plank), Left,
                        {static_cast<float>(plank) * CurtainSize.x / 6.0f - 4.0f, 0}, {8, CurtainSize.y});
            AddImage(seam, Color::FromHex(0x5A3518))->raycastTarget = false;
        }
        Icon(door, "Emblem", left ? BarnIcon : WildPaw, left ? Right : Left, {left ? -140.0f : 140.0f, 0},
             {260, 260}, Palette::Cream);
    }
}

void BuildInterface(Gameplay* gameplay, Menu* menu) {
    SceneObject* ui = SceneObject::Create("UserInterface");
    ScreenCanvas(ui, 0);
    BuildCounters(ui, menu);
    BuildMenuPanel(ui, gameplay);
    BuildResultScreen(ui, gameplay);
    BuildLoadingImages(ui);
    // The title lies above the doors, so it greets the player while they open.
    Text* title =
        Label(ui, "GameText", "Wildacre", TitleStartSize, Palette::Sun, Top, {0, -180}, {1300, 290});
    title->color = Color::FromHex(0xFFE08A);
}

void BuildSun() {
    SceneObject* sun = SceneObject::Create("Sun");
    // The sun turns about its own x axis, 2.5 degrees a second. At the day clock's start (54 s)
    // it stands 45 degrees above the horizon, rising at 36 s (the morning sound) and setting at
    // 108 s, shortly before the night sound at 126 s.
    sun->SetLocalEulerAngles(Vec3(45.0f, -35.0f, 0.0f));
    Light* light = sun->AddComponent<Light>();
    light->color = Color::FromHex(0xFFE7C2);
    light->intensity = 1.0f;
    light->shadows = true;
    sun->AddComponent<Daylight>();
    AudioSource* ambience = sun->AddComponent<AudioSource>();
    ambience->playOnCreate = false;
    ambience->loop = false;
    ambience->volume = 0.8f;
    ambience->spatialBlend = 0.0f;
}

void BuildGameScene(Scene& /*scene*/) {
    SceneObject* gameplayObject = SceneObject::Create("Gameplay");
    Gameplay* gameplay = gameplayObject->AddComponent<Gameplay>();
    AddMusic(gameplayObject, "Material/GameMusic", false);

    SceneObject* menuObject = SceneObject::Create("Menu");
    Menu* menu = menuObject->AddComponent<Menu>();
    AddMusic(menuObject, "Material/MenuMusic", true);

    BuildInterface(gameplay, menu);
    BuildSun();

    SceneObject* navigation = SceneObject::Create("NavMesh");
    navigation->AddComponent<NavMeshBuilder>();

    // The rewarded-video controller outlives the scene: when the scene loads again, this new one
    // finds the first and removes itself.
    SceneObject* ads = SceneObject::Create("AdsManager");
    ads->tag = std::string(AdsManager::Tag);
    ads->AddComponent<AdsManager>();
}

} // namespace

void RegisterScenes() {
    SceneManager::Register("Game", BuildGameScene);
}

} // namespace content
