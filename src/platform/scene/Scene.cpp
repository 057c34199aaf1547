/*
 * Owns the top-level objects of a scene, keeps the component lists the engine walks, and searches
 * the tree by name or tag. Each component remembers its slot in every list, so it leaves by
 * nulling that slot without shifting the others; Compact closes the holes later and rewrites the
 * slots. The scene manager functions map names to builders and leave a load request with the
 * engine as a pending name.
 */
#include "platform/scene/Scene.h"

#include "platform/scene/Engine.h"

#include <algorithm>
#include <map>

Scene::~Scene() {
    // The lists hold bare pointers to components the roots own, so they are emptied first. An
    // Unregister during teardown would then fail its range test and touch nothing.
    registry.clear();
    for (CallbackList& list : callbackLists) {
        list.entries.clear();
    }
    roots.clear();
}

void Scene::AddRoot(std::unique_ptr<SceneObject> object) {
    // Only the parent is set here; the caller sees to the scene pointer and the active state.
    object->parent = nullptr;
    roots.push_back(std::move(object));
}

std::unique_ptr<SceneObject> Scene::TakeRoot(SceneObject* object) {
    for (auto it = roots.begin(); it != roots.end(); ++it) {
        if (it->get() == object) {
            std::unique_ptr<SceneObject> owned = std::move(*it);
            roots.erase(it);
            return owned;
        }
    }
    return nullptr;
}

void Scene::Register(Component* component) {
    component->registryIndex = registry.size();
    registry.push_back(component);
    for (unsigned kind = 0; kind < Component::CallbackListCount; ++kind) {
        CallbackList& list = callbackLists[kind];
        component->listIndex[kind] = list.entries.size();
        list.entries.push_back(component);
    }
}

void Scene::Unregister(Component* component) {
    const std::size_t index = component->registryIndex;
    // After the first call the index is the largest size_t, so a second call fails the range test
    // and no hole is counted twice.
    if (index < registry.size() && registry[index] == component) {
        registry[index] = nullptr;
        ++registryHoles;
    }
    component->registryIndex = static_cast<std::size_t>(-1);
    for (unsigned kind = 0; kind < Component::CallbackListCount; ++kind) {
        Drop(component, static_cast<Component::CallbackListKind>(kind));
    }
}

void Scene::Drop(Component* component, Component::CallbackListKind kind) {
    CallbackList& list = callbackLists[kind];
    const std::size_t index = component->listIndex[kind];
    if (index < list.entries.size() && list.entries[index] == component) {
        list.entries[index] = nullptr;
        ++list.holes;
    }
    component->listIndex[kind] = static_cast<std::size_t>(-1);
}

namespace {

// True once holes make up a quarter of the list: 25 of 100 qualify, 24 do not. The first test
// keeps out an empty list, for which 0 * 4 >= 0 would hold.
bool WorthClosing(std::size_t holes, std::size_t size) {
    return holes > 0 && holes * 4 >= size;
}

} // namespace

// Slides the live entries down in place and keeps their order; write never passes read, so no
// entry is lost. Each component gets its new index, or a later Unregister would miss it: [A, null,
// C] becomes [A, C] and C's index goes from 2 to 1. Entries shift, so this must not run while a
// loop walks the lists.
void Scene::Compact() {
    if (WorthClosing(registryHoles, registry.size())) {
        std::size_t write = 0;
        for (std::size_t read = 0; read < registry.size(); ++read) {
            if (Component* component = registry[read]) {
                component->registryIndex = write;
                registry[write++] = component;
            }
        }
        registry.resize(write);
        registryHoles = 0;
    }
    for (unsigned kind = 0; kind < Component::CallbackListCount; ++kind) {
        CallbackList& list = callbackLists[kind];
        if (!WorthClosing(list.holes, list.entries.size())) {
            continue;
        }
        std::size_t write = 0;
        for (std::size_t read = 0; read < list.entries.size(); ++read) {
            if (Component* component = list.entries[read]) {
                component->listIndex[kind] = write;
                list.entries[write++] = component;
            }
        }
        list.entries.resize(write);
        list.holes = 0;
    }
}

namespace {

SceneObject* FindActiveByName(SceneObject* node, std::string_view name) {
    // An inactive or destroyed node hides everything below it.
    if (!node->ActiveSelf() || !node->IsAlive()) {
        return nullptr;
    }
    if (node->Name() == name) {
        return node;
    }
    for (int i = 0; i < node->ChildCount(); ++i) {
        if (SceneObject* found = FindActiveByName(node->Child(i), name)) {
            return found;
        }
    }
    return nullptr;
}

void CollectByTag(SceneObject* node, std::string_view tag, std::vector<SceneObject*>& found, bool firstOnly) {
    if (!node->ActiveSelf() || !node->IsAlive() || (firstOnly && !found.empty())) {
        return;
    }
    if (node->tag == tag) {
        found.push_back(node);
    }
    for (int i = 0; i < node->ChildCount(); ++i) {
        CollectByTag(node->Child(i), tag, found, firstOnly);
    }
}

} // namespace

SceneObject* Scene::Find(std::string_view nameOrPath) const {
    // The part before the first slash names a root and the rest is searched below it: "A/B/C"
    // looks for "B/C" under A. Roots may share a name, so a miss under one goes on to the next.
    // Unlike the plain name search, this one also finds inactive objects.
    if (nameOrPath.find('/') != std::string_view::npos) {
        const std::size_t slash = nameOrPath.find('/');
        const std::string_view top = nameOrPath.substr(0, slash);
        for (const auto& root : roots) {
            if (root->IsAlive() && root->Name() == top) {
                if (SceneObject* found = root->Find(nameOrPath.substr(slash + 1))) {
                    return found;
                }
            }
        }
        return nullptr;
    }
    for (const auto& root : roots) {
        if (SceneObject* found = FindActiveByName(root.get(), nameOrPath)) {
            return found;
        }
    }
    return nullptr;
}

SceneObject* Scene::FindWithTag(std::string_view tag) const {
    std::vector<SceneObject*> found;
    for (const auto& root : roots) {
        CollectByTag(root.get(), tag, found, true);
        if (!found.empty()) {
            return found.front();
        }
    }
    return nullptr;
}

std::vector<SceneObject*> Scene::FindAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> found;
    for (const auto& root : roots) {
        CollectByTag(root.get(), tag, found, false);
    }
    return found;
}

// --- scene manager -----------------------------------------------------------------------------

namespace {

std::map<std::string, SceneManager::Builder>& Builders() {
    // Made on first use, so a registration from another file's static initialiser finds it ready.
    static std::map<std::string, SceneManager::Builder> builders;
    return builders;
}

} // namespace

void SceneManager::Register(const std::string& name, Builder builder) {
    Builders()[name] = std::move(builder);
}

bool SceneManager::Exists(const std::string& name) {
    return Builders().count(name) != 0;
}

const SceneManager::Builder* SceneManager::Find(const std::string& name) {
    auto found = Builders().find(name);
    // The pointer survives the registration of other names, since map nodes do not move, but not
    // ClearBuilders.
    return found == Builders().end() ? nullptr : &found->second;
}

void SceneManager::ClearBuilders() {
    Builders().clear();
}

void SceneManager::LoadScene(const std::string& name) {
    if (Engine* engine = Engine::Current()) {
        // A second request before the engine takes up the first replaces it. The name is not
        // checked here, and without a current engine the call does nothing.
        engine->pendingScene = name;
    }
}

Scene& SceneManager::Active() {
    // May be called only while an engine is current.
    return Engine::Current()->GetScene();
}
