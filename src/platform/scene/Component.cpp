/*
 * Keeps a component's enabled state in step with its OnCreate, OnEnable and OnDisable callbacks,
 * and passes sequence requests to the current engine. Callbacks run only for a live component on
 * an active object in a scene; elsewhere just the flag changes.
 */
#include "platform/scene/Component.h"

#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

// Only configuration is copied. The attachment, the lifecycle flags and the list slots keep their
// defaults, so a clone goes through OnCreate and Start itself.
Component::Component(const Component& other)
    : EngineObject(other), cloner(other.cloner), ownKind(other.ownKind), enabled(other.enabled),
      physicsRole(other.physicsRole) {}

Component::~Component() = default;

// Handles just the first collider and returns 1, so the caller has to offer the rest again; count
// is at least 1.
std::size_t Component::OnTriggerStays(Collider* const* others, std::size_t /*count*/) {
    emptyCallbacks |= OneStayAtATime;
    OnTriggerStay(*others[0]);
    return 1;
}

bool Component::IsActiveAndEnabled() const {
    return enabled && !destroyed && object != nullptr && object->ActiveInHierarchy();
}

void Component::SetEnabled(bool value) {
    if (enabled == value) {
        return;
    }
    enabled = value;
    if (object == nullptr || object->GetScene() == nullptr || destroyed || !object->ActiveInHierarchy()) {
        return;
    }
    if (value) {
        if (!created) {
            created = true;
            OnCreate();
        }
        // Tested again because OnCreate may have disabled or destroyed this component, or already
        // caused OnEnable to run.
        if (enabled && !enabledCalled && !destroyed) {
            enabledCalled = true;
            OnEnable();
        }
    } else if (enabledCalled) {
        enabledCalled = false;
        OnDisable();
    }
}

SequenceId Component::StartSequence(Sequence sequence) {
    Engine* engine = Engine::Current();
    if (engine == nullptr || destroyed || object == nullptr || object->GetScene() == nullptr) {
        return 0; // a template or a dead component runs nothing; the sequence is dropped
    }
    return engine->StartSequence(*this, std::move(sequence));
}

void Component::StopSequence(SequenceId id) {
    if (Engine* engine = Engine::Current()) {
        engine->StopSequence(id);
    }
}

void Component::StopAllSequences() {
    if (Engine* engine = Engine::Current()) {
        engine->StopSequencesOf(*this);
    }
}
