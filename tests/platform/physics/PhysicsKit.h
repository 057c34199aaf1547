#pragma once

#include "core/Maths.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"
#include "support/HeadlessWorld.h"

#include <string>
#include <vector>

// Small pieces shared by the physics tests. Frames last exactly one 0.02 s fixed step, so the frame
// count is the number of the step.
namespace physics_kit {

inline HeadlessWorld::Options OneStepPerFrame() {
    HeadlessWorld::Options options;
    options.registerContent = false;
    options.frameSeconds = 0.02;
    return options;
}

struct Note {
    long long step = 0;
    char kind = '?'; // 'E'nter, 'S'tay, 'L'eave
    std::string self;
    std::string other;
};

// Writes down every trigger notification its object receives.
class TriggerLog final : public Component {
public:
    std::vector<Note>* notes = nullptr;

private:
    void Write(char kind, Collider& other) {
        notes->push_back({Time::FrameCount(), kind, Object()->Name(), other.Object()->Name()});
    }
    void OnTriggerEnter(Collider& other) override { Write('E', other); }
    void OnTriggerStay(Collider& other) override { Write('S', other); }
    void OnTriggerLeave(Collider& other) override { Write('L', other); }
};

// Places its object at start + perStep * (step number) in every fixed step, before the physics runs,
// and, when it turns, turned by turnPerStep * (step number) degrees about the vertical.
class StepMover final : public Component {
public:
    Vec3 start{0.0f};
    Vec3 perStep{0.0f};
    float turnPerStep = 0.0f;

    static Vec3 PositionAt(const Vec3& start, const Vec3& perStep, long long step) {
        return start + perStep * static_cast<float>(step);
    }
    static Quat TurnAt(float turnPerStep, long long step) {
        return Maths::Euler(0.0f, turnPerStep * static_cast<float>(step), 0.0f);
    }

private:
    void FixedUpdate() override {
        Object()->SetPosition(PositionAt(start, perStep, Time::FrameCount()));
        if (turnPerStep != 0.0f) {
            Object()->SetRotation(TurnAt(turnPerStep, Time::FrameCount()));
        }
    }
};

// The steps at which `self` was told `kind` about `other`.
inline std::vector<long long> Steps(const std::vector<Note>& notes, const std::string& self, char kind,
                                    const std::string& other) {
    std::vector<long long> steps;
    for (const Note& note : notes) {
        if (note.self == self && note.kind == kind && note.other == other) {
            steps.push_back(note.step);
        }
    }
    return steps;
}

inline std::vector<long long> Range(long long first, long long last) {
    std::vector<long long> steps;
    for (long long step = first; step <= last; ++step) {
        steps.push_back(step);
    }
    return steps;
}

inline SceneObject* MakeBox(const std::string& name, const Vec3& position, SceneObject* parent = nullptr,
                            const Vec3& size = Vec3(1.0f), const Vec3& center = Vec3(0.0f, 0.5f, 0.0f)) {
    SceneObject* object = SceneObject::Create(name, parent);
    object->SetLocalPosition(position);
    auto* box = object->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetCenter(center);
    return object;
}

} // namespace physics_kit
