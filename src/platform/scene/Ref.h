#pragma once

#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

class EngineObject;

namespace detail {

// Shared by an object and every weak reference to it; cleared when the object is destroyed.
struct LifeBlock {
    EngineObject* object = nullptr;
};

// What a clone made of each object and component of the original: filled while copying, then sealed,
// then looked up.
class CloneMap {
public:
    void Add(const EngineObject* original, EngineObject* copy) { entries.push_back({original, copy}); }
    void Clear() { entries.clear(); } // empty again, its memory kept for the next clone
    void Seal();
    // The copy of `original`, or none when it is no part of what was cloned.
    EngineObject* Find(const EngineObject* original) const;

private:
    struct Entry {
        const EngineObject* original = nullptr;
        EngineObject* copy = nullptr;
    };
    std::vector<Entry> entries; // sorted by original once sealed
};

// While a template is being cloned, every reference copied into the clone is recorded here, and
// afterwards references into the original are pointed at the matching clone objects.
class CloneFixups {
public:
    using Fixer = void (*)(void* ref, const CloneMap& map);

    static CloneFixups* Active();
    static void Activate(CloneFixups* fixups);

    void Record(void* ref, Fixer fixer) { refs[ref] = fixer; }
    void Forget(void* ref) { refs.erase(ref); }
    void Apply(const CloneMap& map);

private:
    std::unordered_map<void*, Fixer> refs;
};

} // namespace detail

// Base of everything a weak reference can point at: scene objects and components.
class EngineObject {
public:
    EngineObject() : life(std::make_shared<detail::LifeBlock>(detail::LifeBlock{this})) {}
    // A copy is a new object with a life of its own.
    EngineObject(const EngineObject&) : EngineObject() {}
    EngineObject& operator=(const EngineObject&) { return *this; }
    virtual ~EngineObject() { MarkDestroyed(); }

    bool IsAlive() const { return life->object != nullptr; }

protected:
    void MarkDestroyed() { life->object = nullptr; }

private:
    template <class T> friend class Ref;
    std::shared_ptr<detail::LifeBlock> life;
};

// A weak reference to a scene object or component. Tests false once its target is destroyed, so
// "if the target still exists" reads `if (target)`.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Assign(target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>> Ref(const Ref<U>& other) {
        Assign(other.Get());
    }

    Ref(const Ref& other) : pointer(other.pointer), life(other.life) { RecordForClone(); }
    Ref(Ref&& other) noexcept : pointer(other.pointer), life(std::move(other.life)) {
        other.pointer = nullptr;
        if (auto* fixups = detail::CloneFixups::Active()) {
            fixups->Forget(&other);
            RecordForClone();
        }
    }
    Ref& operator=(const Ref& other) {
        pointer = other.pointer;
        life = other.life;
        RecordForClone();
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        pointer = other.pointer;
        life = std::move(other.life);
        other.pointer = nullptr;
        if (auto* fixups = detail::CloneFixups::Active()) {
            fixups->Forget(&other);
            RecordForClone();
        }
        return *this;
    }
    Ref& operator=(T* target) {
        Assign(target);
        return *this;
    }
    ~Ref() {
        if (auto* fixups = detail::CloneFixups::Active()) {
            fixups->Forget(this);
        }
    }

    T* Get() const { return life && life->object ? pointer : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    operator T*() const { return Get(); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

    void Reset() {
        pointer = nullptr;
        life.reset();
    }

private:
    void Assign(T* target) {
        pointer = target;
        if (target != nullptr) {
            const EngineObject* base = target;
            life = base->life;
        } else {
            life.reset();
        }
    }

    void RecordForClone() {
        if (auto* fixups = detail::CloneFixups::Active(); fixups != nullptr && pointer != nullptr) {
            fixups->Record(this, [](void* self, const detail::CloneMap& map) {
                auto* ref = static_cast<Ref*>(self);
                const T* current = ref->Get();
                if (current == nullptr) {
                    return;
                }
                const EngineObject* base = current;
                if (EngineObject* found = map.Find(base)) {
                    ref->Assign(dynamic_cast<T*>(found));
                }
            });
        }
    }

    T* pointer = nullptr;
    std::shared_ptr<detail::LifeBlock> life;
};
