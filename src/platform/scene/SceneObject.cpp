/*
 * Implements the scene tree: creation, activation, placement, parenting, cloning and destruction
 * of objects and their components. An object owns its children and components, while its parent
 * and scene are plain back pointers. The active state and the world placement are cached per
 * object, so a change first brings the flags up to date and only then runs callbacks. Destruction
 * runs the callbacks and turns weak references false at once, but hands the memory to the engine
 * to be freed later. Objects without a scene, such as templates, get no creation or enabling
 * callbacks.
 */
#include "platform/scene/SceneObject.h"

#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <optional>

// --- creation ----------------------------------------------------------------------------------

SceneObject* SceneObject::Create(std::string name, SceneObject* parent) {
    std::unique_ptr<SceneObject> object(new SceneObject(std::move(name)));
    SceneObject* raw = object.get();
    if (parent != nullptr) {
        // Under a detached template the inherited scene is null, so components attached to the new
        // object stay silent too.
        raw->parent = parent;
        raw->scene = parent->scene;
        raw->activeInHierarchy = parent->activeInHierarchy;
        parent->children.push_back(std::move(object));
    } else {
        Engine* engine = Engine::Current();
        assert(engine != nullptr && "scene objects are created inside a running engine");
        raw->scene = &engine->GetScene();
        engine->GetScene().AddRoot(std::move(object));
    }
    return raw;
}

std::unique_ptr<SceneObject> SceneObject::CreateDetached(std::string name) {
    return std::unique_ptr<SceneObject>(new SceneObject(std::move(name)));
}

SceneObject::~SceneObject() {
    // Children and components go with their object; no callbacks run from a destructor.
    components.clear();
    children.clear();
}

// Takes ownership of the component. If the object is active in a scene, OnCreate and OnEnable run
// before this returns; otherwise PropagateActive runs them when the object first becomes active.
// Each flag is set before its callback, so that a callback which toggles the object does not run
// it a second time.
Component* SceneObject::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->object = this;
    raw->createdFrame = Time::FrameCount();
    components.push_back(std::move(component));
    ++componentsVersion;
    if (scene != nullptr) {
        scene->Register(raw);
        if (ActiveInHierarchy()) {
            Ref<Component> alive(raw);
            raw->created = true;
            raw->OnCreate();
            // OnCreate may have destroyed or disabled the component, deactivated its object, or
            // already caused OnEnable to run. The weak reference is tested first because the other
            // tests read the component.
            if (alive && raw->enabled && !raw->enabledCalled && raw->object->ActiveInHierarchy()) {
                raw->enabledCalled = true;
                raw->OnEnable();
            }
        }
    }
    return raw;
}

// --- activation --------------------------------------------------------------------------------

void SceneObject::RefreshActiveInHierarchy(bool whole) {
    // The parent's cached state must be current before this reads it, which the walk from the top
    // down ensures. Passing whole as true goes through the subtree even where a value stands, as a
    // fresh clone needs: its nodes have not yet been worked out from one another.
    const bool now = activeSelf && !destroyed && (parent == nullptr || parent->activeInHierarchy);
    if (now == activeInHierarchy && !whole) {
        return; // what lies below depends only on this object's state, which stands
    }
    activeInHierarchy = now;
    for (auto& child : children) {
        child->RefreshActiveInHierarchy(whole);
    }
}

void SceneObject::SetActive(bool active) {
    if (activeSelf == active) {
        return;
    }
    // Read before the flag changes, because PropagateActive compares old and new. Under an
    // inactive parent both are false: the flag is stored, and no callback runs until the parent
    // becomes active.
    const bool wasActive = ActiveInHierarchy();
    activeSelf = active;
    RefreshActiveInHierarchy();
    PropagateActive(wasActive);
}

// Runs the callbacks for a change of active state that is already in the cached flags. Objects and
// components are gathered into weak references first, since a callback may add, move or destroy
// any of them while the loops run.
void SceneObject::PropagateActive(bool wasActive) {
    const bool nowActive = ActiveInHierarchy();
    if (wasActive == nowActive || scene == nullptr) {
        return;
    }
    // Every object of the subtree whose own flag is set changes with this one.
    std::vector<Ref<SceneObject>> affected;
    // The object itself changes whatever its own flag; below it, only objects whose own flag is set.
    auto collect = [&](auto& self, SceneObject* node) -> void {
        // A child whose own flag is off was inactive before and stays so, together with all below
        // it.
        if (node->destroyed || (node != this && !node->activeSelf)) {
            return;
        }
        affected.emplace_back(node);
        for (auto& child : node->children) {
            self(self, child.get());
        }
    };
    collect(collect, this);
    for (auto& node : affected) {
        if (!node) {
            continue;
        }
        std::vector<Ref<Component>> list;
        // Listed only when the object's turn comes, so components that an earlier callback added
        // to it are included.
        for (auto& component : node->components) {
            list.emplace_back(component.get());
        }
        for (auto& component : list) {
            if (!component || component->destroyed) {
                continue;
            }
            if (nowActive) {
                if (!node->ActiveInHierarchy()) {
                    break; // a callback deactivated it again
                }
                // OnCreate runs on the first activation only, OnEnable on each one while the
                // component is enabled.
                if (!component->created) {
                    component->created = true;
                    component->OnCreate();
                }
                if (component && component->enabled && !component->enabledCalled) {
                    component->enabledCalled = true;
                    component->OnEnable();
                }
            } else if (component->enabledCalled) {
                // Only a component whose OnEnable has run gets OnDisable, which keeps the two
                // paired.
                component->enabledCalled = false;
                component->OnDisable();
            }
        }
    }
}

// --- transform ---------------------------------------------------------------------------------

namespace {
// Starts at 1, so that 0, which SetParent writes into movedEpoch, means not marked in any epoch.
std::uint64_t transformEpoch = 1;
} // namespace

std::uint64_t SceneObject::TransformEpoch() {
    return transformEpoch;
}

std::uint64_t SceneObject::AdvanceTransformEpoch() {
    // Returns the epoch that ends here and opens the next: at 7 it returns 7, and later moves are
    // marked 8.
    return transformEpoch++;
}

void SceneObject::NoteMoved() {
    // Comes before the epoch test, because a placement may have been read, and so cached again,
    // since the last move in the same epoch.
    MarkPlacementStale();
    if (movedEpoch == transformEpoch) {
        return;
    }
    movedEpoch = transformEpoch;
    // Tells each ancestor that something below it moved. The walk stops at the first one already
    // marked in this epoch, as whatever marked it also marked those above.
    for (SceneObject* above = parent; above != nullptr && above->movedBelowEpoch != transformEpoch;
         above = above->parent) {
        above->movedBelowEpoch = transformEpoch;
    }
}

void SceneObject::MarkPlacementStale() {
    // A fully stale node has no current value below it, because working out a value below also
    // clears a bit here. That is what makes it right to skip the subtree.
    if (stale == AllStale) {
        return;
    }
    stale = AllStale;
    for (auto& child : children) {
        child->MarkPlacementStale();
    }
}

// Sets all three local values with a single stale marking. The rotation is stored as given, so the
// caller passes a unit quaternion.
void SceneObject::Place(const Vec3& position, const Quat& normalised, const Vec3& scale) {
    localPosition = position;
    localRotation = normalised;
    localScale = scale;
    NoteMoved();
}

namespace {

// The matrix steps of glm's translate, mat4 product and scale, a column of four floats at a time. Each
// lane does what glm does for its row, the same operations in the same order, so the results are the
// same to the bit; only the work is done four rows at once.
using Lanes = float __attribute__((vector_size(16)));

Lanes Load(const Vec4& column) {
    Lanes lanes;
    // Copying the bytes asks nothing of the column's alignment and breaks no aliasing rule, as a
    // pointer cast might.
    std::memcpy(&lanes, &column, sizeof lanes);
    return lanes;
}

void Store(Vec4& column, Lanes lanes) {
    std::memcpy(&column, &lanes, sizeof lanes);
}

// a * b, as glm::operator*(mat4, mat4): column j is ((a0 b0j + a1 b1j) + a2 b2j) + a3 b3j.
Mat4 Product(const Mat4& a, const Mat4& b) {
    const Lanes a0 = Load(a[0]);
    const Lanes a1 = Load(a[1]);
    const Lanes a2 = Load(a[2]);
    const Lanes a3 = Load(a[3]);
    Mat4 result;
    for (int j = 0; j < 4; ++j) {
        // Each element of b is spread over four lanes, so one statement makes a whole column. The
        // sums must keep this grouping: floating-point addition rounds differently when regrouped.
        Store(result[j], a0 * b[j][0] + a1 * b[j][1] + a2 * b[j][2] + a3 * b[j][3]);
    }
    return result;
}

} // namespace

Mat4 SceneObject::LocalMatrix() const {
    // glm::scale(glm::translate(Mat4(1), position) * glm::mat4_cast(rotation), scale).
    const Mat4 identity(1.0f);
    Mat4 moved = identity;
    // Gives the last column as (x, y, z, 1), so a position of (2, 3, 4) becomes (2, 3, 4, 1).
    Store(moved[3], Load(identity[0]) * localPosition.x + Load(identity[1]) * localPosition.y +
                        Load(identity[2]) * localPosition.z + Load(identity[3]));
    Mat4 m = Product(moved, glm::mat4_cast(localRotation));
    // Scaling the columns after the rotation makes the scale act on a point first, along the
    // object's own axes. The last column holds the position and is left alone.
    Store(m[0], Load(m[0]) * localScale.x);
    Store(m[1], Load(m[1]) * localScale.y);
    Store(m[2], Load(m[2]) * localScale.z);
    return m;
}

const Mat4& SceneObject::WorkOutMatrix() const {
    // The parent's matrix stands on the left, so a point goes through the local placement first
    // and the parent's next. Only the matrix bit is cleared; the other cached values stay stale
    // until they are asked for.
    worldMatrix = parent != nullptr ? Product(parent->LocalToWorld(), LocalMatrix()) : LocalMatrix();
    stale &= ~MatrixStale;
    return worldMatrix;
}

const Mat4& SceneObject::WorkOutInverse() const {
    // Needs a non-zero scale on every axis here and in the ancestors, as a matrix with a zero
    // scale has no inverse.
    inverseMatrix = glm::inverse(LocalToWorld());
    stale &= ~InverseStale;
    return inverseMatrix;
}

namespace {

// m * (point, 1), as glm::operator*(mat4, vec4) has it: (m0 x + m1 y) + (m2 z + m3 w).
Vec3 ProductPoint(const Mat4& m, const Vec3& point) {
    const Lanes sum =
        (Load(m[0]) * point.x + Load(m[1]) * point.y) + (Load(m[2]) * point.z + Load(m[3]) * 1.0f);
    // The fourth lane is dropped: these matrices only move, turn and scale, so it is 1.
    return Vec3(sum[0], sum[1], sum[2]);
}

} // namespace

Vec3 SceneObject::TransformPoint(const Vec3& local) const {
    return ProductPoint(LocalToWorld(), local);
}

Vec3 SceneObject::InverseTransformPoint(const Vec3& world) const {
    return ProductPoint(WorldToLocal(), world);
}

// A value asked for is marked current even at the top, where it is the local one: below, a cached
// value stays right only while everything it was worked out from is marked current too.
Vec3 SceneObject::WorkOutPosition() const {
    // The object's own rotation and scale do not matter here. Under an unrotated parent at (10, 0,
    // 0) with scale 2, a local (1, 0, 0) gives (12, 0, 0).
    cachedPosition = parent != nullptr ? parent->TransformPoint(localPosition) : localPosition;
    stale &= ~PositionStale;
    return cachedPosition;
}

Quat SceneObject::WorkOutRotation() const {
    // Normalised at each level, so rounding errors do not build up down a deep chain.
    cachedRotation = parent != nullptr ? glm::normalize(parent->Rotation() * localRotation) : localRotation;
    stale &= ~RotationStale;
    return cachedRotation;
}

Vec3 SceneObject::LossyScale() const {
    // Multiplies the scales axis by axis and leaves rotation out, so under a parent with uneven
    // scale a turned child's result is only approximate. It is not cached and walks up to the root
    // on each call.
    return parent != nullptr ? parent->LossyScale() * localScale : localScale;
}

void SceneObject::SetPosition(const Vec3& world) {
    // The reverse of WorkOutPosition: under an unrotated parent at x = 10 with scale 2, a world x
    // of 12 is stored as 1.
    localPosition = parent != nullptr ? parent->InverseTransformPoint(world) : world;
    NoteMoved();
}

void SceneObject::SetRotation(const Quat& world) {
    // The world rotation is parent * local, so the local one is inverse(parent) * world.
    localRotation =
        parent != nullptr ? glm::normalize(glm::inverse(parent->Rotation()) * world) : glm::normalize(world);
    NoteMoved();
}

void SceneObject::LookAt(const Vec3& target, const Vec3& up) {
    const Vec3 direction = target - Position();
    // A target at practically the same point gives no direction, so the rotation stands.
    if (Maths::Magnitude(direction) > 1e-6f) {
        SetRotation(Maths::LookRotation(direction, up));
    }
}

// --- hierarchy ---------------------------------------------------------------------------------

SceneObject* SceneObject::Child(int index) const {
    if (index < 0 || index >= ChildCount()) {
        return nullptr;
    }
    return children[static_cast<std::size_t>(index)].get();
}

int SceneObject::SiblingIndex() const {
    // A detached object without a parent is in no list; it searches its own children, does not
    // find itself there, and the result is 0.
    const auto& siblings = parent != nullptr ? parent->children : scene != nullptr ? scene->roots : children;
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

void SceneObject::SetSiblingIndex(int index) {
    auto* siblings = parent != nullptr ? &parent->children : scene != nullptr ? &scene->roots : nullptr;
    if (siblings == nullptr) {
        return;
    }
    const int from = SiblingIndex();
    // Indexes past either end go to the first or last slot. The index counts places after the
    // object has been taken out: in [A, B, C, D], moving A to 2 gives [B, C, A, D].
    const int to = std::clamp(index, 0, static_cast<int>(siblings->size()) - 1);
    // Moved out before the erase, which would otherwise destroy the object.
    auto moving = std::move((*siblings)[static_cast<std::size_t>(from)]);
    siblings->erase(siblings->begin() + from);
    siblings->insert(siblings->begin() + to, std::move(moving));
}

// Hands ownership to the caller, who has to put the object into another list or bury it; dropping
// the result frees the whole subtree. Returns nullptr when the object is in no list.
std::unique_ptr<SceneObject> SceneObject::DetachFromParent() {
    if (parent != nullptr) {
        auto& siblings = parent->children;
        for (auto it = siblings.begin(); it != siblings.end(); ++it) {
            if (it->get() == this) {
                std::unique_ptr<SceneObject> owned = std::move(*it);
                siblings.erase(it);
                parent = nullptr;
                // The cached world values were worked out from the old parent.
                MarkPlacementStale();
                return owned;
            }
        }
        return nullptr;
    }
    if (scene != nullptr) {
        return scene->TakeRoot(this);
    }
    return nullptr;
}

void SceneObject::SetParent(SceneObject* newParent, bool keepWorldPlacement) {
    // Moving an object below itself or one of its descendants would make a loop that owns itself
    // and hangs on no root.
    if (newParent == parent || newParent == this || (newParent != nullptr && newParent->IsChildOf(this))) {
        return;
    }
    // Read before detaching, because all of these depend on the old parent.
    const Vec3 worldPosition = Position();
    const Quat worldRotation = Rotation();
    const Vec3 worldScale = LossyScale();
    const bool wasActive = ActiveInHierarchy();
    // Without a new parent the object becomes a root of the scene it is already in.
    Scene* targetScene = newParent != nullptr ? newParent->scene : scene;
    std::unique_ptr<SceneObject> owned = DetachFromParent();
    if (!owned) {
        return;
    }
    if (newParent != nullptr) {
        parent = newParent;
        newParent->children.push_back(std::move(owned));
    } else if (targetScene != nullptr) {
        targetScene->AddRoot(std::move(owned));
    }
    if (targetScene != scene) {
        SetSceneRecursive(targetScene);
    }
    RefreshActiveInHierarchy();
    // If the object had already moved in this epoch, NoteMoved would return early and the new
    // ancestors would not be marked.
    movedEpoch = 0; // marked afresh under the new parent
    NoteMoved();
    if (keepWorldPlacement) {
        SetPosition(worldPosition);
        SetRotation(worldRotation);
        const Vec3 parentScale = parent != nullptr ? parent->LossyScale() : Vec3(1.0f);
        // Divides the parent's scale out of each axis: a world scale of 6 under a parent of 2
        // gives a local 3. On an axis where the parent's scale is zero, the world scale is taken
        // as it is.
        localScale = Vec3(parentScale.x != 0 ? worldScale.x / parentScale.x : worldScale.x,
                          parentScale.y != 0 ? worldScale.y / parentScale.y : worldScale.y,
                          parentScale.z != 0 ? worldScale.z / parentScale.z : worldScale.z);
        NoteMoved();
    }
    // Comes last, so the callbacks see the final parent and placement.
    PropagateActive(wasActive);
}

void SceneObject::SetSceneRecursive(Scene* owner) {
    scene = owner;
    for (auto& child : children) {
        child->SetSceneRecursive(owner);
    }
}

SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* node = this;
    while (!path.empty() && node != nullptr) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are skipped, so "/A//B" reads as "A/B".
        if (part.empty()) {
            continue;
        }
        const SceneObject* next = nullptr;
        for (const auto& child : node->children) {
            // The first child with the name is taken and the search does not come back: if two
            // children share it and only the second holds the rest of the path, the result is
            // nullptr. Inactive children count.
            if (!child->destroyed && child->name == part) {
                next = child.get();
                break;
            }
        }
        node = next;
    }
    // A path without any name never leaves this object, and gives nullptr rather than the object
    // itself.
    return const_cast<SceneObject*>(node == this ? nullptr : node);
}

// Tests each child and then everything below it before going to the next child, so a deep match
// under the first child wins over a direct second child. Inactive objects are found too.
SceneObject* SceneObject::FindDeep(std::string_view childName) const {
    for (const auto& child : children) {
        if (child->destroyed) {
            continue;
        }
        if (child->name == childName) {
            return child.get();
        }
        if (SceneObject* below = child->FindDeep(childName)) {
            return below;
        }
    }
    return nullptr;
}

bool SceneObject::IsChildOf(const SceneObject* ancestor) const {
    // Starts at the parent, so an object does not count as its own child.
    for (const SceneObject* node = parent; node != nullptr; node = node->parent) {
        if (node == ancestor) {
            return true;
        }
    }
    return false;
}

std::string SceneObject::Path() const {
    return parent != nullptr ? parent->Path() + "/" + name : name;
}

// --- cloning -----------------------------------------------------------------------------------

// The parts of cloning and destruction that reach inside objects and components.
class SceneGraphAccess {
public:
    using CloneMap = detail::CloneMap;

    // Copies an object, then its components, then its children, leaving out destroyed ones. This
    // order is also the order of the cloned list, so creation callbacks later reach a parent's
    // components before its children's. The copy belongs to no scene yet, and the active state in
    // the hierarchy is worked out only once it has a parent.
    static std::unique_ptr<SceneObject> Copy(const SceneObject& original, CloneMap& map,
                                             std::vector<Component*>& cloned) {
        std::unique_ptr<SceneObject> copy = SceneObject::CreateDetached(original.name);
        copy->layer = original.layer;
        copy->tag = original.tag;
        copy->activeSelf = original.activeSelf;
        copy->localPosition = original.localPosition;
        copy->localRotation = original.localRotation;
        copy->localScale = original.localScale;
        copy->components.reserve(original.components.size());
        copy->children.reserve(original.children.size());
        map.Add(&original, copy.get());
        for (const auto& source : original.components) {
            if (source->destroyed) {
                continue;
            }
            std::unique_ptr<Component> component = source->CloneComponent();
            component->object = copy.get();
            map.Add(source.get(), component.get());
            cloned.push_back(component.get());
            copy->components.push_back(std::move(component));
        }
        for (const auto& child : original.children) {
            if (child->destroyed) {
                continue;
            }
            std::unique_ptr<SceneObject> childCopy = Copy(*child, map, cloned);
            childCopy->parent = copy.get();
            copy->children.push_back(std::move(childCopy));
        }
        return copy;
    }

    // Works in three phases: copy the tree and redirect its references, link the copy into the
    // tree and place it, then register the components and run their callbacks. Position and
    // rotation are world values even under a parent; a null one keeps the original's local value.
    static SceneObject* Instantiate(const SceneObject* original, SceneObject* parent, const Vec3* position,
                                    const Quat* rotation) {
        if (original == nullptr) {
            return nullptr;
        }
        Engine* engine = Engine::Current();
        assert(engine != nullptr && "clones are made inside a running engine");

        // Both lists are kept from clone to clone (a map clones thousands of tiles): nothing clones again
        // before the copies are registered, and the callbacks below go through a list of their own.
        thread_local CloneMap map;
        thread_local std::vector<Component*> cloned;
        thread_local bool listsInUse = false;
        assert(!listsInUse && "a clone began while another one was still being copied");
        // Clears the flag even when an exception leaves the function. The optional around it lets
        // the flag be cleared early, before the callbacks.
        struct InUse {
            bool& flag;
            explicit InUse(bool& f) : flag(f) { flag = true; }
            ~InUse() { flag = false; }
            InUse(const InUse&) = delete;
            InUse& operator=(const InUse&) = delete;
        };
        std::optional<InUse> inUse(std::in_place, listsInUse);
        map.Clear();
        cloned.clear();
        std::unique_ptr<SceneObject> clone;
        {
            detail::CloneFixups fixups;
            // From here on each copied Ref records its address, and one that moves or dies
            // withdraws it, so the addresses hold until Apply. References into the original are
            // then turned to the matching copies, while those to anything outside it find no match
            // and keep their target.
            detail::CloneFixups::Activate(&fixups);
            clone = Copy(*original, map, cloned);
            detail::CloneFixups::Activate(nullptr);
            map.Seal();
            fixups.Apply(map);
        }

        SceneObject* raw = clone.get();
        Scene* scene = parent != nullptr ? parent->scene : &engine->GetScene();
        if (parent != nullptr) {
            raw->parent = parent;
            parent->children.push_back(std::move(clone));
        } else {
            engine->GetScene().AddRoot(std::move(clone));
        }
        raw->SetSceneRecursive(scene);
        raw->RefreshActiveInHierarchy(true); // the copies were made before they had a parent
        // World values are converted through the parent, so this has to wait until the clone is
        // linked.
        if (position != nullptr) {
            raw->SetPosition(*position);
        }
        if (rotation != nullptr) {
            raw->SetRotation(*rotation);
        }
        if (scene == nullptr) {
            return raw; // cloned under a template: no callbacks
        }

        // Every component is registered before any creation callback runs, so OnCreate can already
        // find its siblings in the clone.
        const long long frame = Time::FrameCount();
        for (Component* component : cloned) {
            component->createdFrame = frame;
            scene->Register(component);
        }
        // Copied out of the shared list before it is released, because a callback that clones
        // again clears that list.
        std::vector<Ref<Component>> order(cloned.begin(), cloned.end());
        inUse.reset(); // the callbacks may clone again
        for (auto& component : order) {
            // An earlier callback may have destroyed a component or deactivated its object. One
            // skipped because its object is inactive gets its creation callback from
            // PropagateActive on the next activation.
            if (!component || component->destroyed || !component->object->ActiveInHierarchy()) {
                continue;
            }
            // A callback that switched this object off and on again may already have run these
            // through PropagateActive, hence the flags.
            if (!component->created) {
                component->created = true;
                component->OnCreate();
            }
            if (component && component->enabled && !component->enabledCalled &&
                component->object->ActiveInHierarchy()) {
                component->enabledCalled = true;
                component->OnEnable();
            }
        }
        return raw;
    }

    // --- destruction ---

    static void EndComponent(Component& component) {
        // Ends a component without freeing it: OnDisable, OnDestroy, its sequences, its places in
        // the scene's lists, and last its weak references, which therefore still work inside the
        // callbacks.
        if (component.destroyed) {
            return;
        }
        Ref<Component> alive(&component);
        if (component.enabledCalled) {
            component.enabledCalled = false;
            component.OnDisable();
        }
        // OnDisable may itself have destroyed the component, in which case the inner call has done
        // the rest.
        if (!alive || component.destroyed) {
            return;
        }
        // Set before OnDestroy, so a destroy call from inside that callback returns at once.
        component.destroyed = true;
        // A component whose OnCreate has not run gets no OnDestroy either.
        if (component.created && component.object != nullptr && component.object->scene != nullptr) {
            component.OnDestroy();
        }
        if (Engine* engine = Engine::Current()) {
            engine->StopSequencesOf(component);
        }
        if (component.object != nullptr && component.object->scene != nullptr) {
            component.object->scene->Unregister(&component);
        }
        component.MarkDestroyed();
    }

    static void EndTree(SceneObject& object) {
        if (object.destroyed) {
            return;
        }
        // Set first, so that a nested call for the same object returns at once and the refresh
        // below shows the whole subtree as inactive before any callback runs.
        object.destroyed = true;
        object.RefreshActiveInHierarchy();
        // Copies of the lists: callbacks may add or remove children and components.
        std::vector<Component*> ownComponents;
        for (auto& component : object.components) {
            ownComponents.push_back(component.get());
        }
        for (Component* component : ownComponents) {
            EndComponent(*component);
        }
        std::vector<SceneObject*> ownChildren;
        for (auto& child : object.children) {
            ownChildren.push_back(child.get());
        }
        for (SceneObject* child : ownChildren) {
            EndTree(*child);
        }
        // Comes after the components and children have ended, so references to this object still
        // hold in their callbacks.
        object.MarkDestroyed();
    }

    static void DestroyObjectNow(SceneObject& object) {
        if (object.destroyed) {
            return;
        }
        EndTree(object);
        // Detached only after the callbacks, which thus still find the object in its place in the
        // tree. Without an engine, the subtree is freed when this function returns.
        std::unique_ptr<SceneObject> owned = object.DetachFromParent();
        Engine* engine = Engine::Current();
        if (owned && engine != nullptr) {
            engine->Bury(std::move(owned)); // freed once no frame code can still run on it
        }
    }

    static void DestroyComponentNow(Component& component) {
        if (component.destroyed) {
            return;
        }
        EndComponent(component);
        SceneObject* owner = component.object;
        if (owner == nullptr) {
            return;
        }
        auto& list = owner->components;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->get() == &component) {
                std::unique_ptr<Component> owned = std::move(*it);
                // Erasing invalidates the iterator, so the loop is left right after this.
                list.erase(it);
                ++owner->componentsVersion;
                if (Engine* engine = Engine::Current()) {
                    engine->Bury(std::move(owned));
                }
                return;
            }
        }
    }
};

SceneObject* Instantiate(const SceneObject* original, SceneObject* parent) {
    return SceneGraphAccess::Instantiate(original, parent, nullptr, nullptr);
}

SceneObject* Instantiate(const SceneObject* original, const Vec3& position, const Quat& rotation,
                         SceneObject* parent) {
    return SceneGraphAccess::Instantiate(original, parent, &position, &rotation);
}

void DestroyImmediate(SceneObject* object) {
    // IsAlive stays true until EndTree has finished, so calls made from inside the callbacks are
    // stopped by the destroyed flag in DestroyObjectNow instead.
    if (object != nullptr && object->IsAlive()) {
        SceneGraphAccess::DestroyObjectNow(*object);
    }
}

void DestroyImmediate(Component* component) {
    if (component != nullptr && component->IsAlive()) {
        SceneGraphAccess::DestroyComponentNow(*component);
    }
}

void Destroy(SceneObject* object) {
    if (object == nullptr || !object->IsAlive()) {
        return;
    }
    Engine* engine = Engine::Current();
    // During a frame the object is only queued and stays alive until the frame ends. Outside one
    // there is no end of frame to wait for, so it goes at once.
    if (engine == nullptr || !engine->IsInFrame()) {
        DestroyImmediate(object);
        return;
    }
    engine->DestroyAtEndOfFrame(object);
}

void Destroy(Component* component) {
    if (component == nullptr || !component->IsAlive()) {
        return;
    }
    Engine* engine = Engine::Current();
    // Follows the same timing as for objects; the owning object and its other components stay.
    if (engine == nullptr || !engine->IsInFrame()) {
        DestroyImmediate(component);
        return;
    }
    engine->DestroyAtEndOfFrame(component);
}
