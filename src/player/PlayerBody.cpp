// The farmer's body made at every round start: a skin variant of the worn character, the worn
// equipment fitted one item a frame, the path agent, trigger box, animation and sound.
#include "core/AnimationFlags.h"
#include "core/Random.h"
#include "platform/animation/Animator.h"
#include "platform/animation/MeshRebinder.h"
#include "platform/audio/Audio.h"
#include "platform/navigation/PathAgent.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "player/Player.h"
#include "player/PlayerInterface.h"

#include <string>

namespace {

const Color StartColor = Color::FromBytes(97, 211, 24, 255);

constexpr float AgentAngularSpeed = 360.0f;        // degrees per second
constexpr float AgentAcceleration = 2147483648.0f; // 2^31: starts and stops at once
constexpr float AgentHeight = 0.1f;
constexpr float AgentRadius = 0.25f;
constexpr float AudioMinDistance = 2.5f;
constexpr float AudioMaxDistance = 5.0f;

} // namespace

void Player::Spawn() {
    StartSequence(SpawnSequence());
}

Sequence Player::SpawnSequence() {
    PlayerInterface::Toggle(pauseBackground);
    if (cancelButton) {
        PlayerInterface::Show(cancelButton->Object(), false);
    }
    PlayerInterface::SetText(eventText, "START", StartColor);

    currentHealth = fullHealth;
    currentEnergy = fullEnergy;
    ShowHealth();
    ShowEnergy();
    GoldUpdate(RoundNumber() * 100);
    PlayerInterface::SetText(barnText, "0/" + std::to_string(MaximumBarns));
    PlayerInterface::SetText(wildText, "0");
    PlayerInterface::SetFill(wildRageBar, 0.0f);
    barns.clear();
    walls.clear();

    // The body: a skin variant of the worn character, drawn anew every round.
    const std::string bodyPath =
        BodyPrefix + EquippedItem("Character") + std::to_string(Random::Range(0, SkinVariants));
    SceneObject* bodyTemplate = Resources::LoadTemplate(bodyPath);
    if (bodyTemplate == nullptr) {
        Log::Error("Player: no body template \"" + bodyPath + "\"");
        co_return;
    }
    playerCharacter = Instantiate(bodyTemplate);
    co_await WaitForEndOfFrame();
    if (!playerCharacter) {
        co_return;
    }

    playerCharacter->SetParent(Object(), false);
    playerCharacter->SetLocalPosition(Maths::Zero);
    playerCharacter->SetLocalRotation(Maths::Identity);
    // Scenery between the camera and the farmer fades, so he is never hidden.
    if (playerCamera) {
        playerCamera->keepInView = playerCharacter;
    }
    playerCharacter->SetLocalScale(Maths::One);
    playerCharacter->layer = Object()->layer;

    // One item a frame, as each fitting copies meshes onto the skeleton.
    struct Slot {
        Ref<SceneObject>* handle;
        const char* part;
    };
    const Slot slots[] = {{&head, WornParts[0]},
                          {&torso, WornParts[1]},
                          {&hip, WornParts[2]},
                          {&leftHand, WornParts[3]},
                          {&rightHand, WornParts[4]}};
    for (const Slot& slot : slots) {
        *slot.handle = AddItem(*slot.handle, slot.part, EquippedItem(slot.part));
        co_await WaitForEndOfFrame();
        if (!playerCharacter) {
            co_return;
        }
    }

    PathAgent* agent = playerCharacter->AddComponent<PathAgent>();
    agent->speed = playerMovementSpeed;
    agent->angularSpeed = AgentAngularSpeed;
    agent->acceleration = AgentAcceleration;
    agent->height = AgentHeight;
    agent->radius = AgentRadius;
    pathAgent = agent;

    BoxCollider* collider = playerCharacter->AddComponent<BoxCollider>();
    collider->SetSize(Vec3(1.0f, 1.0f, 1.0f));
    collider->SetCenter(Vec3(0.0f, 0.5f, 0.0f));
    collider->isTrigger = true;
    playerCollider = collider;
    // Bodies never move by physics: every motion is frozen and the path agent places the body.
    playerCharacter->AddComponent<RigidBody>();

    animationController = playerCharacter->GetComponentInChildren<Animator>(true);
    if (!animationController) {
        animationController = playerCharacter->AddComponent<Animator>();
    }
    animationController->SetController(AnimationPath);

    AudioSource* audio = playerCharacter->AddComponent<AudioSource>();
    audio->playOnCreate = false;
    audio->clip = Resources::Load<AudioClip>(StartAudioPath);
    audio->spatialBlend = 1.0f;
    audio->minDistance = AudioMinDistance;
    audio->maxDistance = AudioMaxDistance;
    playerAudio = audio;
    audio->Play();

    PlayerInterface::SetCanvasEnabled(playerInterface, true);
    PlayerInterface::SetCanvasEnabled(playerWorldInterface, true);
    isStopped = false;
    co_await WaitForSeconds(1.0f);

    PlayerInterface::SetText(eventText, "");
    PlayerInterface::Toggle(pauseBackground);
    co_await WaitForSeconds(2.0f);

    if (playerAudio) {
        playerAudio->clip = Resources::Load<AudioClip>(BuildingAudioPath);
    }
    // The pet follows the farmer once pets exist: when the profile wears one ("Pet" other than
    // "NoPet"), "Animal/Pet/Pet" is placed a unit in front of the body, given the pet's type and the
    // body, cloned into the round controller's `tames` and kept in `pet`.
}

SceneObject* Player::AddItem(SceneObject* item, const std::string& part, const std::string& name) {
    if (item != nullptr) {
        Destroy(item);
    }
    SceneObject* itemTemplate = Resources::LoadTemplate(ItemPrefix + part + "/" + name);
    if (itemTemplate == nullptr || !playerCharacter) {
        return nullptr;
    }
    SceneObject* clone = Instantiate(itemTemplate);
    return meshRebinder.Rebind(clone, playerCharacter);
}

std::vector<ResourceUse> Player::ResourceUses() {
    std::vector<ResourceUse> uses = {
        ResourceUse::Of<AnimatorController>(AnimationPath, "animation controller"),
        ResourceUse::Of<AudioClip>(StartAudioPath, "sound clip"),
        ResourceUse::Of<AudioClip>(BuildingAudioPath, "sound clip"),
        ResourceUse::Of<AudioClip>(DyingAudioPath, "sound clip"),
        ResourceUse::Of<AudioClip>(WinningAudioPath, "sound clip"),
        ResourceUse::Template(DustPath),
        ResourceUse::Of<SpriteSheet>(IconSheetPath, "sprite sheet"),
    };
    const EquippedItems worn = UserData::DefaultEquippedItems();
    const auto wornAt = [&worn](std::string_view part) {
        const auto* item = FindEntry(worn, part);
        return item != nullptr && item->has_value() ? **item : std::string();
    };
    for (int variant = 0; variant < SkinVariants; ++variant) {
        uses.push_back(ResourceUse::Template(BodyPrefix + wornAt("Character") + std::to_string(variant)));
    }
    for (const char* part : WornParts) {
        // An empty item is nothing worn there.
        if (const std::string item = wornAt(part); !item.empty()) {
            uses.push_back(ResourceUse::Template(ItemPrefix + std::string(part) + "/" + item));
        }
    }
    return uses;
}
