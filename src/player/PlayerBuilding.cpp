// The farmer's side of building: walking to a construction, facing it, working on it, and the cost
// flow (paid at the drop, refunded when a site is abandoned, kept once built).
#include "constructions/Construction.h"
#include "constructions/Defense.h"
#include "constructions/Wall.h"
#include "core/AnimationFlags.h"
#include "core/Random.h"
#include "platform/audio/Audio.h"
#include "platform/navigation/PathAgent.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Input.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/Text.h"
#include "player/Player.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr float WorkDistance = 1.5f;   // the farmer works within this distance of the construction
constexpr float WorkAngle = 30.0f;     // ... and facing it within this angle
constexpr float TurnAngle = 15.0f;     // further off than this he turns towards it
constexpr float TurnSpeed = 360.0f;    // degrees a second of game time (6 a frame at 60 frames/s)
constexpr float BuildSeconds = 1.0f;   // work to build a site
constexpr float RepairFraction = 0.2f; // of full health per second of repair

// Null in gives null out, so a cleared or expired target can be passed on without a test.
Construction* ConstructionOf(const SceneObject* object) {
    return object != nullptr ? object->GetComponent<Construction>() : nullptr;
}

// A site is a construction with neither flag set. With buildingStructure set it gets repaired, and
// with isDestroyed set it is a ruin; neither of those is refunded or removed.
bool IsSite(const Construction* construction) {
    return construction != nullptr && !construction->buildingStructure && !construction->isDestroyed;
}

void Show(const Ref<Button>& button, bool shown) {
    if (button) {
        button->Object()->SetActive(shown);
    }
}

// A world canvas of a construction's panel, facing the farmer's camera.
void PrepareWorldCanvas(SceneObject* node, Camera* camera, float height) {
    if (node == nullptr) {
        return;
    }
    if (auto* canvas = node->GetComponent<Canvas>()) {
        canvas->eventCamera = camera;
        // The half unit is headroom above the construction: a height of 2 gives a rect of 1000 by
        // 2500 and a centre at 1.25. A node without a canvas is still moved.
        canvas->SetRectSize(Vec2(1000.0f, (height + 0.5f) * 1000.0f));
    }
    node->SetLocalPosition(Vec3(0.0f, (height + 0.5f) * 0.5f, 0.0f));
}

} // namespace

// Makes the given object the target; WorkStep does the rest frame by frame. Choosing the current
// site again neither refunds nor destroys it, but its build time starts afresh.
void Player::StartBuild(SceneObject* other) {
    Show(cancelButton, true);
    if (Construction* current = ConstructionOf(target.Get()); IsSite(current) && target.Get() != other) {
        // GoldUpdate takes the new total, not the difference: with 50 gold and a cost of 30 it is
        // given 80. The cost must be read before the site is destroyed.
        GoldUpdate(currentGold + current->cost);
        DestroyImmediate(target.Get());
    }
    target = other;
    Construction* construction = ConstructionOf(other);
    if (!IsSite(construction)) {
        return; // a repair (or a ruin): the work step takes it from here
    }

    construction->thisOwner = this;
    construction->information = other->Find("Information");
    construction->repair = other->Find("Repair");
    if (construction->information) {
        construction->information->SetActive(false);
    }
    if (construction->repair) {
        construction->repair->SetActive(false);
    }
    Camera* camera = playerCamera.Get();
    PrepareWorldCanvas(other->Find("Information/WorldUserInterface"), camera, construction->height);
    PrepareWorldCanvas(other->Find("Repair"), camera, construction->height);
    if (auto* defense = dynamic_cast<Defense*>(construction)) {
        defense->upgradeButton = other->Find("Information/WorldUserInterface/UpgradeButton");
        if (defense->upgradeButton) {
            if (SceneObject* label = defense->upgradeButton->Find("Text")) {
                if (auto* text = label->GetComponent<Text>()) {
                    text->text = std::to_string(defense->upgradeCost) + "$";
                }
            }
        }
    }
    // Only a site gets here, so a repair never touches the timer.
    buildingTime = BuildSeconds;
}

// True from the moment a site becomes the target, even while the farmer is still walking to it,
// and false during a repair.
bool Player::IsBuildingSite() const {
    return IsSite(ConstructionOf(target.Get()));
}

// Ends the work without a refund. WorkStep calls it in the middle of its own frame, so the target
// is already null when control returns there.
void Player::FinishBuild() {
    Show(cancelButton, false);
    SceneObject* built = target.Get();
    Construction* construction = ConstructionOf(built);
    if (construction != nullptr) {
        if (auto* wall = built->GetComponent<Wall>()) {
            walls.emplace_back(wall);
        }
        construction->Spawn();
    }
    target = nullptr;
    if (playerAudio) {
        playerAudio->Stop();
    }
    buildingTime = 0.0f;
    AnimationUpdate("");
}

// Only an unbuilt site is refunded and destroyed. A construction under repair stays as it is, with
// the health gained so far, and merely stops being the target.
void Player::CancelBuild() {
    Show(cancelButton, false);
    if (Construction* construction = ConstructionOf(target.Get()); IsSite(construction)) {
        GoldUpdate(currentGold + construction->cost);
        DestroyImmediate(target.Get());
        buildingTime = 0.0f;
    }
    target = nullptr;
    if (playerAudio) {
        playerAudio->Stop();
    }
    AnimationUpdate("");
}

// The setting flips even when there is no button to show it on; the icon and label then follow the
// new value.
void Player::RepairButton() {
    isAutoRepair = !isAutoRepair;
    if (!repairButton) {
        return;
    }
    SceneObject* button = repairButton->Object();
    if (auto* image = button->GetComponent<Image>()) {
        if (const Sprite* sprite = Image::FromSheet(IconSheetPath, isAutoRepair ? 1 : 0)) {
            image->sprite = sprite;
        }
    }
    if (auto* label = button->GetComponentInChildren<Text>(true)) {
        label->text = std::string("Auto\nRepair:\n") + (isAutoRepair ? "ON" : "OFF");
    }
}

// Update runs this before Move, while a target is set. One frame goes through the steps in order:
// cancel, walk until within reach, work if facing closely enough, then turn. Each early return
// leaves the later steps to another frame.
void Player::WorkStep() {
    SceneObject* body = playerCharacter.Get();
    PathAgent* agent = pathAgent.Get();
    if (!target || body == nullptr || agent == nullptr) {
        return;
    }
    // For a finished repair, a ruin or a target without a construction: it lets go of the target
    // but refunds and destroys nothing, unlike CancelBuild.
    auto stopWorking = [this] {
        Show(cancelButton, false);
        if (playerAudio) {
            playerAudio->Stop();
        }
        target = nullptr;
        AnimationUpdate("");
    };

    // Pushing right or up cancels the work.
    float push = Input::GetAxis("Horizontal") + Input::GetAxis("Vertical");
    if (joystick) {
        push += joystick->Horizontal() + joystick->Vertical();
    }
    if (push > 0.0f) {
        CancelBuild();
        return;
    }

    const Vec3 bodyPosition = body->Position();
    const Vec3 targetPosition = target->Position();
    if (Maths::Distance(targetPosition, bodyPosition) > WorkDistance) {
        if (playerAudio) {
            playerAudio->Stop();
        }
        // Move leaves the destination alone while there is a target, so this one holds.
        agent->SetDestination(targetPosition);
        return;
    }

    // Move takes any velocity above zero for walking, so the agent is halted on every frame within
    // reach.
    agent->SetVelocity(Vec3(0.0f));
    const Vec3 toTarget = targetPosition - bodyPosition;
    // The work angle is wider than the turn angle, so between 15 and 30 degrees he works and turns
    // at once. Starting 100 degrees off at 6 a frame, he is at 28 after 12 turns and begins to
    // work, then stops turning at 10.
    if (Maths::Angle(body->Forward(), toTarget) <= WorkAngle) {
        // Playing only when silent lets the clip run on instead of restarting every frame.
        if (playerAudio && !playerAudio->IsPlaying()) {
            playerAudio->Play();
        }
        AnimationUpdate(AnimationFlags::IsBuilding);
        dustTime -= Time::DeltaTime();
        if (dustTime <= 0.0f) {
            dustTime = Time::DeltaTime();
            if (SceneObject* dust = Resources::LoadTemplate(DustPath)) {
                const float x = Random::Range(-0.5f, 0.5f);
                const float y = Random::Range(0.0f, 1.0f);
                const float z = Random::Range(-0.5f, 0.5f);
                dust->SetPosition(targetPosition + Vec3(x, y, z));
                Instantiate(dust);
            }
        }
        Construction* construction = ConstructionOf(target.Get());
        if (construction == nullptr) {
            stopWorking();
        } else if (construction->buildingStructure) {
            // A fifth of full health a second: from 40% the repair takes 3 seconds. The cap makes
            // the last step land exactly on fullHealth, which the equality test below relies on.
            construction->currentHealth = std::min(
                construction->fullHealth,
                construction->currentHealth + construction->fullHealth * RepairFraction * Time::DeltaTime());
            if (construction->currentHealth == construction->fullHealth) {
                stopWorking();
            }
        } else if (construction->isDestroyed) {
            stopWorking();
        } else {
            // Time counts down only in reach and facing the site, so walking and the first part of
            // the turn cost none of it.
            buildingTime -= Time::DeltaTime();
            if (buildingTime <= 0.0f) {
                FinishBuild();
            }
        }
    } else if (playerAudio) {
        playerAudio->Stop();
    }

    // The turn follows game time: a paused game holds him still, and a long frame never swings him
    // past the work.
    if (!target) {
        // The work above may have finished and cleared the target.
        return;
    }
    const float off = Maths::Angle(body->Forward(), target->Position() - body->Position());
    if (off > TurnAngle) {
        const bool clockWise =
            ClockWise(body->Position(), body->Position() + body->Forward(), target->Position());
        const float step = std::min(off, TurnSpeed * Time::DeltaTime());
        body->Rotate(Vec3(0.0f, clockWise ? step : -step, 0.0f));
    }
}

// The sign of the triangle's area on the ground plane; heights are ignored. With a at the origin,
// b at z = 1 and c at x = 1 the sum is 1, so the turn is positive. Points in one line give 0 and
// so a negative turn, as for a target straight behind.
bool Player::ClockWise(const Vec3& a, const Vec3& b, const Vec3& c) {
    return (b.z - a.z) * c.x + (c.z - b.z) * a.x + (a.z - c.z) * b.x > 0.0f;
}
