// The pickups of the field and the icons that float over barns: their models, sounds and templates.
#include "content/audio/Synth.h"
#include "content/player/PlayerContent.h"
#include "core/Layers.h"
#include "platform/audio/Audio.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/MeshKit.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "player/EnergyReward.h"
#include "player/FullBarn.h"
#include "player/GoldEarn.h"
#include "player/GoldReward.h"
#include "player/HealthReward.h"

#include <memory>
#include <string>

namespace content::player {

namespace {

using synth::Envelope;
using synth::Note;
using synth::Track;
using synth::Wave;

constexpr float FloatHeight = 0.6f;    // the spinning model's middle above the tile
constexpr float PickupScale = 1.35f;   // of the models, read from the farmer's camera
constexpr float TriggerRadius = 0.45f; // the farmer's body box reaches it from half a tile away
constexpr float SoundDistance = 12.0f; // heard fully near the farmer's camera, faded far off

Color Hex(unsigned rgb) {
    return Color::FromHex(rgb);
}

// --- models -------------------------------------------------------------------------------------
// Each stands in the x-y plane, so that it shows its face to the camera once a turn and its edge in
// between: a spin a player reads at a glance.

Mesh CoinModel() {
    MeshBuilder coin;
    const Vec3 upright(90.0f, 0.0f, 0.0f); // the disc's axis along z
    coin.Cylinder(0.32f, 0.08f, Hex(0xE8A317), Place::At({0.0f, 0.0f, 0.0f}, upright), 12);
    coin.Cylinder(0.26f, 0.1f, Hex(0xFFD54A), Place::At({0.0f, 0.0f, 0.0f}, upright), 12);
    // A raised bar on each face, the coin's mark.
    coin.Box({0.08f, 0.28f, 0.12f}, Hex(0xFFF1A8));
    return coin.Build("Coin");
}

Mesh HeartModel() {
    MeshBuilder heart;
    const Vec3 upright(90.0f, 0.0f, 0.0f);
    const Color red = Hex(0xF23350);
    // Two lobes and a point: a square turned by 45 degrees under two discs on its upper edges.
    heart.Cylinder(0.16f, 0.16f, red, Place::At({-0.13f, 0.09f, 0.0f}, upright), 10);
    heart.Cylinder(0.16f, 0.16f, red, Place::At({0.13f, 0.09f, 0.0f}, upright), 10);
    heart.Box({0.32f, 0.32f, 0.16f}, red, Place::At({0.0f, -0.08f, 0.0f}, {0.0f, 0.0f, 45.0f}));
    // A highlight on the left lobe.
    heart.Sphere(0.05f, Hex(0xFF9AA6), Place::At({-0.16f, 0.14f, -0.07f}), 0);
    heart.Sphere(0.05f, Hex(0xFF9AA6), Place::At({-0.16f, 0.14f, 0.07f}), 0);
    return heart.Build("Heart");
}

Mesh BoltModel() {
    MeshBuilder bolt;
    const Color yellow = Hex(0xFFE14D);
    const Color edge = Hex(0xFF9500);
    // Three slanted strokes, zigzagging down to a point.
    bolt.Box({0.16f, 0.34f, 0.14f}, yellow, Place::At({0.06f, 0.19f, 0.0f}, {0.0f, 0.0f, -25.0f}));
    bolt.Box({0.36f, 0.11f, 0.15f}, edge, Place::At({0.0f, 0.02f, 0.0f}, {0.0f, 0.0f, 10.0f}));
    bolt.Box({0.16f, 0.34f, 0.14f}, yellow, Place::At({-0.06f, -0.16f, 0.0f}, {0.0f, 0.0f, -25.0f}));
    bolt.Cone(0.09f, 0.16f, yellow, Place::At({-0.14f, -0.38f, 0.0f}, {0.0f, 0.0f, 160.0f}), 6);
    return bolt.Build("Bolt");
}

Mesh CrossedBarnModel() {
    MeshBuilder barn;
    // A little red barn with a white door frame...
    barn.Box({0.5f, 0.34f, 0.36f}, Hex(0xC8423A), Place::At({0.0f, 0.0f, 0.0f}));
    barn.Prism({0.56f, 0.2f, 0.42f}, Hex(0x8E2B25), Place::At({0.0f, 0.27f, 0.0f}));
    barn.Box({0.18f, 0.24f, 0.02f}, Hex(0xF2EDE4), Place::At({0.0f, -0.05f, -0.19f}));
    // ...struck through in front: no more barns.
    const Color cross = Hex(0xE8E8E8);
    barn.Box({0.8f, 0.09f, 0.06f}, cross, Place::At({0.0f, 0.08f, -0.26f}, {0.0f, 0.0f, 40.0f}));
    barn.Box({0.8f, 0.09f, 0.06f}, cross, Place::At({0.0f, 0.08f, -0.26f}, {0.0f, 0.0f, -40.0f}));
    barn.Box({0.84f, 0.05f, 0.04f}, Hex(0xD7263D), Place::At({0.0f, 0.08f, -0.3f}, {0.0f, 0.0f, 40.0f}));
    barn.Box({0.84f, 0.05f, 0.04f}, Hex(0xD7263D), Place::At({0.0f, 0.08f, -0.3f}, {0.0f, 0.0f, -40.0f}));
    return barn.Build("FullBarn");
}

void AddModel(SceneObject* node, const std::string& meshPath, bool castShadows) {
    auto* renderer = node->AddComponent<MeshRenderer>();
    renderer->mesh = Resources::Load<Mesh>(meshPath);
    renderer->materials = {Resources::Load<Material>("Player/Reward/RewardMaterial")};
    renderer->castShadows = castShadows;
}

// --- sounds -------------------------------------------------------------------------------------
// Short enough to end within the pickup's rise (0.6 s), which takes its sound source with it.

AudioClip MakeGoldAudio() {
    // Two bright coin rings, the second a fourth higher.
    Track track(0.5f, Track::DefaultSampleRate, 0xC011u);
    const Envelope ring{0.002f, 0.06f, 0.35f, 0.2f};
    track.Tone(0.0f, 0.22f, Note(83), 0.4f, Wave::Square, ring);
    track.Tone(0.08f, 0.4f, Note(88), 0.45f, Wave::Square, ring);
    track.Tone(0.08f, 0.4f, Note(100), 0.1f, Wave::Sine, ring);
    return track.Build("Player/Reward/GoldAudio", 0.6f);
}

AudioClip MakeHealthAudio() {
    // A warm rising major arpeggio.
    Track track(0.55f, Track::DefaultSampleRate, 0x4EA17u);
    const Envelope soft{0.01f, 0.05f, 0.7f, 0.12f};
    const int notes[] = {67, 71, 74, 79};
    for (int i = 0; i < 4; ++i) {
        const float at = static_cast<float>(i) * 0.08f;
        track.Tone(at, i == 3 ? 0.3f : 0.12f, Note(notes[i]), 0.4f, Wave::Triangle, soft);
    }
    return track.Build("Player/Reward/HealthAudio", 0.6f);
}

AudioClip MakeEnergyAudio() {
    // An upward electric zap with a crackle.
    Track track(0.45f, Track::DefaultSampleRate, 0xE1Eu);
    track.Tone(0.0f, 0.35f, 260.0f, 0.35f, Wave::Saw, Envelope{0.005f, 0.05f, 0.7f, 0.1f}, 1400.0f);
    track.Tone(0.0f, 0.35f, 520.0f, 0.15f, Wave::Square, Envelope{0.005f, 0.05f, 0.6f, 0.1f}, 2800.0f);
    track.Noise(0.0f, 0.25f, 0.15f, Envelope{0.002f, 0.05f, 0.4f, 0.1f}, 6000.0f);
    return track.Build("Player/Reward/EnergyAudio", 0.6f);
}

void RegisterClip(const std::string& path, AudioClip (*make)()) {
    Resources::Register<AudioClip>(path, [make]() { return std::make_unique<AudioClip>(make()); });
}

// --- templates ----------------------------------------------------------------------------------

template <class Kind>
std::unique_ptr<SceneObject> Pickup(const std::string& kind, const std::string& meshPath) {
    auto root = SceneObject::CreateDetached(kind + "Reward");
    root->layer = Layers::IgnoreRaycast;
    root->AddComponent<Kind>();
    auto* volume = root->AddComponent<SphereCollider>();
    volume->SetRadius(TriggerRadius);
    volume->SetCenter(Vec3(0.0f, FloatHeight, 0.0f));
    volume->isTrigger = true;
    auto* sound = root->AddComponent<AudioSource>();
    sound->clip = Resources::Load<AudioClip>("Player/Reward/" + kind + "Audio");
    sound->playOnCreate = false;
    sound->spatialBlend = 1.0f;
    sound->maxDistance = SoundDistance;
    SceneObject* material = SceneObject::Create("Material", root.get());
    material->layer = Layers::IgnoreRaycast;
    material->SetLocalPosition(Vec3(0.0f, FloatHeight, 0.0f));
    material->SetLocalScale(Vec3(PickupScale));
    // Its shadow on the tile shows that it floats.
    AddModel(material, meshPath, true);
    return root;
}

template <class Kind>
std::unique_ptr<SceneObject> FloatingIcon(const std::string& name, const std::string& meshPath) {
    auto root = SceneObject::CreateDetached(name);
    root->layer = Layers::IgnoreRaycast;
    root->AddComponent<Kind>();
    AddModel(root.get(), meshPath, false);
    return root;
}

} // namespace

void RegisterRewardContent() {
    // Pickups and icons glow in their own colours, whichever way they face the sun: a coin turned
    // away from the light must still read as gold.
    Resources::Register<Material>("Player/Reward/RewardMaterial", [] {
        auto material = std::make_unique<Material>();
        material->name = "RewardMaterial";
        material->unlit = true;
        return material;
    });
    Resources::Register<Mesh>("Player/Reward/Meshes/Coin",
                              [] { return std::make_unique<Mesh>(CoinModel()); });
    Resources::Register<Mesh>("Player/Reward/Meshes/Heart",
                              [] { return std::make_unique<Mesh>(HeartModel()); });
    Resources::Register<Mesh>("Player/Reward/Meshes/Bolt",
                              [] { return std::make_unique<Mesh>(BoltModel()); });
    Resources::Register<Mesh>("Construction/Barn/Meshes/FullBarn",
                              [] { return std::make_unique<Mesh>(CrossedBarnModel()); });
    RegisterClip("Player/Reward/GoldAudio", MakeGoldAudio);
    RegisterClip("Player/Reward/HealthAudio", MakeHealthAudio);
    RegisterClip("Player/Reward/EnergyAudio", MakeEnergyAudio);

    Resources::RegisterTemplate("Player/Reward/GoldReward",
                                [] { return Pickup<GoldReward>("Gold", "Player/Reward/Meshes/Coin"); });
    Resources::RegisterTemplate("Player/Reward/HealthReward",
                                [] { return Pickup<HealthReward>("Health", "Player/Reward/Meshes/Heart"); });
    Resources::RegisterTemplate("Player/Reward/EnergyReward",
                                [] { return Pickup<EnergyReward>("Energy", "Player/Reward/Meshes/Bolt"); });
    Resources::RegisterTemplate("Construction/Barn/GoldEarn", [] {
        return FloatingIcon<GoldEarn>("GoldEarn", "Player/Reward/Meshes/Coin");
    });
    Resources::RegisterTemplate("Construction/Barn/FullBarn", [] {
        return FloatingIcon<FullBarn>("FullBarn", "Construction/Barn/Meshes/FullBarn");
    });
}

} // namespace content::player
