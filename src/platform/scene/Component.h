#pragma once

#include "platform/scene/Ref.h"
#include "platform/scene/Sequence.h"

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>

class SceneObject;
class Scene;
class Collider;
struct PointerEvent;

// Behaviour attached to a scene object. Every callback is optional; the scene calls them in the
// frame order of Engine (input, fixed steps with triggers, starts, updates, sequences, late updates,
// rendering, end-of-frame sequences, end-of-frame destruction).
//
// Components are copyable: cloning a template copies each component with its configured values,
// and every Ref in it that points into the template is pointed at the matching part of the clone.
class Component : public EngineObject {
public:
    Component() = default;
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    ~Component() override;

    // The scene object this component is attached to.
    SceneObject* Object() const { return object; }

    bool IsEnabled() const { return enabled; }
    void SetEnabled(bool value);
    // Enabled and on an object active in the hierarchy.
    bool IsActiveAndEnabled() const;

    // Runs `sequence` at once up to its first wait; it then resumes between frames until it ends
    // or this component is destroyed.
    SequenceId StartSequence(Sequence sequence);
    void StopSequence(SequenceId id);
    void StopAllSequences();

    // Copies this component for a clone; the copy is not attached yet.
    std::unique_ptr<Component> CloneComponent() const { return cloner(*this); }

    // The component as a T, or nullptr. Each component knows its own class (SceneObject::AddComponent
    // tells it), so for a final T comparing that tells the kind without a cast; other kinds are cast.
    template <class T> static T* As(Component* component) {
        using Kind = std::remove_cv_t<T>;
        if constexpr (std::is_final_v<Kind>) {
            return component->ownKind == &KindTag<Kind> ? static_cast<T*>(component) : nullptr;
        } else {
            return dynamic_cast<T*>(component);
        }
    }

protected:
    friend class SceneObject;
    friend class Scene;
    friend class Engine;
    friend class PhysicsWorld;
    friend class Collider;
    friend class RigidBody;
    friend class UserInterface;
    friend class SceneGraphAccess;

    // Called when the object is created or cloned while active (or first activated later).
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    // Once, before the first frame update, in the frame after the component was created.
    virtual void Start() {}
    // The empty defaults note that they are empty, so the engine stops calling them.
    virtual void Update() { emptyCallbacks |= 1u << UpdateList; }
    virtual void LateUpdate() { emptyCallbacks |= 1u << LateUpdateList; }
    virtual void FixedUpdate() { emptyCallbacks |= 1u << FixedUpdateList; }
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    // The empty default notes that it is empty, so the physics world stops calling it.
    virtual void OnTriggerStay(Collider& /*other*/) { emptyCallbacks |= EmptyTriggerStay; }
    // Stay notifications from several colliders in a row, when nothing else hears them in between:
    // the same as OnTriggerStay(*others[i]) for each i below the number returned, which is at least
    // 1. An override that takes several at once returns just after a call that may have changed
    // anything outside the component itself, so that the world looks at the pairs again.
    virtual std::size_t OnTriggerStays(Collider* const* others, std::size_t count);
    virtual void OnTriggerLeave(Collider& /*other*/) {}
    virtual void OnDestroy() {}
    // Pointer drags that began on this component's object (world objects with colliders, and
    // interface elements). A begin handler may clear event.dragTarget to refuse the drag. The default
    // begin handler (in PointerEvent.cpp) tells the interface to offer the drag to the parent.
    virtual void OnBeginDrag(PointerEvent& event);
    virtual void OnDrag(PointerEvent& /*event*/) {}
    virtual void OnEndDrag(PointerEvent& /*event*/) {}

private:
    using Cloner = std::unique_ptr<Component> (*)(const Component&);
    // One per class: its address names the class.
    template <class T> static constexpr char KindTag = 0;

    // The scene's lists of components the engine calls each frame (see Scene::CallbackList).
    enum CallbackListKind : unsigned {
        UpdateList,
        LateUpdateList,
        FixedUpdateList,
        StartList,
        CallbackListCount
    };

    SceneObject* object = nullptr;
    Cloner cloner = nullptr;
    const char* ownKind = nullptr; // &KindTag<the component's own class>; copied into clones
    bool enabled = true;
    bool created = false;       // OnCreate has run
    bool started = false;       // Start has run
    bool enabledCalled = false; // OnEnable ran more recently than OnDisable
    bool destroyed = false;
    long long createdFrame = 0;
    std::size_t registryIndex = static_cast<std::size_t>(-1); // slot in the scene's registry
    std::size_t listIndex[CallbackListCount] = {static_cast<std::size_t>(-1), static_cast<std::size_t>(-1),
                                                static_cast<std::size_t>(-1), static_cast<std::size_t>(-1)};
    static constexpr unsigned EmptyTriggerStay = 1u << CallbackListCount;
    static constexpr unsigned OneStayAtATime = 2u << CallbackListCount; // OnTriggerStays not overridden
    // Which of the physics engine's own kinds this is, so that it can tell colliders and bodies among
    // a scene's components without a cast. Copied into clones.
    enum class PhysicsRole : unsigned char { None, Collider, Body };
    PhysicsRole physicsRole = PhysicsRole::None;
    unsigned emptyCallbacks = 0; // bits by CallbackListKind, and the two above: callbacks found to be
                                 // the default
};
