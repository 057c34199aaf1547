// An animal's life: configuration on the template, the start and the two spawn frames that build the
// body, speed, damage and death, the end-of-round poses, the animation flags and the growth of tame
// animals.
#include "animals/Animal.h"

#include "animals/BehaviorZone.h"
#include "core/Decimal.h"
#include "core/Layers.h"
#include "platform/animation/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/navigation/PathAgent.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"
#include "platform/ui/Text.h"
#include "player/Player.h"
#include "round/Gameplay.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace {

const Color WildIconColor = Color::FromBytes(239, 82, 81, 255);
const Color TameIconColor = Color::FromBytes(251, 193, 44, 255);
constexpr float AgentAngularSpeed = 360.0f;        // degrees per second
constexpr float AgentAcceleration = 2147483648.0f; // 2^31: reaches its speed at once
constexpr float AgentHeight = 0.1f;
constexpr float AudioMinDistance = 2.5f;
constexpr float AudioMaxDistance = 5.0f;

// 2^n computed in floating point and cut to an integer, as the stats tables have it.
int PowerOfTwo(int n) {
    // The cast cuts towards zero, so a negative n gives 0: 2^-1 is 0.5 and becomes 0, while n = 3
    // gives 8.
    return static_cast<int>(std::pow(2.0f, static_cast<float>(n)));
}

// Used for the numbers in the state dump. A float merely widened to double would print its
// rounding error, as 0.10000000149011612 for 0.1f.
double Tidy(float value) {
    return core::ShortestDecimal(value);
}

nlohmann::json VectorJson(const Vec3& v) {
    return nlohmann::json::array({Tidy(v.x), Tidy(v.y), Tidy(v.z)});
}

} // namespace

// A member missing from this list silently takes its default in the copy instead of the source's
// value, so a new field that copies must carry has to be added by hand.
Animal::Animal(const Animal& other)
    : Component(other), type(other.type), level(other.level), tameLevel(other.tameLevel),
      growTime(other.growTime), pathAgent(other.pathAgent), animalCollider(other.animalCollider),
      animationController(other.animationController), animalAudio(other.animalAudio),
      animalIcon(other.animalIcon), animalSpeed(other.animalSpeed), moveDistance(other.moveDistance),
      fullHealth(other.fullHealth), baseFullHealth(other.baseFullHealth), currentHealth(other.currentHealth),
      isStopped(other.isStopped), behaviorTime(other.behaviorTime), seekTime(other.seekTime),
      dustTime(other.dustTime), animalCharacter(other.animalCharacter), behaviorZone(other.behaviorZone),
      target(other.target), isSeek(other.isSeek), gameplayReference(other.gameplayReference),
      land(other.land), hadTarget(other.hadTarget) {}

// Must run before the spawn, which reads the layer, type, level and full health set here. Health
// doubles with each level: level 3 gives 2^3 = 8 times the base. Current health is left alone,
// because SpawnSequence fills it from the maximum.
void Animal::Initialization(bool isWild, std::string newType, int newLevel) {
    type = std::move(newType);
    level = newLevel;
    if (isWild) {
        Object()->layer = Layers::WildAnimal;
        moveDistance = WildMoveDistance;
        fullHealth = WildBaseHealth * static_cast<float>(PowerOfTwo(level));
        baseFullHealth = fullHealth;
    } else {
        Object()->layer = Layers::TameAnimal;
        moveDistance = TameMoveDistance;
        tameLevel = 1;
        fullHealth = TameBaseHealth * static_cast<float>(PowerOfTwo(level));
    }
}

// The root's layer is what records wild or tame here; changing it also changes the resource paths,
// the way the animal dies and the result of ChooseLayer.
bool Animal::IsWild() const {
    return Object()->layer == Layers::WildAnimal;
}

// The text becomes part of resource paths, so it has to match the folder names under "Animal/".
std::string Animal::ChooseLayer() const {
    return IsWild() ? "Wild" : "Tame";
}

// Level 1 gives 0.375 * 2 + 0.1 = 0.85, while the top of the trigger box built in SpawnSequence is
// at 0.5.
float Animal::IconHeight() const {
    // Over the body's head, clear of it, with room for the marker's own half height.
    return 0.375f * static_cast<float>(level + 1) + 0.1f;
}

// Levels 1, 2 and 3 weigh 1, 2 and 4; level 0 gives 0 through the cut in PowerOfTwo. DieSequence
// takes this amount off the round's current difficulty.
int Animal::Weight() const {
    return PowerOfTwo(level - 1);
}

Gameplay* Animal::Round() const {
    return gameplayReference.Get();
}

// The animal counts as stopped until SpawnSequence has finished the body. While there is no body,
// UpdateSpeed only stores the value, and the spawn applies it later.
void Animal::Start() {
    isStopped = true;
    UpdateSpeed(1.0f);
    if (SceneObject* gameplay = Object()->GetScene() ? Object()->GetScene()->Find("Gameplay") : nullptr) {
        gameplayReference = gameplay->GetComponent<Gameplay>();
    }
    StartSequence(StartUp());
}

// Waiting for the end of the frame leaves time for code that sets the type, level or layer in the
// same frame as Start.
Sequence Animal::StartUp() {
    co_await WaitForEndOfFrame();
    Spawn();
}

void Animal::Spawn() {
    StartSequence(SpawnSequence());
}

// Builds the body in two steps with an end-of-frame wait between them. A missing round controller
// (for a wild animal) or character template ends the sequence early, and the animal then stays
// stopped and without a body. A missing cry, icon or perception zone is only logged, and the spawn
// goes on.
Sequence Animal::SpawnSequence() {
    const std::string layerName = ChooseLayer();
    const std::string prefix = "Animal/" + layerName + "/" + type + "/";
    const bool wild = IsWild();
    SceneObject* root = Object();

    // Step 1: health, the body, its animations, its cry and the marker over it.
    currentHealth = fullHealth;
    std::string characterPath;
    std::string animationPath;
    std::string audioPath;
    std::string iconPath;
    if (wild) {
        PlaceDust(root->Position(), Vec3(static_cast<float>(level + 1)));
        Gameplay* gameplay = Round();
        if (gameplay == nullptr) {
            Log::Error("Animal: no round controller \"Gameplay\" to choose a land for a wild \"" + type +
                       "\"");
            co_return;
        }
        land = gameplay->ChooseLand();
        // With type "T" and land "L" the body is "Animal/Wild/T/LWild", and the animation, cry and
        // icon add their suffix to that same path.
        characterPath = prefix + land + layerName;
        animationPath = characterPath + "Animation";
        audioPath = characterPath + "Audio";
        iconPath = characterPath + "Icon";
    } else {
        // Only the body depends on the breed. The animations go by type and stage, and the cry and
        // icon by type alone, so all breeds of a type share them.
        characterPath = TamePath(Breed(), tameLevel);
        animationPath = prefix + type + std::to_string(tameLevel) + "Animation";
        audioPath = prefix + type + "Audio";
        iconPath = prefix + type + "Icon";
    }
    const SceneObject* characterTemplate = Resources::LoadTemplate(characterPath);
    if (characterTemplate == nullptr) {
        Log::Error("Animal: no character template \"" + characterPath + "\"");
        co_return;
    }
    animalCharacter = Instantiate(characterTemplate, root->Position(), characterTemplate->Rotation());

    animationController = animalCharacter->GetComponentInChildren<Animator>(true);
    if (!animationController) {
        animationController = animalCharacter->AddComponent<Animator>();
    }
    animationController->SetController(animationPath);
    // Applies a speed that was set before the body existed.
    animationController->speed = animalSpeed;

    AudioSource* audio = animalCharacter->AddComponent<AudioSource>();
    audio->playOnCreate = false;
    audio->clip = Resources::Load<AudioClip>(audioPath);
    if (audio->clip == nullptr) {
        Log::Error("Animal: no cry \"" + audioPath + "\"");
    }
    audio->spatialBlend = 1.0f;
    audio->minDistance = AudioMinDistance;
    audio->maxDistance = AudioMaxDistance;
    audio->volume = wild ? WildVolume : TameVolume;
    animalAudio = audio;

    SceneObject* iconObject = root->Find("AnimalIcon");
    animalIcon = iconObject ? iconObject->GetComponent<SpriteRenderer>() : nullptr;
    if (animalIcon) {
        animalIcon->sprite = Resources::Load<Sprite>(iconPath);
        if (animalIcon->sprite == nullptr) {
            Log::Error("Animal: no icon \"" + iconPath + "\"");
        }
        iconObject->SetLocalScale(Vec3(0.25f * static_cast<float>(level + 1)));
        iconObject->SetLocalPosition(Vec3(0.0f, IconHeight(), 0.0f));
        animalIcon->color = wild ? WildIconColor : TameIconColor;
    } else {
        Log::Error("Animal: the root has no \"AnimalIcon\" sprite");
    }

    co_await WaitForEndOfFrame();
    // The body may have been destroyed during the wait, for instance by Remove, so the handle is
    // tested again before use.
    if (!animalCharacter) {
        co_return;
    }

    // Step 2: the body joins the root, then gets its perception, legs and trigger box.
    SceneObject* body = animalCharacter.Get();
    // The local transform is reset after parenting, so the body takes the root's position,
    // rotation and scale and not those it was instantiated with.
    body->SetParent(root, false);
    body->SetLocalPosition(Maths::Zero);
    body->SetLocalRotation(Maths::Identity);
    body->SetLocalScale(Maths::One);
    body->layer = root->layer;

    if (const SceneObject* zoneTemplate = Resources::LoadTemplate("Animal/BehaviorZone")) {
        behaviorZone = Instantiate(zoneTemplate);
        // The zone hangs under the body and not the root, so it follows the body wherever the path
        // agent takes it.
        behaviorZone->SetParent(body, false);
        behaviorZone->SetLocalPosition(Maths::Zero);
        behaviorZone->SetLocalRotation(Maths::Identity);
        behaviorZone->SetLocalScale(Maths::One);
    } else {
        Log::Error("Animal: no perception zone \"Animal/BehaviorZone\"");
    }

    // All body measures scale with level + 1. At level 1 the size is 2: the agent's radius is
    // 0.125 and the box is 0.5 wide, centred 0.25 up, so that its underside rests at the root's
    // height.
    const float size = static_cast<float>(level + 1);
    PathAgent* agent = body->AddComponent<PathAgent>();
    agent->speed = animalSpeed * WalkFactor;
    agent->angularSpeed = AgentAngularSpeed;
    agent->acceleration = AgentAcceleration;
    agent->height = AgentHeight;
    agent->radius = 0.0625f * size;
    pathAgent = agent;

    BoxCollider* collider = body->AddComponent<BoxCollider>();
    collider->SetSize(Vec3(0.25f * size));
    collider->SetCenter(Vec3(0.0f, 0.125f * size, 0.0f));
    collider->isTrigger = true;
    animalCollider = collider;

    // Bodies never move by physics: every motion is frozen and the path agent places the body.
    body->AddComponent<RigidBody>();

    // Released last, once the agent, collider and animator are in place. Until this point
    // AnimationUpdate ignores its calls.
    isStopped = false;
    ShowWildCount(false);
}

// Stores the speed first, so a call made before the body exists is not lost. The agent runs or
// walks according to whether a target is set at the moment of the call; the animator gets the
// plain speed without that factor.
void Animal::UpdateSpeed(float newSpeed) {
    animalSpeed = newSpeed;
    if (!animalCharacter) {
        return;
    }
    if (animationController) {
        animationController->speed = animalSpeed;
    }
    if (pathAgent) {
        pathAgent->speed = animalSpeed * (target ? RunFactor : WalkFactor);
    }
}

// Health stops at 0: with 30 left, a hit of 50 leaves 0, not -20, and starts the death.
void Animal::ApplyDamage(float damage) {
    currentHealth = std::max(0.0f, currentHealth - damage);
    if (currentHealth <= 0.0f) {
        Die();
    }
}

void Animal::Die() {
    StartSequence(DieSequence());
}

// The dying animal stays in the scene for DyingSeconds, and until then it still weighs on the
// round's difficulty and remains a child of its parent. The body goes first, then the round's or
// the barn's accounts are settled, and the root goes last.
Sequence Animal::DieSequence() {
    // Must come before isStopped is set, because AnimationUpdate does nothing for a stopped
    // animal. Win and Lose keep the same order.
    AnimationUpdate("IsDying");
    isStopped = true;
    target = nullptr;
    hadTarget = false;
    HoldStill();
    co_await WaitForSeconds(DyingSeconds);

    Remove();
    Gameplay* gameplay = Round();
    if (IsWild()) {
        if (gameplay != nullptr) {
            gameplay->currentDifficultLevel -= Weight();
        }
        // The root is still in the scene here, so the count has to leave this animal out.
        ShowWildCount(true);
    } else {
        LeaveBarn();
    }
    // This destroys the object that owns this component, so no member may be used after it.
    DestroyImmediate(Object());
}

// Destroys the body together with its agent, collider, sound and perception zone, but leaves the
// root and this component alive.
void Animal::Remove() {
    if (animalCharacter) {
        DestroyImmediate(animalCharacter.Get());
    }
}

void Animal::Win() {
    AnimationUpdate("IsWinning");
    isStopped = true;
    HoldStill();
}

void Animal::Lose() {
    // An empty name clears all flags and sets none.
    AnimationUpdate("");
    isStopped = true;
    HoldStill();
}

void Animal::HoldStill() {
    // A stopped animal's own frame step no longer steers its agent, so the agent is halted here:
    // left alone it would carry a dying or posing body on to its last destination.
    if (pathAgent) {
        pathAgent->SetVelocity(Maths::Zero);
        pathAgent->isStopped = true;
    }
}

// Clears all the controller's flags before setting one, so at most one is true afterwards;
// CurrentFlag relies on this when it returns the first true flag.
void Animal::AnimationUpdate(std::string_view animation) {
    if (isStopped || !animationController) {
        return;
    }
    for (const std::string& flag : animationController->ParameterNames()) {
        animationController->SetBool(flag, false);
    }
    if (!animation.empty()) {
        animationController->SetBool(animation, true);
    }
}

// Gives an empty string both when no flag is set and when there is no animator.
std::string Animal::CurrentFlag() const {
    if (!animationController) {
        return "";
    }
    for (const Animator::ParameterValue& flag : animationController->Parameters()) {
        if (flag.value) {
            return flag.name;
        }
    }
    return "";
}

// Takes one frame's time off the countdown at each call, so it is meant to be called once a frame.
// When the time is up, the animal either moves up one stage or, if already fully grown, goes home.
void Animal::Grow() {
    growTime -= Time::DeltaTime();
    if (growTime > 0.0f) {
        return;
    }
    if (tameLevel >= GrownTameLevel) {
        ReturnHome();
        return;
    }
    tameLevel += 1;
    growTime = GrowSeconds;
    // The damage taken so far stays taken: the animal grows by as much health as its maximum does.
    const float damageTaken = fullHealth - currentHealth;
    // With a maximum of 100 and 70 left, the damage is 30; the maximum becomes 200 and the current
    // health 170.
    fullHealth *= 2.0f;
    currentHealth = fullHealth - damageTaken;

    // Only the mesh and materials are swapped, read straight from the next stage's template, so
    // the body object keeps its agent, collider and perception zone. Both the template and the
    // body need a child named after the type. If either lacks it, only the look stays behind:
    // stage and health have already gone up.
    const std::string stagePath = TamePath(Breed(), tameLevel);
    const SceneObject* stage = Resources::LoadTemplate(stagePath);
    const SceneObject* stageBody = stage ? stage->Find(type) : nullptr;
    const SkinnedMeshRenderer* stageMesh =
        stageBody ? stageBody->GetComponent<SkinnedMeshRenderer>() : nullptr;
    SceneObject* body = animalCharacter ? animalCharacter->Find(type) : nullptr;
    SkinnedMeshRenderer* mesh = body ? body->GetComponent<SkinnedMeshRenderer>() : nullptr;
    if (stageMesh == nullptr || mesh == nullptr) {
        Log::Error("Animal: no body mesh \"" + type + "\" to grow into from \"" + stagePath + "\"");
        return;
    }
    mesh->mesh = stageMesh->mesh;
    mesh->materials = stageMesh->materials;
}

// A barn decides the breed alone, even when it names none; the player's equipped items are read
// only for an animal without a barn. The chosen breed is then checked against the template for the
// current stage, with stage 1 as the lowest, and the type's own name serves as the default breed.
std::string Animal::Breed() const {
    std::string breed;
    if (HasBarn()) {
        if (const std::string* worn = BarnBreed()) {
            breed = *worn;
        }
    } else if (Gameplay* gameplay = Round(); gameplay != nullptr && gameplay->player) {
        if (const Player* farmer = gameplay->player->GetComponent<Player>();
            farmer != nullptr && farmer->userData.equippedItems) {
            // The entry can be absent, or present with no breed in it, so both are tested before
            // the double dereference.
            if (const auto* worn = FindEntry(*farmer->userData.equippedItems, type); worn && *worn) {
                breed = **worn;
            }
        }
    }
    // A hand-edited profile may name no breed for the kind, or one the game does not have.
    if (breed.empty() || !Resources::TemplateExists(TamePath(breed, std::max(tameLevel, 1)))) {
        if (!breed.empty()) {
            Log::Warning("Animal: no breed \"" + breed + "\" of \"" + type + "\"; the default breed instead");
        }
        breed = type;
    }
    return breed;
}

// Type "T", breed "B" and stage 2 give "Animal/Tame/T/B2"; the default breed gives
// "Animal/Tame/T/T2".
std::string Animal::TamePath(std::string_view breed, int stage) const {
    return "Animal/Tame/" + type + "/" + std::string(breed) + std::to_string(stage);
}

// Counts the children of the round's wilds object and writes the number to the player's text. It
// does nothing while any of these is missing.
void Animal::ShowWildCount(bool excludingThis) {
    Gameplay* gameplay = Round();
    if (gameplay == nullptr || !gameplay->player || !gameplay->wilds) {
        return;
    }
    const Player* farmer = gameplay->player->GetComponent<Player>();
    if (farmer == nullptr || !farmer->wildText) {
        return;
    }
    int count = gameplay->wilds->ChildCount();
    // The parent is checked so that an animal outside the wilds object takes nothing off. With 5
    // children, one of them this dying animal, the text reads 4.
    if (excludingThis && Object()->Parent() == gameplay->wilds.Get()) {
        count -= 1;
    }
    farmer->wildText->text = std::to_string(count);
}

// Dust is decoration, so a missing template is passed over without a log line.
void Animal::PlaceDust(const Vec3& position, const Vec3& scale) const {
    SceneObject* dustTemplate = Resources::LoadTemplate("Material/Dust");
    if (dustTemplate == nullptr) {
        return;
    }
    SceneObject* puff = Instantiate(dustTemplate, position, dustTemplate->Rotation());
    puff->SetLocalScale(scale);
}

// Reads the state without changing it. The position is null while there is no body, and the target
// is null when none is set.
nlohmann::json Animal::DumpState() const {
    nlohmann::json state = nlohmann::json::object();
    state["type"] = type;
    state["level"] = level;
    state["tameLevel"] = tameLevel;
    state["growTime"] = Tidy(growTime);
    state["animalSpeed"] = Tidy(animalSpeed);
    state["moveDistance"] = Tidy(moveDistance);
    state["fullHealth"] = Tidy(fullHealth);
    state["baseFullHealth"] = Tidy(baseFullHealth);
    state["currentHealth"] = Tidy(currentHealth);
    state["isStopped"] = isStopped;
    state["behaviorTime"] = Tidy(behaviorTime);
    state["seekTime"] = Tidy(seekTime);
    state["dustTime"] = Tidy(dustTime);
    state["isSeek"] = isSeek;
    // Body and root are reported separately, because the path agent sits on the body and can carry
    // it away from the root.
    state["position"] = animalCharacter ? VectorJson(animalCharacter->Position()) : nlohmann::json(nullptr);
    state["root"] = VectorJson(Object()->Position());
    state["flag"] = CurrentFlag();
    state["target"] = target ? nlohmann::json(target->Path()) : nlohmann::json(nullptr);
    return state;
}
