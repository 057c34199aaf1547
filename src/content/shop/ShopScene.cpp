// The scene "Shop": the shop controller, the camera rig that follows the farmer preview, a small
// meadow the previews walk on (with its navigation mesh), the sun, and the interface:
//
//   Interface
//   ├─ GoldBackground/Text, DiamondBackground/Text, HomeButton       top left
//   ├─ SkinBackground/Skin0..Skin8, PoseBackground/<pose>Button       beside the preview
//   ├─ EquipmentBackground/HeadSlot, TorsoSlot, RightHandSlot          bottom left: what is worn
//   ├─ TameBackground/TameSlot, LeftArrow, RightArrow
//   ├─ PetBackground/PetSlot
//   ├─ ShopBackground/Tabs/<tab>, ShopBackground/ShopWindow/ItemSlots  the card list, on the right,
//   │  ShopBackground/ScrollButtons/TopButton, UpButton, DownButton, BottomButton
//   ├─ SortBackground                                                  the sort choice
//   └─ PauseBackground/BuyBackground, BuyGoldBackground, BBOfBuyGoldBackground    the dialogs:
//        each with Text, CloseButton and (BuyGoldBackground: Offer0..2/BuyGoldButton) BuyButton
#include "content/shop/ShopContent.h"
#include "content/ui/UiKit.h"
#include "content/ui/UiSource.h"
#include "core/AnimationFlags.h"
#include "platform/animation/Animator.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/navigation/PathAgent.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/MeshKit.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "shop/Item.h"
#include "shop/ItemListSwipe.h"
#include "shop/ShopManager.h"

#include <cmath>
#include <memory>
#include <string>

namespace content::shop {

namespace {

using namespace content::ui;

// Builds the shop scene in code: manager, meadow, camera, sun and interface. BuildShopScene
// creates the ShopManager first, because the interface builders take its pointer and bind their
// buttons to it; control then runs from a press through a bound handler into a ShopManager method.
// Panels are laid out by fixed offsets, so neighbouring sizes and positions depend on one another.
// Dialogs open and close through toggling methods, which is why some handlers test what is showing
// first. RegisterShopScene hands over the builders, and has to run before the scene or its meadow
// mesh is asked for.
const Color PanelWood = Color{0.36f, 0.23f, 0.12f, 0.88f};
const Color DialogWood = Color{0.36f, 0.23f, 0.12f, 1.0f}; // dialogs hide what is behind them
const Color CounterFace = Color{0.0f, 0.0f, 0.0f, 0.32f};
constexpr Vec2 SlotSize{150.0f, 150.0f}; // the card's outline fits a slot exactly
constexpr float ListWidth = 830.0f;      // the card list's panel, on the right
// Shared by the ground's collider, the meadow mesh and the scatter of flowers, so that what is
// seen and what is walked on change together.
constexpr float StageSide = 24.0f;       // the meadow the previews wander on, in world units

// The camera looks at the farmer from in front of him (he stands turned 135 degrees), a little
// from above, aimed to his right so that he stands left of the screen's middle, clear of the list.
constexpr float CameraDistance = 5.0f;
constexpr float CameraPitchDegrees = 16.0f;
constexpr float CameraAimRight = 0.5f;
constexpr float CameraAimHeight = 0.6f;

// The button comes back unbound, and the caller attaches the handler. Without text no label is
// made, which suits the arrows, whose slice is the whole face.
Button* ShopButton(SceneObject* parent, const std::string& name, Vec2 anchor, Vec2 offset, Vec2 size,
                   int slice, const std::string& text = {}, int fontSize = 36) {
    SceneObject* element = Element(parent, name, anchor, offset, size);
    Image* image = element->AddComponent<Image>();
    image->sprite = Image::FromSheet(ButtonSheetPath, slice);
    Button* button = element->AddComponent<Button>();
    button->targetGraphic = image;
    if (!text.empty()) {
        Label(element, "Text", text, fontSize, Palette::Ink, Centre, {0, 4}, size);
    }
    return button;
}

SceneObject* Slot(SceneObject* panel, const std::string& name, Vec2 anchor, Vec2 offset) {
    // Slots turn about their centres, where the worn card's outline is put.
    SceneObject* slot = SceneObject::Create(name, panel);
    // Callers give the offset as if the slot hung by its anchor, and this converts it for a centre
    // pivot. With Left as (0, 0.5), an offset of 10 becomes 10 + 0.5 * 150 = 85, which leaves the
    // slot's left edge at 10. For Centre the correction is zero.
    slot->AddComponent<RectTransform>()->Place(anchor, anchor, Centre,
                                               offset + (Vec2(0.5f) - anchor) * SlotSize, SlotSize);
    Image* frame = slot->AddComponent<Image>();
    frame->sprite = Image::FromSheet(ButtonSheetPath, SlotFrame);
    frame->raycastTarget = false;
    return slot;
}

// The row runs from the left: gold spans x 24 to 314, diamonds 330 to 580 and the home button 598
// to 710. Widening one means moving those after it.
void BuildCounters(SceneObject* ui, ShopManager* shop) {
    SceneObject* gold = Panel(ui, "GoldBackground", TopLeft, {24, -24}, {290, 104}, PanelWood, 36.0f);
    Icon(gold, "GoldIcon", GoldCoin, Left, {12, 0}, {80, 80});
    Label(gold, "Text", "0", 46, Palette::Cream, Right, {-18, 0}, {180, 80}, Text::Align::Right);
    SceneObject* diamond = Panel(ui, "DiamondBackground", TopLeft, {330, -24}, {250, 104}, PanelWood, 36.0f);
    Icon(diamond, "DiamondIcon", Diamond, Left, {12, 0}, {80, 80});
    Label(diamond, "Text", "0", 46, Palette::Cream, Right, {-18, 0}, {140, 80}, Text::Align::Right);
    Button* home = MakeButton(ui, "HomeButton", TopLeft, {598, -24}, {112, 104}, Palette::Sun, {}, 44,
                              Palette::Ink, HomeIcon);
    home->onClick.Bind("ShopManager.HomeButton", shop, [](ShopManager& s) { s.HomeButton(); });
}

// The farmer's nine skin tones, as the bodies "Player/Farmers/Farmer0" to "Farmer8" wear them.
const Color SkinTones[ShopManager::SkinVariants] = {
    Color::FromHex(0xFFE0C4), Color::FromHex(0xF6CFA8), Color::FromHex(0xEDBB8E),
    Color::FromHex(0xDFA576), Color::FromHex(0xC98B5A), Color::FromHex(0xAD7146),
    Color::FromHex(0x8D5734), Color::FromHex(0x6B4026), Color::FromHex(0x4E2E1B),
};

void BuildPreviewButtons(SceneObject* ui, ShopManager* shop) {
    // Skin tones in a 3 x 3 grid on the left.
    SceneObject* skins = Panel(ui, "SkinBackground", TopLeft, {24, -150}, {340, 340}, PanelWood, 36.0f);
    for (int id = 0; id < ShopManager::SkinVariants; ++id) {
        // Buttons of 96 on a pitch of 104 leave gaps of 8. Id 5 is column 2, row 1, so it lands at
        // (228, -124).
        const Vec2 at{20.0f + static_cast<float>(id % 3) * 104.0f,
                      -20.0f - static_cast<float>(id / 3) * 104.0f};
        Button* skin = MakeButton(skins, "Skin" + std::to_string(id), TopLeft, at, {96, 96}, SkinTones[id]);
        // Half the button's 96 makes it a circle. This relies on MakeButton having put an Image on
        // the button's own object.
        skin->Object()->GetComponent<Image>()->cornerRadius = 48.0f;
        // The id is captured by value, because the handler runs long after the loop variable is
        // gone.
        skin->onClick.Bind("ShopManager.SkinColorButton", shop,
                           [id](ShopManager& s) { s.SkinColorButton(id); });
    }
    // Poses in a column beside them.
    struct Pose {
        const char* name;
        const char* label;
        std::string_view flag;
    };
    // Stand is the one row that passes an empty flag; the others name a flag from AnimationFlags.
    const Pose poses[] = {{"StandButton", "Stand", ""},
                          {"WalkButton", "Walk", AnimationFlags::IsWalking},
                          {"RunButton", "Run", AnimationFlags::IsRunning},
                          {"CheerButton", "Cheer", AnimationFlags::IsWinning},
                          {"DieButton", "Die", AnimationFlags::IsDying}};
    // The height fits five rows: the last button starts at 16 + 4 * 112 = 464 and ends at 564,
    // leaving 16 below. A sixth pose needs 112 more.
    SceneObject* panel = Panel(ui, "PoseBackground", TopLeft, {380, -150}, {200, 580}, PanelWood, 36.0f);
    int row = 0;
    for (const Pose& pose : poses) {
        // The handler carries its own string, so it depends neither on the local table nor on what
        // the view points at.
        const std::string flag(pose.flag);
        Button* button = ShopButton(panel, pose.name, Top, {0, -16.0f - static_cast<float>(row++) * 112.0f},
                                    {168, 100}, TabFace, pose.label, 36);
        button->onClick.Bind("ShopManager.AnimationButton", shop,
                             [flag](ShopManager& s) { s.AnimationButton(flag); });
    }
}

void BuildSlotPanels(SceneObject* ui, ShopManager* shop) {
    // Three slots of 150 with four gaps of 10 make a width of 490. The panel ends at x 514, the
    // tame panel spans 526 to 876 and the pet panel starts at 888, so the three stand 12 apart.
    SceneObject* equipment =
        Panel(ui, "EquipmentBackground", BottomLeft, {24, 24}, {3 * 150 + 4 * 10, 170}, PanelWood, 32.0f);
    Slot(equipment, "HeadSlot", Left, {10, 0});
    Slot(equipment, "TorsoSlot", Left, {170, 0});
    Slot(equipment, "RightHandSlot", Left, {330, 0});

    SceneObject* tame = Panel(ui, "TameBackground", BottomLeft, {526, 24}, {350, 170}, PanelWood, 32.0f);
    // The slot takes the middle 100 to 250 of the panel's 350. The arrows take 2 to 98 and 252 to
    // 348, so there are only 2 units to spare on either side of the slot.
    Slot(tame, "TameSlot", Centre, {0, 0});
    Button* left = ShopButton(tame, "LeftArrow", Left, {2, 0}, {96, 96}, ArrowLeft);
    // Both arrows share one method and differ in the sign of the step: -1 for left, 1 for right.
    left->onClick.Bind("ShopManager.RollButtonOfTameBackground", shop,
                       [](ShopManager& s) { s.RollButtonOfTameBackground(-1); });
    Button* right = ShopButton(tame, "RightArrow", Right, {-2, 0}, {96, 96}, ArrowRight);
    right->onClick.Bind("ShopManager.RollButtonOfTameBackground", shop,
                        [](ShopManager& s) { s.RollButtonOfTameBackground(1); });

    SceneObject* pet = Panel(ui, "PetBackground", BottomLeft, {888, 24}, {170, 170}, PanelWood, 32.0f);
    Slot(pet, "PetSlot", Centre, {0, 0});
}

void BuildList(SceneObject* ui, ShopManager* shop) {
    SceneObject* list =
        Panel(ui, "ShopBackground", TopRight, {-24, -24}, {ListWidth, 1032}, PanelWood, 40.0f);

    struct Tab {
        const char* name;
        const char* label;
        const char* filter;
    };
    // The label is what the player reads, and the filter is what ChooseItemType receives; the two
    // differ, as with "Hats" and "Head". The first tab passes an empty filter.
    const Tab tabs[] = {{"AllTab", "All", ""},
                        {"HatsTab", "Hats", "Head"},
                        {"ShirtsTab", "Shirts", "Torso"},
                        {"HammersTab", "Hammers", "RightHand"},
                        {"BreedsTab", "Breeds", "Tame"},
                        {"PetsTab", "Pets", "Pet"}};
    // Six tabs on a pitch of 132 end at 5 * 132 + 126 = 786, inside the row's 798. A seventh would
    // not fit without narrower tabs.
    SceneObject* tabRow = Element(list, "Tabs", Top, {0, -16}, {ListWidth - 32, 92});
    int column = 0;
    for (const Tab& tab : tabs) {
        // Copied into a string that the handler owns, since the table of tabs is local to this
        // function.
        const std::string filter = tab.filter;
        Button* button = ShopButton(tabRow, tab.name, Left, {static_cast<float>(column++) * 132.0f, 0},
                                    {126, 92}, TabFace, tab.label, 24);
        button->onClick.Bind("ShopManager.ChooseItemType", shop,
                             [filter](ShopManager& s) { s.ChooseItemType(filter); });
    }
    Label(list, "SortCaption", "Sort by", 34, Palette::Cream, TopLeft, {24, -124}, {170, 80},
          Text::Align::Left);

    // Four cards show at a time: the window is four card spacings tall, centred on the list below
    // the tabs and the sort choice.
    const float windowHeight = ShopManager::CardSpacing * ShopManager::VisibleCards;
    // Centred on its own middle: the card container's positions count from there.
    const Vec2 windowSize{664.0f, windowHeight};
    // The position is the wanted left and top edges, 24 and -220, plus half the size, because the
    // pivot is the centre. The window spans x 24 to 688 and the scroll column 718 to 814 of the
    // panel's 830.
    SceneObject* window = SceneObject::Create("ShopWindow", list);
    window->AddComponent<RectTransform>()->Place(
        TopLeft, TopLeft, Centre, {24.0f + windowSize.x * 0.5f, -220.0f - windowSize.y * 0.5f}, windowSize);
    Image* glass = window->AddComponent<Image>();
    glass->sprite = Image::FromSheet(ButtonSheetPath, WindowFace);
    window->AddComponent<RectMask>();
    // The swipe component gets the same manager as the buttons, so dragging and pressing act on
    // one list.
    window->AddComponent<ItemListSwipe>()->shopManager = shop;
    // The container has no size of its own and serves as an origin: it sits ListTop away from the
    // window's centre, and cards placed in it are measured from there.
    SceneObject* slots = SceneObject::Create("ItemSlots", window);
    slots->AddComponent<RectTransform>()->Place(Centre, Centre, Centre, {0.0f, ShopManager::ListTop},
                                                {0.0f, 0.0f});

    // Same top offset and height as the window, so the buttons line up with the cards. The upper
    // pair and the lower pair each take 350 units from their end, so the column has to be at least
    // 700 tall for them not to overlap.
    SceneObject* scroll = Element(list, "ScrollButtons", TopRight, {-16, -220}, {96, windowHeight});
    Button* top = MakeButton(scroll, "TopButton", Top, {0, 0}, {96, 110}, Palette::Sun, "Top", 28);
    // True goes to the top of the list; the bottom button passes false for the end.
    top->onClick.Bind("ShopManager.FastRollButton", shop, [](ShopManager& s) { s.FastRollButton(true); });
    Button* up =
        MakeButton(scroll, "UpButton", Top, {0, -150}, {96, 200}, Palette::Cream, "\xE2\x96\xB2", 48);
    // One press moves by one card spacing, negative for up. Using the constant that also sets the
    // window's height keeps a step equal to a whole card.
    up->onClick.Bind("ShopManager.RollButton", shop,
                     [](ShopManager& s) { s.RollButton(-ShopManager::CardSpacing); });
    Button* down =
        MakeButton(scroll, "DownButton", Bottom, {0, 150}, {96, 200}, Palette::Cream, "\xE2\x96\xBC", 48);
    down->onClick.Bind("ShopManager.RollButton", shop,
                       [](ShopManager& s) { s.RollButton(ShopManager::CardSpacing); });
    Button* bottom = MakeButton(scroll, "BottomButton", Bottom, {0, 0}, {96, 110}, Palette::Sun, "End", 28);
    bottom->onClick.Bind("ShopManager.FastRollButton", shop, [](ShopManager& s) { s.FastRollButton(false); });
}

void BuildSort(SceneObject* ui, ShopManager* shop) {
    // The right offset adds up what lies to its right: the list panel's margin of 24, the scroll
    // column's inset of 16 and width of 96, and a gap of 24, making 160. The drop of 148 is the
    // panel's 24 plus the caption's 124, which puts the choice level with "Sort by". It hangs from
    // the interface and not from the list, so moving the list panel means changing these numbers
    // too.
    SceneObject* sort = Element(ui, "SortBackground", TopRight, {-24 - 16 - 96 - 24, -148}, {430, 84});
    Image* face = sort->AddComponent<Image>();
    face->sprite = Image::FromSheet(ButtonSheetPath, DropdownFace);
    Dropdown* dropdown = sort->AddComponent<Dropdown>();
    dropdown->options = {"EQUIPPED", "HIGH TO LOW", "LOW TO HIGH", "DIAMOND", "GOLD"};
    dropdown->itemFontSize = 34;
    dropdown->itemHeight = 80.0f;
    dropdown->cornerRadius = 16.0f;
    dropdown->listColor = Palette::Cream;
    dropdown->itemTextColor = Palette::Ink;
    dropdown->selectedItemColor = Color::FromHex(0xFBE3A0);
    // The caption starts with the text of the first option, so the two have to be changed
    // together.
    Text* caption =
        Label(sort, "Label", "EQUIPPED", 34, Palette::Ink, Left, {34, 0}, {330, 76}, Text::Align::Left);
    dropdown->captionText = caption;
    // The handler drops the chosen index, as SortOption takes no argument.
    dropdown->onValueChanged.Bind("ShopManager.SortOption", shop,
                                  [](ShopManager& s, int) { s.SortOption(); });
}

// The three dialogs on the overlay, each with its question, a close button at its top right and a
// confirm button; a confirm closes its dialog through the same toggle as the close button. The
// short-of-gold dialog offers three exchanges of diamonds for gold.
void BuildDialogs(SceneObject* ui, ShopManager* shop) {
    // The three dialogs are children of this overlay, not of the interface directly, so they share
    // its shade.
    SceneObject* pause = Filler(ui, "PauseBackground");
    AddImage(pause, Palette::Shade);

    // Dialogs are all centred on the same spot, so one has to go down before another comes up. The
    // question starts 122 below the top because the close button occupies 22 to 122. It is left
    // empty here.
    const auto dialog = [pause](const char* name, Vec2 size) {
        SceneObject* panel = Panel(pause, name, Centre, {0, 0}, size, DialogWood, 44.0f);
        // Below the close button, wide enough for the longest name the shop sells.
        Label(panel, "Text", "", 44, Palette::Cream, Top, {0, -122}, {size.x - 60.0f, 120});
        return panel;
    };
    // The toggle argument is called at once, during the build, and only binds the new button. It
    // is a parameter because the dialogs close through different ShopManager methods.
    const auto close = [](SceneObject* panel, auto toggle) {
        Button* button = MakeButton(panel, "CloseButton", TopRight, {-22, -22}, {100, 100}, Palette::Cream);
        Icon(button->Object(), "Icon", CloseIcon, Centre, {0, 0}, {64, 64});
        toggle(button);
    };

    SceneObject* buy = dialog("BuyBackground", {1100, 460});
    close(buy, [shop](Button* b) {
        b->onClick.Bind("ShopManager.ShowBuyBackground", shop, [](ShopManager& s) { s.ShowBuyBackground(); });
    });
    Button* confirm = MakeButton(buy, "BuyButton", Bottom, {0, 40}, {320, 110}, Palette::Leaf, "Buy", 48);
    confirm->isDefault = true;
    // The purchase runs first, while the question is still open, and the closing comes after. The
    // pointer is tested before use, so a manager with no dialog assigned skips the closing.
    confirm->onClick.Bind("ShopManager.BuyButton", shop, [](ShopManager& s) {
        s.BuyButton();
        if (s.buyBackground && s.buyBackground->ActiveSelf()) { // a repeat must not open it again
            s.ShowBuyBackground();
        }
    });

    // The name ends in an underscore because short is a C++ keyword.
    SceneObject* short_ = dialog("BuyGoldBackground", {1240, 640});
    close(short_, [shop](Button* b) {
        // Closing passes an empty message; the offers are reopened further down with ShortOfGold
        // instead.
        b->onClick.Bind("ShopManager.ShowBuyGoldBackground", shop,
                        [](ShopManager& s) { s.ShowBuyGoldBackground(""); });
    });
    int column = 0;
    for (const char* offer : ShopManager::GoldOffers) {
        const std::string text = offer;
        // An offer reads name-gold-diamonds, split at the first and the last hyphen.
        // "Purse-1000-10" would give "Purse", then 4 characters from position 6, "1000", then
        // "10". Both hyphens have to be there, and the name may not contain one.
        const std::string name = text.substr(0, text.find('-'));
        const std::string gold = text.substr(name.size() + 1, text.rfind('-') - name.size() - 1);
        const std::string diamonds = text.substr(text.rfind('-') + 1);
        // Cards 360 wide stand 390 apart, centred at -390, 0 and 390. Three of them span 1140 of
        // the dialog's 1240, so the layout holds for three offers and no more.
        SceneObject* card =
            Panel(short_, "Offer" + std::to_string(column), Bottom,
                  {-390.0f + static_cast<float>(column) * 390.0f, 36}, {360, 330}, Palette::Cream, 28.0f);
        Label(card, "Name", name, 38, Palette::Ink, Top, {0, -16}, {340, 60});
        Icon(card, "GoldIcon", GoldCoin, Top, {-110, -92}, {72, 72});
        Label(card, "Gold", ShopManager::StringToPriceText(gold), 46, Palette::Ink, Top, {40, -96}, {220, 64},
              Text::Align::Left);
        Button* offerButton = MakeButton(card, "BuyGoldButton", Bottom, {0, 24}, {300, 110}, Palette::Sky, {},
                                         44, Palette::Cream);
        Icon(offerButton->Object(), "DiamondIcon", Diamond, Left, {24, 0}, {64, 64});
        Label(offerButton->Object(), "Text", ShopManager::StringToPriceText(diamonds), 46, Palette::Cream,
              Right, {-24, 0}, {180, 80}, Text::Align::Right);
        // The exchange question takes the short-of-gold dialog's place on the overlay; short of
        // diamonds, the offers stay.
        offerButton->onClick.Bind("ShopManager.BuyGoldButton", shop, [text](ShopManager& s) {
            // A toggle: the offers are showing when this button can be pressed, so the call takes
            // them down and frees the spot for the exchange question.
            s.ShowBuyGoldBackground("");
            s.BuyGoldButton(text);
            // No question showing after BuyGoldButton means that the exchange was not offered, so
            // a second toggle brings the offers back. Without the test both dialogs would stand on
            // the overlay together.
            if (!s.bBOfBuyGoldBackground || !s.bBOfBuyGoldBackground->ActiveSelf()) {
                s.ShowBuyGoldBackground(ShopManager::ShortOfGold);
            }
        });
        // The column gives both the card's object name, "Offer0" onwards, and its place in the
        // row.
        ++column;
    }

    SceneObject* exchange = dialog("BBOfBuyGoldBackground", {1100, 460});
    close(exchange, [shop](Button* b) {
        b->onClick.Bind("ShopManager.ShowBBOfBuyGoldBackground", shop,
                        [](ShopManager& s) { s.ShowBBOfBuyGoldBackground(""); });
    });
    Button* exchangeConfirm =
        MakeButton(exchange, "BuyButton", Bottom, {0, 40}, {320, 110}, Palette::Leaf, "Buy", 48);
    exchangeConfirm->isDefault = true;
    // The method BBOfBuyGoldBackground and the member bBOfBuyGoldBackground differ only in the
    // case of the first letter: the first carries out the confirmation, the second is the dialog
    // tested for closing.
    exchangeConfirm->onClick.Bind("ShopManager.BBOfBuyGoldBackground", shop, [](ShopManager& s) {
        s.BBOfBuyGoldBackground();
        // As in the buy dialog, the closing call is a toggle, so it is made only while the dialog
        // is up; otherwise it would open it again.
        if (s.bBOfBuyGoldBackground && s.bBOfBuyGoldBackground->ActiveSelf()) {
            s.ShowBBOfBuyGoldBackground("");
        }
    });
}

void BuildStage() {
    // A meadow of grass with tufts and flowers.
    SceneObject* stage = SceneObject::Create("Stage");
    // The box is 1 high and centred on its object, so half a unit down puts the walking surface at
    // y = 0, the height the camera's aim is measured from.
    stage->SetLocalPosition(Vec3(0.0f, -0.5f, 0.0f));
    BoxCollider* ground = stage->AddComponent<BoxCollider>();
    ground->SetSize(Vec3(StageSide, 1.0f, StageSide));
    MeshRenderer* renderer = stage->AddComponent<MeshRenderer>();
    // The path has to match the one RegisterShopScene registers, and the mesh has the collider's
    // dimensions.
    renderer->mesh = Resources::Load<Mesh>("Material/Meshes/ShopMeadow");
    renderer->materials = {Resources::Load<Material>("Material/Material")};

    SceneObject* navigation = SceneObject::Create("NavMesh");
    NavMeshBuilder* builder = navigation->AddComponent<NavMeshBuilder>();
    builder->detectGridRotation = false;
}

void BuildCamera() {
    SceneObject* rig = SceneObject::Create("CameraMovement");
    SceneObject* cameraObject = SceneObject::Create("Camera", rig);
    const float yaw = ShopManager::PreviewTurnDegrees;
    // The horizontal direction from the farmer to the camera. At a turn of 135 degrees it is about
    // (0.71, 0, -0.71).
    const Vec3 front{std::sin(yaw * Maths::Deg2Rad), 0.0f, std::cos(yaw * Maths::Deg2Rad)};
    const float pitch = CameraPitchDegrees * Maths::Deg2Rad;
    // The distance is split by the pitch: 5 * cos 16 is about 4.81 along the ground and 5 * sin 16
    // about 1.38 up. With the aim height of 0.6 the eye stands about 1.98 high.
    const Vec3 eye = front * (std::cos(pitch) * CameraDistance) +
                     Vec3(0.0f, CameraAimHeight + std::sin(pitch) * CameraDistance, 0.0f);
    // Right of the view, looking back at the farmer: +x when looking along +z.
    const Vec3 look = -front;
    // A quarter turn of the look direction about the vertical. For the look (-0.71, 0, 0.71) it
    // gives (0.71, 0, 0.71).
    const Vec3 right{look.z, 0.0f, -look.x};
    // The position comes before LookAt, because the direction to the target depends on where the
    // camera stands.
    cameraObject->SetLocalPosition(eye);
    cameraObject->LookAt(Vec3(0.0f, CameraAimHeight, 0.0f) + right * CameraAimRight);
    Camera* camera = cameraObject->AddComponent<Camera>();
    camera->fieldOfView = 40.0f;
    camera->background = Color::FromHex(0x9ED3F2);

    SceneObject* sun = SceneObject::Create("Sun");
    sun->SetLocalEulerAngles(Vec3(50.0f, -35.0f, 0.0f));
    Light* light = sun->AddComponent<Light>();
    light->color = Color::FromHex(0xFFE7C2);
    light->shadows = true;
}

void BuildShopScene(Scene& /*scene*/) {
    // Created before the rest because the interface builders capture this pointer in their button
    // bindings.
    SceneObject* managerObject = SceneObject::Create("ShopManager");
    ShopManager* shop = managerObject->AddComponent<ShopManager>();
    BuildStage();
    BuildCamera();

    SceneObject* ui = SceneObject::Create("Interface");
    ScreenCanvas(ui, 0);
    BuildCounters(ui, shop);
    BuildPreviewButtons(ui, shop);
    BuildSlotPanels(ui, shop);
    BuildList(ui, shop);
    BuildSort(ui, shop);
    BuildDialogs(ui, shop);
}

Mesh BuildMeadow() {
    MeshBuilder meadow;
    // Centred on the origin, so the grass lies at y = 0.5 in the mesh and at 0 once BuildStage has
    // lowered it.
    meadow.Box({StageSide, 1.0f, StageSide}, Color::FromHex(0x6DBE45));
    for (int i = 0; i < 40; ++i) {
        // Flowers and tufts scattered by a fixed pattern, so the meadow looks the same every time.
        const float a = static_cast<float>(i) * 2.39996f;
        // The radius runs from 1.8, which keeps the middle clear for the farmer, to just under 1.8
        // + 10.08 = 11.88, inside the meadow's half side of 12. For i = 2 the fraction is 0.22 and
        // the radius about 4.02.
        const float r = 1.8f + std::fmod(static_cast<float>(i) * 0.61f, 1.0f) * (StageSide * 0.42f);
        const Vec3 at{std::cos(a) * r, 0.5f, std::sin(a) * r};
        // Every third item is a flower, 14 of the 40. Blooms alternate in colour by the parity of
        // i, which comes to 7 of either kind; for tufts the bloom colour is not used.
        const bool flower = i % 3 == 0;
        const Color tuft = Color::FromHex(0x4FA83D);
        const Color bloom = i % 2 == 0 ? Color::FromHex(0xFFF3A6) : Color::FromHex(0xF7A1C4);
        meadow.Sphere(flower ? 0.09f : 0.14f, flower ? bloom : tuft,
                      Place::At(at + Vec3(0, 0.05f, 0), {0, 0, 0}, {1.0f, 0.6f, 1.0f}), 0);
    }
    return meadow.Build("ShopMeadow");
}

} // namespace

void RegisterShopScene() {
    // What is registered is a function that makes the mesh, under the path that BuildStage loads.
    Resources::Register<Mesh>("Material/Meshes/ShopMeadow",
                              [] { return std::make_unique<Mesh>(BuildMeadow()); });
    SceneManager::Register("Shop", BuildShopScene);
}

// Has to run before the scene "Shop" is built, since the builders look up the button sheet and the
// meadow by path.
void RegisterShopContent() {
    RegisterShopSprites();
    RegisterCardTemplate();
    RegisterShopScene();
}

} // namespace content::shop
