// The farmer's frame update: work, walking and running with the joystick or the keys, dust puffs,
// the camera rig following the body, and taps that select constructions.
#include "constructions/Construction.h"
#include "core/AnimationFlags.h"
#include "platform/animation/Animator.h"
#include "platform/navigation/PathAgent.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Input.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UserInterface.h"
#include "player/Player.h"

#include <cmath>

namespace {

constexpr float RunMultiplier = 1.5f;
constexpr float RunEnergyPerSecond = 10.0f;
constexpr float CameraFollow = 10.0f; // fraction of the way per second the camera closes in

bool FlagSet(const Animator* animator, std::string_view flag) {
    return animator != nullptr && animator->GetBool(flag);
}

} // namespace

void Player::Update() {
    if (isStopped) {
        return;
    }
    ShowDay();
    ReadKeys();
    if (pathAgent) {
        if (target) {
            WorkStep();
        }
        Move();
    }
    // Taps by mouse and by touch; a device that reports a touch as a mouse press too only repeats
    // the same selection.
    if (Input::GetMouseButtonDown(0)) {
        TapAt(Input::MousePosition());
    }
    if (Input::TouchCount() > 0) {
        const Touch touch = Input::GetTouch(Input::TouchCount() - 1);
        if (touch.phase == TouchPhase::Began) {
            TapAt(touch.position);
        }
    }
}

void Player::TapAt(const Vec2& screenPoint) {
    // A tap on a button (the display's, or a construction panel's) is the interface's alone: it must
    // not also select what stands behind it and send the farmer there.
    if (const UserInterface* ui = UserInterface::Current();
        ui != nullptr && ui->IsPointerOverInterface(screenPoint)) {
        return;
    }
    const Camera* camera = playerCamera.Get();
    RaycastHit hit;
    if (camera == nullptr || !Physics::RaycastFromScreen(*camera, screenPoint, hit) ||
        hit.object == nullptr) {
        return;
    }
    SceneObject* tapped = hit.object->Parent() != nullptr ? hit.object->Parent() : hit.object;
    if (tapped->layer == Construction::Layer) {
        SelectConstruction(tapped);
    }
}

void Player::SelectConstruction(SceneObject* tapped) {
    if (selectedObject && selectedObject.Get() != tapped) {
        if (auto* previous = selectedObject->GetComponent<Construction>()) {
            previous->Selected(false);
        }
    }
    selectedObject = tapped;
    auto* construction = tapped->GetComponent<Construction>();
    if (construction == nullptr) {
        return;
    }
    construction->Selected(true);
    // Through StartBuild, so that a site waiting to be built is refunded when he leaves it.
    if (construction->currentHealth != construction->fullHealth && target.Get() != tapped) {
        StartBuild(tapped);
    }
}

bool Player::IsRunButtonHeld() const {
    // On a desktop Shift runs, and on a gamepad a shoulder button.
    if (Input::GetKey("Left Shift") || Input::GetKey("Right Shift") || Input::GetKey("Gamepad Shoulder")) {
        return true;
    }
    if (!runButton) {
        return false;
    }
    const auto* rect = runButton->Object()->GetComponent<RectTransform>();
    if (rect == nullptr || !runButton->Object()->ActiveInHierarchy()) {
        return false;
    }
    const ScreenRect area = rect->GetScreenRect();
    const Vec2 centre = area.Centre();
    const Vec2 half = area.Size() * 0.5f;
    auto inside = [&](const Vec2& point) {
        return std::abs(point.x - centre.x) <= half.x && std::abs(point.y - centre.y) <= half.y;
    };
    if (Input::GetMouseButton(0) && inside(Input::MousePosition())) {
        return true;
    }
    // A finger lifted in this frame no longer holds the button: the farmer walks again at once.
    for (int i = 0; i < Input::TouchCount(); ++i) {
        const Touch touch = Input::GetTouch(i);
        if (touch.phase != TouchPhase::Ended && touch.phase != TouchPhase::Canceled &&
            inside(touch.position)) {
            return true;
        }
    }
    return false;
}

void Player::Move() {
    SceneObject* body = playerCharacter.Get();
    PathAgent* agent = pathAgent.Get();
    if (body == nullptr || agent == nullptr) {
        return;
    }
    const float stepHeight = playerCollider ? playerCollider->Center().y : 0.5f;
    const float width = playerCollider ? playerCollider->Size().x : 1.0f;

    if (!target) {
        float horizontal = Input::GetAxis("Horizontal");
        float vertical = Input::GetAxis("Vertical");
        if (joystick) {
            horizontal += joystick->Horizontal();
            vertical += joystick->Vertical();
        }
        const Vec3 direction = Maths::Normalize(Vec3(horizontal, 0.0f, vertical));
        agent->SetDestination(body->Position() + direction * stepHeight);
    }

    const Animator* animator = animationController.Get();
    if (Maths::Magnitude(agent->Velocity()) > 0.0f) {
        dustTime -= Time::DeltaTime();
        if (dustTime <= 0.0f) {
            dustTime = agent->speed > 0.0f ? 0.5f / agent->speed : 0.5f;
            if (SceneObject* dust = Resources::LoadTemplate(DustPath)) {
                dust->SetPosition(body->Position() - body->Forward() * (width * 0.5f));
                SceneObject* puff = Instantiate(dust);
                puff->SetLocalScale(puff->LocalScale() * width);
            }
        }
        if (currentEnergy > 0.0f && IsRunButtonHeld()) {
            currentEnergy = std::max(0.0f, currentEnergy - RunEnergyPerSecond * Time::DeltaTime());
            if (energyBar) {
                energyBar->fillAmount = fullEnergy > 0.0f ? currentEnergy / fullEnergy : 0.0f;
            }
            if (!FlagSet(animator, AnimationFlags::IsRunning)) {
                agent->speed = playerMovementSpeed * RunMultiplier;
                AnimationUpdate(AnimationFlags::IsRunning);
            }
        } else if (!FlagSet(animator, AnimationFlags::IsWalking)) {
            agent->speed = playerMovementSpeed;
            AnimationUpdate(AnimationFlags::IsWalking);
        }
    } else if (FlagSet(animator, AnimationFlags::IsWalking)) {
        AnimationUpdate("");
    }

    if (SceneObject* rig = playerCameraMovement.Get()) {
        rig->SetPosition(Maths::Lerp(rig->Position(), body->Position(), CameraFollow * Time::DeltaTime()));
    }
}
