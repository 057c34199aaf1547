/*
 * Builds the pet's body from the template of its kind and then, frame by frame, sends it after the
 * farmer, with dust, cries and gait flags on the way. The start launches a sequence that makes the
 * body, waits for the end of the frame and then adds the path agent. `isStopped` gates the rest:
 * it is true until that sequence finishes and again once an end pose is taken. Each pose must be
 * set before the flag is raised, because flag changes are ignored while it is true.
 */
#include "animals/Pet.h"

#include "core/AnimationFlags.h"
#include "core/Random.h"
#include "platform/animation/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/navigation/PathAgent.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace {

constexpr float AudioMinDistance = 2.5f;
constexpr float AudioMaxDistance = 5.0f;
constexpr float AgentAngularSpeed = 360.0f;
constexpr float AgentAcceleration = 2147483648.0f; // at full speed at once
constexpr float AgentHeight = 0.1f;
constexpr float AgentRadius = 0.05f;
// At 3 units a second a puff comes every 0.17 s, at 4.5 every 0.11 s, so the puffs lie about half
// a unit apart at either gait.
constexpr float DustSpacing = 0.5f; // seconds per unit of agent speed between puffs
constexpr float CryLeast = 4.0f;
constexpr float CryMost = 6.0f;
constexpr int StepLeast = -3; // whole units round the farmer, the upper bound excluded
constexpr int StepMost = 3;

} // namespace

Pet::Pet(const Pet& other) = default;

void Pet::Initialization(SceneObject* newPlayerCharacter, std::string newType) {
    type = std::move(newType);
    playerCharacter = newPlayerCharacter;
}

void Pet::Start() {
    // Holds `Update` back from following and crying until the sequence has given the body its
    // agent.
    isStopped = true;
    Spawn();
}

void Pet::Spawn() {
    StartSequence(SpawnSequence());
}

Sequence Pet::SpawnSequence() {
    SceneObject* root = Object();
    // The kind names three resources: "Dog" gives "Animal/Pet/Dog", "Animal/Pet/DogAnimation" and
    // "Animal/Pet/DogAudio".
    const std::string folder = "Animal/Pet/" + type;
    const SceneObject* characterTemplate = Resources::LoadTemplate(folder);
    // Without a template the sequence ends here with `isStopped` still true, so the pet stays
    // without a body and silent.
    if (characterTemplate == nullptr) {
        Log::Error("Pet: no character template \"" + folder + "\"");
        co_return;
    }
    animalCharacter = Instantiate(characterTemplate, root->Position(), characterTemplate->Rotation());
    SceneObject* body = animalCharacter.Get();
    animationController = body->GetComponentInChildren<Animator>(true);
    if (animationController) {
        animationController->SetController(std::string_view(folder + "Animation"));
        animationController->speed = 1.0f;
    }
    AudioSource* audio = body->AddComponent<AudioSource>();
    audio->clip = Resources::Load<AudioClip>(folder + "Audio");
    audio->playOnCreate = false;
    audio->spatialBlend = 1.0f;
    audio->minDistance = AudioMinDistance;
    audio->maxDistance = AudioMaxDistance;
    animalAudio = audio;
    co_await WaitForEndOfFrame();

    // The body may have been destroyed during the wait, by `Remove` for one, so it is fetched
    // again through the reference.
    body = animalCharacter.Get();
    if (body == nullptr) {
        co_return;
    }
    body->SetParent(root, false);
    body->SetLocalPosition(Maths::Zero);
    body->SetLocalRotation(Maths::Identity);
    body->SetLocalScale(Maths::One);
    body->layer = root->layer;
    PathAgent* agent = body->AddComponent<PathAgent>();
    agent->speed = WalkSpeed;
    agent->angularSpeed = AgentAngularSpeed;
    agent->acceleration = AgentAcceleration;
    agent->height = AgentHeight;
    agent->radius = AgentRadius;
    pathAgent = agent;
    body->AddComponent<RigidBody>();
    // Comes last, so that following starts only with the agent set up.
    isStopped = false;
}

void Pet::Update() {
    if (!isStopped) {
        if (pathAgent) {
            Follow();
        }
        // The timer starts at zero, so the first cry comes on the first running frame, later ones
        // 4 to 6 seconds apart.
        audioTime -= Time::DeltaTime();
        if (audioTime <= 0.0f) {
            if (animalAudio) {
                animalAudio->Play();
            }
            audioTime = Random::Range(CryLeast, CryMost);
        }
    }
    // Stands outside the `isStopped` test: a posed pet goes too once its farmer is gone.
    if (!playerCharacter) {
        Remove();
    }
}

void Pet::Follow() {
    PathAgent* agent = pathAgent.Get();
    SceneObject* body = animalCharacter.Get();
    if (body == nullptr) {
        return;
    }
    // Read once, before any new destination, so dust, gait and the pause below agree within the
    // frame.
    const bool moving = agent->Velocity() != Vec3(0.0f);
    if (moving) {
        dustTime -= Time::DeltaTime();
        if (dustTime <= 0.0f) {
            dustTime = DustSpacing / agent->speed;
            if (const SceneObject* dust = Resources::LoadTemplate("Material/Dust")) {
                SceneObject* puff =
                    Instantiate(dust, body->Position() - body->Forward() * 0.25f, dust->Rotation());
                puff->SetLocalScale(dust->LocalScale() * 0.5f);
            }
        }
    }
    const SceneObject* farmer = playerCharacter.Get();
    if (farmer == nullptr || Maths::Distance(body->Position(), farmer->Position()) <= FollowDistance) {
        return; // near the farmer nothing changes: the same flag, the same destination
    }
    // The gait comes from the farmer's own animation flag; without an animator the pet walks.
    const Animator* farmerAnimator = farmer->GetComponentInChildren<Animator>(true);
    const bool running = farmerAnimator != nullptr && farmerAnimator->GetBool(AnimationFlags::IsRunning);
    agent->speed = running ? RunSpeed : WalkSpeed;
    const std::string_view gait = running ? AnimationFlags::IsRunning : AnimationFlags::IsWalking;
    AnimationUpdate(moving ? gait : std::string_view());
    if (!moving) {
        // Counts down only while the pet stands too far off, so a walk under way is never
        // redirected from here.
        behaviorTime -= Time::DeltaTime();
        if (behaviorTime <= 0.0f) {
            behaviorTime = StepPause;
            const int x = Random::Range(StepLeast, StepMost);
            const int z = Random::Range(StepLeast, StepMost);
            // The offset is -3 to 2 on each axis. With the farmer at (10, 0, 5), drawing -3 and 2
            // gives (7, 0, 7), 3.6 units from him: still beyond `FollowDistance`, so another step
            // follows after the pause.
            MoveTo(farmer->Position() + Vec3(static_cast<float>(x), 0.0f, static_cast<float>(z)));
        }
    }
}

void Pet::MoveTo(const Vec3& location) {
    if (pathAgent) {
        pathAgent->SetDestination(location);
    }
}

void Pet::Remove() {
    if (animalCharacter) {
        DestroyImmediate(animalCharacter.Get());
    }
}

void Pet::Die() {
    StartSequence(DieSequence());
}

Sequence Pet::DieSequence() {
    // Must precede `isStopped`, or the pose would be dropped.
    AnimationUpdate(AnimationFlags::IsDying);
    isStopped = true;
    // A posed pet stands where it is: its agent no longer follows anything.
    if (pathAgent) {
        pathAgent->SetVelocity(Vec3(0.0f));
    }
    co_await WaitForSeconds(DyingSeconds);
}

void Pet::Win() {
    AnimationUpdate(AnimationFlags::IsWinning);
    isStopped = true;
    if (pathAgent) {
        pathAgent->SetVelocity(Vec3(0.0f));
    }
}

void Pet::Lose() {
    AnimationUpdate("");
    isStopped = true;
    if (pathAgent) {
        pathAgent->SetVelocity(Vec3(0.0f));
    }
}

void Pet::AnimationUpdate(std::string_view animation) {
    // Keeps the end pose from being replaced by a later call.
    if (isStopped || !animationController) {
        return;
    }
    animationController->SetOnly(animation);
}

std::string Pet::CurrentFlag() const {
    return animationController ? animationController->FlagOn() : "";
}

nlohmann::json Pet::DumpState() const {
    nlohmann::json state = nlohmann::json::object();
    state["type"] = type;
    state["isStopped"] = isStopped;
    state["behaviorTime"] = behaviorTime;
    state["dustTime"] = dustTime;
    state["audioTime"] = audioTime;
    // Null tells a pet without an agent from one whose speed is zero.
    state["speed"] = pathAgent ? nlohmann::json(pathAgent->speed) : nlohmann::json(nullptr);
    if (const SceneObject* body = animalCharacter.Get()) {
        const Vec3 at = body->Position();
        state["position"] = {at.x, at.y, at.z};
    } else {
        state["position"] = nullptr;
    }
    state["flag"] = CurrentFlag();
    return state;
}
