#pragma once

#include "core/Maths.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class Scene;

// A node of the scene tree: a name, a transform relative to its parent, an active flag, a physics
// layer, a tag, ordered children and components. Objects are owned by their parent (or the scene);
// everything else holds Ref<SceneObject>.
class SceneObject final : public EngineObject {
public:
    // A new object at the top of the loaded scene, or under `parent`.
    static SceneObject* Create(std::string name, SceneObject* parent = nullptr);
    // A new object that belongs to no scene: the root of a template the resource store keeps.
    static std::unique_ptr<SceneObject> CreateDetached(std::string name);

    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject() override;

    const std::string& Name() const { return name; }
    void SetName(std::string value) { name = std::move(value); }

    int layer = 0;   // physics layer, 0..31
    std::string tag; // free text, found with Scene::FindWithTag

    // Active flags: an object is active in the hierarchy when it and every ancestor are active.
    bool ActiveSelf() const { return activeSelf; }
    bool ActiveInHierarchy() const { return activeInHierarchy; }
    void SetActive(bool active);

    // Transform. Local values are relative to the parent; world values are derived.
    Vec3 LocalPosition() const { return localPosition; }
    Quat LocalRotation() const { return localRotation; }
    Vec3 LocalScale() const { return localScale; }
    Vec3 LocalEulerAngles() const { return Maths::EulerAngles(localRotation); }
    void SetLocalPosition(const Vec3& value) {
        localPosition = value;
        NoteMoved();
    }
    void SetLocalRotation(const Quat& value) {
        localRotation = glm::normalize(value);
        NoteMoved();
    }
    void SetLocalEulerAngles(const Vec3& degrees) {
        localRotation = Maths::Euler(degrees);
        NoteMoved();
    }
    void SetLocalScale(const Vec3& value) {
        localScale = value;
        NoteMoved();
    }
    // All three at once (the rotation normalised, as SetLocalRotation does). A placement that leaves
    // the local values exactly as they are counts as no move, so a pose held frame after frame moves
    // nothing. Bones are placed this way every frame, so the test is in line.
    void SetLocalPlacement(const Vec3& position, const Quat& rotation, const Vec3& scale) {
        SetNormalisedLocalPlacement(position, glm::normalize(rotation), scale);
    }
    // The same with the rotation already normalised (glm::normalize of the one SetLocalPlacement
    // would be given), for a placement set again and again.
    void SetNormalisedLocalPlacement(const Vec3& position, const Quat& normalised, const Vec3& scale) {
        if (!SameBits(position, localPosition) || !SameBits(normalised, localRotation) ||
            !SameBits(scale, localScale)) {
            Place(position, normalised, scale);
        }
    }

    // World values are kept until something on the way to the top moves (asked for very often).
    Vec3 Position() const { return (stale & PositionStale) != 0 ? WorkOutPosition() : cachedPosition; }
    Quat Rotation() const { return (stale & RotationStale) != 0 ? WorkOutRotation() : cachedRotation; }
    Vec3 EulerAngles() const { return Maths::EulerAngles(Rotation()); }
    Vec3 LossyScale() const;
    void SetPosition(const Vec3& world);
    void SetRotation(const Quat& world);
    void SetEulerAngles(const Vec3& degrees) { SetRotation(Maths::Euler(degrees)); }

    Vec3 Forward() const { return Maths::ForwardOf(Rotation()); }
    Vec3 Right() const { return Maths::RightOf(Rotation()); }
    Vec3 Up() const { return Maths::UpOf(Rotation()); }

    Mat4 LocalMatrix() const;
    Mat4 LocalToWorld() const { return (stale & MatrixStale) != 0 ? WorkOutMatrix() : worldMatrix; }
    Mat4 WorldToLocal() const { return (stale & InverseStale) != 0 ? WorkOutInverse() : inverseMatrix; }
    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
    Vec3 TransformDirection(const Vec3& local) const { return Rotation() * local; }

    // Turns by Euler angles about the object's own axes.
    void Rotate(const Vec3& eulerDegrees) { SetLocalRotation(localRotation * Maths::Euler(eulerDegrees)); }
    // Turns so that forward points at `target`.
    void LookAt(const Vec3& target, const Vec3& up = Maths::Up);

    // Hierarchy.
    SceneObject* Parent() const { return parent; }
    // Moves under `newParent` (nullptr: the top of the scene), keeping the world placement or the
    // local values as asked.
    void SetParent(SceneObject* newParent, bool keepWorldPlacement = true);
    int ChildCount() const { return static_cast<int>(children.size()); }
    SceneObject* Child(int index) const;
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    // The descendant at a node path relative to this object ("InfoBackground/HealthBar"), whether
    // active or not; nullptr when there is none.
    SceneObject* Find(std::string_view path) const;
    // The first descendant (depth first) with this name.
    SceneObject* FindDeep(std::string_view childName) const;
    bool IsChildOf(const SceneObject* ancestor) const;
    // Full path from the top of the scene ("UserInterface/MenuPanel/StartButton").
    std::string Path() const;

    Scene* GetScene() const { return scene; }

    // Components.
    template <class T, class... Args> T* AddComponent(Args&&... args);
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;
    int ComponentCount() const { return static_cast<int>(components.size()); }
    // Changes whenever a component is attached to or removed from this object, so that a cache of its
    // components (the physics world's list of who hears trigger notifications) can tell it is stale.
    std::uint32_t ComponentsVersion() const { return componentsVersion; }
    Component* ComponentAt(int index) const { return components[static_cast<std::size_t>(index)].get(); }

    bool survivesSceneLoads = false; // roots only: kept when another scene loads

    // Placement changes, counted in epochs that whoever follows them (the physics world) advances:
    // a change of an object's local placement or of its parent marks the object with the current
    // epoch, and every object above it as having something moved below it, so that what stood still
    // since an epoch is found without looking at it.
    std::uint64_t MovedEpoch() const { return movedEpoch; }
    std::uint64_t MovedBelowEpoch() const { return movedBelowEpoch; }
    static std::uint64_t TransformEpoch();
    // Starts a new epoch and gives the one that ended.
    static std::uint64_t AdvanceTransformEpoch();

private:
    friend class Scene;
    friend class Component;
    friend class Engine;
    friend class Resources;
    friend class SceneGraphAccess;

    explicit SceneObject(std::string objectName) : name(std::move(objectName)) {}

    Component* Attach(std::unique_ptr<Component> component);
    void SetSceneRecursive(Scene* owner);
    void PropagateActive(bool wasActive);
    // Works out activeInHierarchy again for this object and, where it changed (or `whole` asks),
    // for everything below it.
    void RefreshActiveInHierarchy(bool whole = false);
    std::unique_ptr<SceneObject> DetachFromParent();
    void NoteMoved();

    std::string name;
    bool activeSelf = true;
    bool destroyed = false;
    // Active, not destroyed, and so is every ancestor: kept up to date by every change of an active
    // flag, a parent or destruction, so asking costs nothing.
    bool activeInHierarchy = true;
    Vec3 localPosition{0.0f};
    Quat localRotation = Maths::Identity;
    Vec3 localScale{1.0f};
    SceneObject* parent = nullptr;
    Scene* scene = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children;
    std::vector<std::unique_ptr<Component>> components;
    std::uint32_t componentsVersion = 0;
    std::uint64_t movedEpoch = 0;
    std::uint64_t movedBelowEpoch = 0;
    // World placement, worked out when first asked after a move. A move of an object makes its own
    // and everything below it stale; an object all stale has everything below it all stale too (an
    // object's world values are only ever worked out from its parent's), so marking stops there.
    void MarkPlacementStale();
    void Place(const Vec3& position, const Quat& normalised, const Vec3& scale);
    // Bit for bit: -0 and 0 are different placements to whoever reads them.
    static bool SameBits(float a, float b) {
        return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
    }
    static bool SameBits(const Vec3& a, const Vec3& b) {
        return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
    }
    static bool SameBits(const Quat& a, const Quat& b) {
        return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z) && SameBits(a.w, b.w);
    }
    Vec3 WorkOutPosition() const;
    Quat WorkOutRotation() const;
    const Mat4& WorkOutMatrix() const;
    const Mat4& WorkOutInverse() const;
    // Which cached world values must be worked out again, one bit each, so that "all stale" is one test.
    static constexpr std::uint8_t MatrixStale = 1;
    static constexpr std::uint8_t InverseStale = 2;
    static constexpr std::uint8_t RotationStale = 4;
    static constexpr std::uint8_t PositionStale = 8;
    static constexpr std::uint8_t AllStale = MatrixStale | InverseStale | RotationStale | PositionStale;
    mutable std::uint8_t stale = AllStale;
    mutable Mat4 worldMatrix{1.0f};
    mutable Mat4 inverseMatrix{1.0f};
    mutable Quat cachedRotation = Maths::Identity;
    mutable Vec3 cachedPosition{0.0f};
};

// Clones `original` (a template or a live object) with its children and components into the loaded
// scene: the clone starts with the original's configured values, and references inside the original
// point into the clone.
SceneObject* Instantiate(const SceneObject* original, SceneObject* parent = nullptr);
SceneObject* Instantiate(const SceneObject* original, const Vec3& position, const Quat& rotation,
                         SceneObject* parent = nullptr);

// Destruction at the end of the frame, or at once. Destroying an object destroys its children and
// components; references to them test false from then on.
void Destroy(SceneObject* object);
void Destroy(Component* component);
void DestroyImmediate(SceneObject* object);
void DestroyImmediate(Component* component);

// --- templates ---------------------------------------------------------------------------------

template <class T, class... Args> T* SceneObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
    static_assert(std::is_copy_constructible_v<T>, "components must be copyable, so templates can be cloned");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    static_cast<Component*>(raw)->cloner = [](const Component& source) -> std::unique_ptr<Component> {
        return std::make_unique<T>(static_cast<const T&>(source));
    };
    static_cast<Component*>(raw)->ownKind = &Component::KindTag<T>;
    Attach(std::move(component));
    return raw;
}

template <class T> T* SceneObject::GetComponent() const {
    for (const auto& component : components) {
        if (!component->destroyed) {
            if (auto* typed = Component::As<T>(component.get())) {
                return typed;
            }
        }
    }
    return nullptr;
}

template <class T> std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> found;
    for (const auto& component : components) {
        if (!component->destroyed) {
            if (auto* typed = Component::As<T>(component.get())) {
                found.push_back(typed);
            }
        }
    }
    return found;
}

template <class T> T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchy()) {
        return nullptr;
    }
    if (T* own = GetComponent<T>()) {
        return own;
    }
    for (const auto& child : children) {
        if (child->destroyed) {
            continue;
        }
        if (T* found = child->GetComponentInChildren<T>(includeInactive)) {
            return found;
        }
    }
    return nullptr;
}

template <class T> std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> found;
    if (!includeInactive && !ActiveInHierarchy()) {
        return found;
    }
    for (T* own : GetComponents<T>()) {
        found.push_back(own);
    }
    for (const auto& child : children) {
        if (child->destroyed) {
            continue;
        }
        for (T* below : child->GetComponentsInChildren<T>(includeInactive)) {
            found.push_back(below);
        }
    }
    return found;
}

template <class T> T* SceneObject::GetComponentInParent() const {
    for (const SceneObject* node = this; node != nullptr; node = node->parent) {
        if (T* found = node->GetComponent<T>()) {
            return found;
        }
    }
    return nullptr;
}
