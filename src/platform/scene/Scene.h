#pragma once

#include "platform/scene/SceneObject.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The loaded scene: its top-level objects and the registry of live components in creation order,
// which the engine walks every frame.
class Scene {
public:
    Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    const std::string& Name() const { return name; }

    // The first active object with this name; a name containing '/' is a node path from the top
    // ("UserInterface/MenuPanel").
    SceneObject* Find(std::string_view nameOrPath) const;
    SceneObject* FindWithTag(std::string_view tag) const;
    std::vector<SceneObject*> FindAllWithTag(std::string_view tag) const;

    // The first active component of a kind anywhere in the scene, and all of them.
    template <class T> T* FindComponent() const;
    template <class T> std::vector<T*> FindComponents() const;

    int RootCount() const { return static_cast<int>(roots.size()); }
    SceneObject* Root(int index) const { return roots[static_cast<std::size_t>(index)].get(); }

    // Components in creation order; a destroyed one may leave a nullptr for a while.
    const std::vector<Component*>& Components() const { return registry; }

private:
    friend class SceneObject;
    friend class Component;
    friend class Engine;
    friend class SceneGraphAccess;

    // The components the engine still calls back for one purpose (updates, late updates, fixed steps,
    // a start still due), in creation order. A component joins each list when it is registered and
    // leaves when it is destroyed, when its start has run, or when its callback turned out to be the
    // empty default; leaving leaves a hole that the end of a frame closes once holes are a quarter of
    // the list (walking past a hole costs less than closing every one at once each frame).
    struct CallbackList {
        std::vector<Component*> entries;
        std::size_t holes = 0;
    };

    void AddRoot(std::unique_ptr<SceneObject> object);
    std::unique_ptr<SceneObject> TakeRoot(SceneObject* object);
    void Register(Component* component);
    void Unregister(Component* component);
    void Drop(Component* component, Component::CallbackListKind kind);
    void Compact();

    std::string name;
    std::vector<std::unique_ptr<SceneObject>> roots;
    std::vector<Component*> registry;
    std::size_t registryHoles = 0;
    CallbackList callbackLists[Component::CallbackListCount];
};

// Scenes are built by name by builders that content registers.
class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    static void Register(const std::string& name, Builder builder);
    static bool Exists(const std::string& name);
    // Loads at the end of the frame: every object but the survivors is destroyed, then the new scene
    // is built and its components start afresh.
    static void LoadScene(const std::string& name);
    static Scene& Active();

private:
    friend class Engine;
    static const Builder* Find(const std::string& name);
    static void ClearBuilders();
};

// --- templates ---------------------------------------------------------------------------------

template <class T> T* Scene::FindComponent() const {
    for (Component* component : registry) {
        if (component != nullptr && component->IsActiveAndEnabled()) {
            if (auto* typed = Component::As<T>(component)) {
                return typed;
            }
        }
    }
    return nullptr;
}

template <class T> std::vector<T*> Scene::FindComponents() const {
    std::vector<T*> found;
    for (Component* component : registry) {
        if (component != nullptr && component->IsActiveAndEnabled()) {
            if (auto* typed = Component::As<T>(component)) {
                found.push_back(typed);
            }
        }
    }
    return found;
}
