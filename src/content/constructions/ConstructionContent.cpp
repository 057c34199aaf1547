#include "content/constructions/ConstructionContent.h"

#include "constructions/Barn.h"
#include "constructions/BarnMenu.h"
#include "constructions/DefenseZone.h"
#include "constructions/Gate.h"
#include "constructions/Missile.h"
#include "constructions/Tower.h"
#include "constructions/Wall.h"
#include "content/audio/Synth.h"
#include "content/constructions/ConstructionModels.h"
#include "content/ui/UiKit.h"
#include "content/ui/UiSource.h"
#include "core/Layers.h"
#include "core/PriceText.h"
#include "platform/animation/AnimationClip.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/animation/Skeletons.h"
#include "platform/navigation/NavMeshObstacle.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/MeshKit.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "player/Dust.h"
#include "player/Player.h"

#include <cmath>
#include <memory>
#include <string>
#include <type_traits>

namespace content {
namespace {

using namespace content::ui;

// What a round-1 farmer can afford: his start gold buys walls, a gate a little later.
constexpr int WallCost = 20;
constexpr float WallHealth = 100.0f;
constexpr int GateCost = 40;
constexpr float GateHealth = 100.0f;
// A tower's missiles deal a tenth of its full health: 120, then 480 and 1,920 after the upgrades, so
// one shot and a half fells a medium wild animal of the first day (100 health) and two one of the
// second. Four towers round the farm keep the doubled waves of rounds 16 to 20 off a farmer who
// builds barns 92 times in 100, against 85 at 800 health; at 200 the day-end waves of round 15 on
// overran them.
constexpr int TowerCost = 100;
constexpr float TowerHealth = 1200.0f;
constexpr float TowerLookRadius = 4.0f; // as far as it shoots
constexpr float MissileRadius = 0.15f;

// One barn per tame kind, cheapest first. A barn sells each grown animal for a tenth of its cost, so
// a barn pays for itself with its tenth animal; animals of a higher level stand up to stronger wild
// animals.
struct BarnItem {
    const char* kind;
    int cost;
    int level;
    float fullHealth;
};

constexpr BarnItem BarnItems[] = {
    {"Chicken", 50, 1, 100.0f},    {"Duck", 150, 1, 150.0f},       {"Turkey", 400, 2, 200.0f},
    {"Rabbit", 1000, 2, 300.0f},   {"Sheep", 2500, 3, 400.0f},     {"Pig", 6000, 3, 600.0f},
    {"Ostrich", 15000, 4, 800.0f}, {"Buffalo", 40000, 4, 1200.0f}, {"Cow", 100000, 5, 1600.0f},
    {"Bison", 250000, 5, 2400.0f},
};
constexpr float ItemRectWidth = 1.0f;      // world units
constexpr float ItemRectHeight = 2.0f;     // half of it is the placed construction's height
constexpr float PanelPitchDegrees = 55.0f; // panels face the farmer's camera

Color Hex(unsigned rgb) {
    return Color::FromHex(rgb);
}

void RegisterMesh(const std::string& path, Mesh (*make)(int), int level) {
    Resources::Register<Mesh>(path, [make, level] { return std::make_unique<Mesh>(make(level)); });
}

const Material* Painted() {
    return Resources::Load<Material>("Material/Material");
}

// --- wall models --------------------------------------------------------------------------------
// Each level has its own material so a player tells them apart at a glance: wood, stone, and dark
// stone with iron. A segment runs along local x from one tile edge to the other; a post is a pillar.

struct WallLook {
    unsigned body;
    unsigned trim;
    unsigned cap;
    float height;
};

constexpr WallLook WallLooks[] = {
    {0x9B6A3C, 0x6E4524, 0xB98A55, 0.8f},  // level 1: a wooden palisade
    {0x9A9A94, 0x6E6E68, 0xB5B5AE, 0.95f}, // level 2: stone
    {0x4E5058, 0x2F3036, 0xC9A227, 1.1f},  // level 3: dark stone, iron and gold caps
};

Mesh WallSegment(int level) {
    const WallLook& look = WallLooks[level - 1];
    MeshBuilder wall;
    if (level == 1) {
        // Stakes side by side, pointed at the top, held by two rails.
        for (int i = 0; i < 5; ++i) {
            const float x = -0.4f + 0.2f * static_cast<float>(i);
            wall.Cylinder(0.085f, look.height, Hex(look.body), Place::At({x, look.height * 0.5f, 0.0f}), 6);
            wall.Cone(0.085f, 0.14f, Hex(look.cap), Place::At({x, look.height + 0.07f, 0.0f}), 6);
        }
        wall.Box({1.0f, 0.08f, 0.06f}, Hex(look.trim), Place::At({0.0f, 0.25f, 0.1f}));
        wall.Box({1.0f, 0.08f, 0.06f}, Hex(look.trim), Place::At({0.0f, 0.6f, 0.1f}));
    } else {
        wall.Box({1.0f, look.height, 0.32f}, Hex(look.body), Place::At({0.0f, look.height * 0.5f, 0.0f}));
        // Courses of stone and a coping on top.
        wall.Box({1.0f, 0.05f, 0.34f}, Hex(look.trim), Place::At({0.0f, look.height * 0.35f, 0.0f}));
        wall.Box({1.0f, 0.05f, 0.34f}, Hex(look.trim), Place::At({0.0f, look.height * 0.7f, 0.0f}));
        wall.Box({1.0f, 0.07f, 0.38f}, Hex(look.cap), Place::At({0.0f, look.height + 0.035f, 0.0f}));
        if (level == 3) {
            // Battlements.
            for (int i = 0; i < 3; ++i) {
                const float x = -0.33f + 0.33f * static_cast<float>(i);
                wall.Box({0.18f, 0.16f, 0.36f}, Hex(look.body), Place::At({x, look.height + 0.15f, 0.0f}));
            }
        }
    }
    return wall.Build("Wall" + std::to_string(level));
}

Mesh WallPost(int level) {
    // A post stands alone, at a corner or at the end of a run: wider and taller than a segment, so a
    // player tells it from a straight wall, and wide enough that the segment beside it reaches it.
    const WallLook& look = WallLooks[level - 1];
    MeshBuilder post;
    const float height = look.height + 0.2f;
    if (level == 1) {
        // A bundle of four thick stakes, pointed like the palisade's, lashed together twice.
        for (const float x : {-0.14f, 0.14f}) {
            for (const float z : {-0.14f, 0.14f}) {
                const float tall = height - (x > 0.0f ? 0.06f : 0.0f) - (z > 0.0f ? 0.04f : 0.0f);
                post.Cylinder(0.14f, tall, Hex(look.body), Place::At({x, tall * 0.5f, z}), 7);
                post.Cone(0.14f, 0.24f, Hex(look.cap), Place::At({x, tall + 0.12f, z}), 7);
            }
        }
        post.Box({0.6f, 0.08f, 0.6f}, Hex(look.trim), Place::At({0.0f, 0.25f, 0.0f}));
        post.Box({0.6f, 0.08f, 0.6f}, Hex(look.trim), Place::At({0.0f, height * 0.72f, 0.0f}));
    } else {
        // A square pier with a coping, a course round its middle and, at level 3, a spire.
        post.Box({0.62f, height, 0.62f}, Hex(look.body), Place::At({0.0f, height * 0.5f, 0.0f}));
        post.Box({0.7f, 0.1f, 0.7f}, Hex(look.cap), Place::At({0.0f, height + 0.05f, 0.0f}));
        post.Box({0.66f, 0.06f, 0.66f}, Hex(look.trim), Place::At({0.0f, height * 0.5f, 0.0f}));
        if (level == 3) {
            post.Cone(0.26f, 0.36f, Hex(look.cap), Place::At({0.0f, height + 0.28f, 0.0f}), 4);
        }
    }
    return post.Build("BaseWall" + std::to_string(level));
}

std::unique_ptr<SceneObject> StaticModel(const std::string& name, const std::string& meshPath) {
    auto root = SceneObject::CreateDetached(name);
    auto* renderer = root->AddComponent<MeshRenderer>();
    renderer->mesh = Resources::Load<Mesh>(meshPath);
    renderer->materials = {Painted()};
    return root;
}

// --- gate models --------------------------------------------------------------------------------
// One skinned mesh per level holds the whole gate: the posts and lintel ride the still bone "Frame",
// the leaf hangs from the bone "Hinge" at the right-hand post and swings through the clips of the
// gate's controller. An upgrade swaps the whole mesh, so every level looks its own: a wooden gate,
// stone piers with an iron-banded leaf, dark piers with gold caps and an iron-clad leaf.

constexpr float HingeX = 0.45f;

Skeleton GateSkeleton() {
    Skeleton skeleton;
    skeleton.Add("Frame", "", Vec3(0.0f));
    skeleton.Add("Hinge", "Frame", Vec3(HingeX, 0.0f, 0.0f));
    return skeleton;
}

struct GateLook {
    unsigned post;
    unsigned lintel;
    unsigned plank;
    unsigned band;
    float postWidth;
};

constexpr GateLook GateLooks[] = {
    {0x6E4524, 0xB98A55, 0x9B6A3C, 0x6E4524, 0.14f}, // wood
    {0x9A9A94, 0xB5B5AE, 0x8A5A33, 0x5E5E64, 0.2f},  // stone piers, iron bands
    {0x4E5058, 0xC9A227, 0x3A3C44, 0xC9A227, 0.22f}, // dark piers, iron-clad leaf, gold
};

Mesh GateModel(int level) {
    const WallLook& wall = WallLooks[level - 1];
    const GateLook& look = GateLooks[level - 1];
    SkinnedModelBuilder gate(GateSkeleton());

    gate.On("Frame");
    const float height = wall.height + 0.25f;
    for (const float side : {-1.0f, 1.0f}) {
        // The posts stand just outside the leaf's reach.
        const float x = side * (HingeX - 0.02f + look.postWidth * 0.5f);
        gate.Box({look.postWidth, height, 0.3f}, Hex(look.post), Place::At({x, height * 0.5f, 0.0f}));
        if (level == 3) {
            gate.Cone(look.postWidth * 0.8f, 0.22f, Hex(look.lintel), Place::At({x, height + 0.23f, 0.0f}),
                      4);
        }
    }
    const float span = 2.0f * (HingeX - 0.02f + look.postWidth);
    gate.Box({span, 0.12f, 0.32f}, Hex(look.lintel), Place::At({0.0f, height + 0.06f, 0.0f}));
    if (level >= 2) {
        gate.Box({span, 0.05f, 0.34f}, Hex(wall.trim), Place::At({0.0f, height - 0.02f, 0.0f}));
    }

    gate.On("Hinge");
    // Planks from the hinge across to the far post, held by bands (and a brace from level 2 on).
    const float leafHeight = wall.height - 0.05f;
    const float reach = 2.0f * HingeX - 0.04f;
    for (int i = 0; i < 4; ++i) {
        const float x = -reach * (static_cast<float>(i) + 0.5f) / 4.0f;
        gate.Box({reach / 4.0f - 0.02f, leafHeight, 0.07f}, Hex(look.plank),
                 Place::At({x, leafHeight * 0.5f + 0.04f, 0.0f}));
    }
    gate.Box({reach, 0.07f, 0.09f}, Hex(look.band), Place::At({-reach * 0.5f, leafHeight * 0.25f, 0.0f}));
    gate.Box({reach, 0.07f, 0.09f}, Hex(look.band), Place::At({-reach * 0.5f, leafHeight * 0.8f, 0.0f}));
    if (level >= 2) {
        gate.Box({0.07f, leafHeight * 0.8f, 0.09f}, Hex(look.band),
                 Place::At({-reach * 0.5f, leafHeight * 0.52f, 0.0f}, {0.0f, 0.0f, 38.0f}));
    }
    if (level == 3) {
        // Studs along the bands.
        for (int i = 0; i < 4; ++i) {
            const float x = -reach * (static_cast<float>(i) + 0.5f) / 4.0f;
            for (const float y : {0.25f, 0.8f}) {
                gate.Box({0.05f, 0.05f, 0.11f}, Hex(0xE8D08A), Place::At({x, leafHeight * y, 0.0f}));
            }
        }
    }
    return gate.Build("Gate" + std::to_string(level));
}

std::unique_ptr<SceneObject> GateStructure(int level) {
    auto root = MakeSkinnedModel(
        "Gate" + std::to_string(level), GateSkeleton(),
        Resources::Load<Mesh>("Construction/Defense/Gate/Meshes/Gate" + std::to_string(level)), {Painted()},
        "Gate");
    root->AddComponent<Animator>();
    return root;
}

std::unique_ptr<AnimatorController> GateController() {
    constexpr float OpenSeconds = 1.0f / 3.0f;
    auto forward =
        ClipBuilder("OpenForward").Rotate("Hinge", {{0.0f, {0, 0, 0}}, {OpenSeconds, {0, -90, 0}}}).Share();
    auto backward =
        ClipBuilder("OpenBackward").Rotate("Hinge", {{0.0f, {0, 0, 0}}, {OpenSeconds, {0, 90, 0}}}).Share();
    auto closed = ClipBuilder("Closed").Rotate("Hinge", {{0.0f, {0, 0, 0}}}).Share();
    auto controller = std::make_unique<AnimatorController>("GateAnimation");
    controller->Idle(closed)
        .Flag("IsForwardOpening", forward)
        .Flag("IsBackwardOpening", backward)
        .CrossFade(0.1f);
    return controller;
}

std::unique_ptr<SceneObject> GateObstacle() {
    // The leaf's footprint: while it rests at the centre it closes the gap between the posts.
    auto leaf = SceneObject::CreateDetached("GateObstacle");
    auto* obstacle = leaf->AddComponent<NavMeshObstacle>();
    obstacle->size = Vec3(1.0f, 1.0f, 0.1f);
    obstacle->center = Vec3(0.0f, 0.5f, 0.0f);
    return leaf;
}

// --- placed constructions -----------------------------------------------------------------------

// A world canvas in five-hundredths of a world unit, turned to face the farmer's camera from a
// construction that stands turned 45 degrees with the map. The farmer centres it (height + 0.5) / 2
// above its node. A row of 250 units is about 100 pixels of a 1080-pixel screen, a size a finger
// hits.
constexpr float PanelScale = 0.002f;

Canvas* PanelCanvas(SceneObject* object) {
    object->SetLocalEulerAngles(Vec3(PanelPitchDegrees, -45.0f, 0.0f));
    object->SetLocalScale(Vec3(PanelScale));
    auto* canvas = object->AddComponent<Canvas>();
    canvas->renderMode = Canvas::RenderMode::WorldSpace;
    canvas->SetRectSize(Vec2(1000.0f, 1500.0f));
    return canvas;
}

// How far the selection panel stands out of the structure towards the camera: more than half a
// tile's diagonal, so that no part of a structure, however tall, stands in front of its buttons. A
// shift along the line of sight leaves the panel where the structure shows on the screen.
constexpr float PanelLift = 0.85f;

Vec3 TowardsCamera(float distance) {
    const float pitch = PanelPitchDegrees * Maths::Deg2Rad;
    const Vec3 lineOfSight(0.0f, -std::sin(pitch), std::cos(pitch));
    // In the construction's own frame, which the map turns 45 degrees.
    return glm::inverse(Maths::Euler(0.0f, 45.0f, 0.0f)) * (-lineOfSight * distance);
}

template <class T> void BuildPanels(SceneObject* root, T* construction, bool withRotate) {
    SceneObject* information = SceneObject::Create("Information", root);
    information->SetLocalPosition(TowardsCamera(PanelLift));
    SceneObject* panel = SceneObject::Create("WorldUserInterface", information);
    PanelCanvas(panel);
    // Over the structure: the upgrade with its price (defences) and the turn (barns and gates), below
    // them the call for a repair.
    constexpr bool upgradable = std::is_base_of_v<Defense, T>;
    const bool twoInRow = upgradable && withRotate;
    const float rowWidth = twoInRow ? 470.0f : 560.0f;
    if constexpr (upgradable) {
        Button* upgrade = MakeButton(panel, "UpgradeButton", Centre, {twoInRow ? -245.0f : 0.0f, 170.0f},
                                     {rowWidth, 250}, Palette::Sun, "0$", 110);
        upgrade->onClick.Bind("Defense.UpgradeButton", static_cast<Defense*>(construction),
                              [](Defense& defense) { defense.UpgradeButton(); });
    }
    if (withRotate) {
        Button* rotate = MakeButton(panel, "RotateButton", Centre, {twoInRow ? 245.0f : 0.0f, 170.0f},
                                    {rowWidth, 250}, Palette::Sky, "Turn", 100, Palette::Cream);
        if constexpr (std::is_same_v<T, Gate>) {
            rotate->onClick.Bind("Gate.RotateButton", construction, [](Gate& gate) { gate.RotateButton(); });
        } else if constexpr (std::is_same_v<T, Barn>) {
            rotate->onClick.Bind("Barn.RotateButton", construction, [](Barn& barn) { barn.RotateButton(); });
        }
    }
    Button* mend =
        MakeButton(panel, "RepairButton", Centre, {0.0f, -100.0f}, {560, 230}, Palette::Leaf, "Repair", 96);
    mend->onClick.Bind("Construction.RepairButton", static_cast<Construction*>(construction),
                       [](Construction& c) { c.RepairButton(); });
    information->SetActive(false);

    // The repair indicator: a wrench badge above the structure (its canvas stands in it, so the badge
    // sits in the upper half, over the structure's back and clear of its front).
    SceneObject* repair = SceneObject::Create("Repair", root);
    PanelCanvas(repair);
    Icon(repair, "RepairIcon", RepairOff, Centre, {0.0f, 520.0f}, {220, 220}, Palette::Berry);
    repair->SetActive(false);
}

template <class T> std::unique_ptr<SceneObject> PlacedConstruction(const std::string& name, bool withRotate) {
    auto root = SceneObject::CreateDetached(name);
    root->layer = Layers::Construction;
    T* construction = root->AddComponent<T>();
    BuildPanels(root.get(), construction, withRotate);
    return root;
}

// --- dust ---------------------------------------------------------------------------------------

std::unique_ptr<SceneObject> DustPuff() {
    auto puff = SceneObject::CreateDetached("Dust");
    puff->SetLocalScale(Vec3(0.35f));
    auto* renderer = puff->AddComponent<MeshRenderer>();
    renderer->mesh = Resources::Load<Mesh>("Material/Meshes/Dust");
    renderer->materials = {Resources::Load<Material>("Material/DustMaterial")};
    renderer->castShadows = false;
    puff->AddComponent<Dust>();
    return puff;
}

// --- the defence menu items ---------------------------------------------------------------------

// How a slot shows its item: the preview's scale, where its price stands and how large, and the
// height of its rectangle (half of which a placed construction stands).
struct SlotLook {
    float previewScale = 0.9f;
    Vec2 priceAt{0.0f, 62.0f};
    int priceFont = 36;
    float rectHeight = ItemRectHeight;
};

template <class T>
T* AddMenuItem(SceneObject* menu, const std::string& slotName, float x, int cost, float health,
               const std::string& previewTemplate, const std::string& priceText, const SlotLook& look = {}) {
    // The slot counters the canvas's scale, so that an item sits in it at the size it has when it is
    // dragged over the map (items always have scale 1).
    SceneObject* slot = Element(menu, slotName, Centre, {x, 0.0f}, {ItemRectWidth, look.rectHeight});
    slot->SetLocalScale(Vec3(100.0f));
    SceneObject* item = Filler(slot, "Item");
    Image* face = AddImage(item, Color{1.0f, 1.0f, 1.0f, 0.18f}, PanelFace, 0.12f);
    face->raycastTarget = true;
    T* construction = item->AddComponent<T>();
    construction->cost = cost;
    construction->fullHealth = health;
    if (SceneObject* model = Resources::LoadTemplate(previewTemplate)) {
        SceneObject* preview = Instantiate(model, item);
        preview->SetName("Preview");
        preview->SetLocalPosition(Vec3(0.0f, -0.55f, -0.3f));
        preview->SetLocalScale(Vec3(look.previewScale));
        construction->buildingStructure = preview;
    }
    // The price sits at the top of the slot: the preview stands in front of the lower part.
    Label(menu, slotName + "Price", priceText, look.priceFont, Palette::Sun, Centre,
          {x + look.priceAt.x, look.priceAt.y}, {84.0f, 42.0f});
    return construction;
}

// A price that fits under a slot: "400$", "2,500$", "15K$".
std::string SlotPrice(int cost) {
    if (cost >= 10000 && cost % 1000 == 0) {
        return std::to_string(cost / 1000) + "K$";
    }
    return core::StringToPriceText(cost) + "$";
}

} // namespace

void BuildDefenseMenu(SceneObject* defenseBackground) {
    // The middle of the row stays free: it lies over the tiles in front of the farmer, where he taps
    // what he builds.
    AddMenuItem<Wall>(defenseBackground, "WallSlot", -190.0f, WallCost, WallHealth,
                      "Construction/Defense/Wall/Wall1", SlotPrice(WallCost));
    AddMenuItem<Gate>(defenseBackground, "GateSlot", -85.0f, GateCost, GateHealth,
                      "Construction/Defense/Gate/Gate1", SlotPrice(GateCost));
    AddMenuItem<Tower>(defenseBackground, "TowerSlot", 190.0f, TowerCost, TowerHealth,
                       std::string(Tower::StructurePrefix) + "1", SlotPrice(TowerCost),
                       SlotLook{.previewScale = 0.45f});
}

void BuildBarnMenu(SceneObject* barnBackground) {
    // The barn row lies at the top of the menu, so its slots keep within it: the price and the
    // kind's picture under the preview, clear of the display above.
    const SlotLook BarnSlot{.previewScale = 0.8f,
                            .priceAt = {BarnMenu::PriceOffset, -72.0f},
                            .priceFont = 28,
                            .rectHeight = 1.8f};
    for (const BarnItem& item : BarnItems) {
        const std::string kind = item.kind;
        Barn* barn = AddMenuItem<Barn>(barnBackground, kind + "Slot", 0.0f, item.cost, item.fullHealth,
                                       Barn::StructurePath(kind), SlotPrice(item.cost), BarnSlot);
        barn->type = kind;
        barn->level = item.level;
        // The kind's picture over the slot, so a player knows what the barn breeds before he builds.
        SceneObject* icon =
            Element(barnBackground, kind + "SlotIcon", Centre, {0.0f, -80.0f}, {40.0f, 40.0f});
        Image* picture = AddImage(icon, Color{1.0f, 1.0f, 1.0f, 1.0f});
        picture->sprite = Resources::Load<Sprite>("Animal/Tame/" + kind + "/" + kind + "Icon");
        picture->raycastTarget = false;
    }
    Button* previous = MakeButton(barnBackground, "PreviousButton", Centre, {-205.0f, 0.0f}, {60.0f, 150.0f},
                                  Palette::Sky, "<", 44, Palette::Cream);
    Button* next = MakeButton(barnBackground, "NextButton", Centre, {205.0f, 0.0f}, {60.0f, 150.0f},
                              Palette::Sky, ">", 44, Palette::Cream);
    auto* pages = barnBackground->AddComponent<BarnMenu>();
    previous->onClick.Bind("BarnMenu.PreviousButton", pages, [](BarnMenu& menu) { menu.PreviousButton(); });
    next->onClick.Bind("BarnMenu.NextButton", pages, [](BarnMenu& menu) { menu.NextButton(); });
    pages->ShowPage(0);
}

namespace {

std::unique_ptr<SceneObject> TriggerSphere(const std::string& name, float radius) {
    auto root = SceneObject::CreateDetached(name);
    root->layer = Layers::IgnoreRaycast; // neither blocks drops nor swallows taps nor counts as scenery
    auto* sphere = root->AddComponent<SphereCollider>();
    sphere->SetRadius(radius);
    sphere->isTrigger = true;
    return root;
}

AudioClip MissileSound(int level) {
    // A short whoosh, deeper and heavier at each level.
    synth::Track track(0.35f, synth::Track::DefaultSampleRate, 0x51ED0000u + static_cast<unsigned>(level));
    const synth::Envelope whoosh{0.01f, 0.08f, 0.4f, 0.15f};
    track.Noise(0.0f, 0.3f, 0.35f, whoosh, 900.0f / static_cast<float>(level));
    const float pitch = synth::Note(76 - 7 * level);
    track.Tone(0.0f, 0.25f, pitch, 0.25f, synth::Wave::Triangle, whoosh, pitch * 0.5f);
    return track.Build("Missile" + std::to_string(level) + "Audio");
}

} // namespace

void RegisterBarnsAndTowers() {
    for (const BarnLook& look : BarnLooks) {
        const std::string breed(look.breed);
        const std::string meshPath = "Construction/Barn/Meshes/" + breed + "Barn";
        Resources::Register<Mesh>(meshPath, [look] { return std::make_unique<Mesh>(BarnModel(look)); });
        Resources::RegisterTemplate(Barn::StructurePath(breed),
                                    [breed, meshPath] { return StaticModel(breed + "Barn", meshPath); });
    }
    Resources::RegisterTemplate(Barn::TemplatePath, [] { return PlacedConstruction<Barn>("Barn", true); });

    for (int level = 1; level <= Defense::MaximumLevel; ++level) {
        const std::string suffix = std::to_string(level);
        RegisterMesh("Construction/Defense/Tower/Meshes/Tower" + suffix, TowerModel, level);
        RegisterMesh("Construction/Defense/Tower/Meshes/Missile" + suffix, MissileModel, level);
        Resources::RegisterTemplate(Tower::StructurePrefix + suffix, [suffix] {
            return StaticModel("Tower" + suffix, "Construction/Defense/Tower/Meshes/Tower" + suffix);
        });
        Resources::RegisterTemplate(Tower::MissilePath + suffix, [suffix] {
            auto look = StaticModel("Missile" + suffix, "Construction/Defense/Tower/Meshes/Missile" + suffix);
            look->GetComponent<MeshRenderer>()->castShadows = false;
            return look;
        });
        Resources::Register<AudioClip>(Tower::MissilePath + suffix + "Audio",
                                       [level] { return std::make_unique<AudioClip>(MissileSound(level)); });
    }
    Resources::RegisterTemplate(Tower::TemplatePath,
                                [] { return PlacedConstruction<Tower>("Tower", false); });
    Resources::RegisterTemplate(Tower::ZonePath, [] {
        auto zone = TriggerSphere("DefenseZone", TowerLookRadius);
        zone->AddComponent<DefenseZone>();
        return zone;
    });
    Resources::RegisterTemplate(Tower::MissilePath, [] {
        auto missile = TriggerSphere("Missile", MissileRadius);
        missile->AddComponent<Missile>();
        return missile;
    });
}

void RegisterConstructions() {
    Resources::Register<Material>("Material/Material", [] {
        auto material = std::make_unique<Material>();
        material->name = "Material"; // white: the models' own colours show
        return material;
    });
    Resources::Register<Material>("Material/DarkMaterial", [] {
        auto material = std::make_unique<Material>();
        material->name = "DarkMaterial";
        material->color = Color{0.32f, 0.3f, 0.3f, 1.0f};
        return material;
    });
    Resources::Register<Material>("Material/DustMaterial", [] {
        auto material = std::make_unique<Material>();
        material->name = "Dust";
        material->color = Color{0.87f, 0.8f, 0.68f, 0.7f};
        material->transparent = true;
        return material;
    });
    Resources::Register<Mesh>("Material/Meshes/Dust", [] {
        MeshBuilder puff;
        puff.Sphere(0.5f, Colors::White, Place::At({0.0f, 0.0f, 0.0f}), 0);
        puff.Sphere(0.32f, Colors::White, Place::At({0.35f, 0.1f, 0.1f}), 0);
        puff.Sphere(0.28f, Colors::White, Place::At({-0.3f, 0.05f, -0.15f}), 0);
        return std::make_unique<Mesh>(puff.Build("Dust"));
    });
    Resources::RegisterTemplate("Material/Dust", DustPuff);

    for (int level = 1; level <= Defense::MaximumLevel; ++level) {
        const std::string suffix = std::to_string(level);
        RegisterMesh("Construction/Defense/Wall/Meshes/Wall" + suffix, WallSegment, level);
        RegisterMesh("Construction/Defense/Wall/Meshes/BaseWall" + suffix, WallPost, level);
        RegisterMesh("Construction/Defense/Gate/Meshes/Gate" + suffix, GateModel, level);
        Resources::RegisterTemplate(Wall::SegmentPrefix + suffix, [suffix] {
            return StaticModel("Wall" + suffix, "Construction/Defense/Wall/Meshes/Wall" + suffix);
        });
        Resources::RegisterTemplate(Wall::PostPrefix + suffix, [suffix] {
            return StaticModel("BaseWall" + suffix, "Construction/Defense/Wall/Meshes/BaseWall" + suffix);
        });
        Resources::RegisterTemplate(Gate::StructurePrefix + suffix, [level] { return GateStructure(level); });
    }
    Resources::Register<AnimatorController>(Gate::AnimationPath, GateController);
    Resources::RegisterTemplate(Gate::ObstaclePath, GateObstacle);
    Resources::RegisterTemplate(Wall::TemplatePath, [] { return PlacedConstruction<Wall>("Wall", false); });
    Resources::RegisterTemplate(Gate::TemplatePath, [] { return PlacedConstruction<Gate>("Gate", true); });
}

} // namespace content
