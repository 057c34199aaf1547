/*
 * Attaches an item to a body and points the item's skinned meshes at the body's bones. The body's
 * skeleton is looked up first, then the item is cloned or moved under the body, each skinned
 * renderer is rebound by bone name, and the item's leftover bones are destroyed last. That order
 * matters, because each step changes what the next would find in the hierarchy.
 */
#include "platform/animation/MeshRebinder.h"

#include "platform/animation/Skinning.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Log.h"
#include "platform/scene/SceneObject.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The child of `item` that holds `node` (nullptr when `node` is not strictly below `item`).
SceneObject* TopBelow(SceneObject* item, SceneObject* node) {
    if (node == nullptr || node == item || !node->IsChildOf(item)) {
        return nullptr;
    }
    // Ends because the check above established that `item` is an ancestor of `node`.
    while (node->Parent() != item) {
        node = node->Parent();
    }
    return node;
}

bool HoldsRenderer(const SceneObject& node) {
    return node.GetComponentInChildren<SkinnedMeshRenderer>(true) != nullptr ||
           node.GetComponentInChildren<MeshRenderer>(true) != nullptr;
}

} // namespace

SceneObject* MeshRebinder::SkeletonOf(SceneObject* body) {
    if (body == nullptr) {
        return nullptr;
    }
    if (const auto* own = body->GetComponentInChildren<SkinnedMeshRenderer>(true)) {
        if (SceneObject* root = own->rootBone.Get()) {
            return root;
        }
    }
    return body;
}

SceneObject* MeshRebinder::Rebind(SceneObject* item, SceneObject* body) const {
    if (item == nullptr || body == nullptr) {
        Log::Error(std::string("Mesh rebinder: no ") + (item == nullptr ? "item" : "body") +
                   " to fit; nothing changes");
        return nullptr;
    }
    // Parenting the item below its own descendant would close a loop in the hierarchy.
    if (item == body || body->IsChildOf(item)) {
        Log::Error("Mesh rebinder: '" + item->Name() + "' cannot be fitted onto itself or its own part");
        return nullptr;
    }
    // An object that belongs to no scene is treated as a template, to be cloned and not moved.
    const bool itemIsTemplate = item->GetScene() == nullptr;
    if (!itemIsTemplate && body->GetScene() == nullptr) {
        Log::Error("Mesh rebinder: the live item '" + item->Name() +
                   "' cannot be fitted onto the template '" + body->Name() + "'; nothing changes");
        return nullptr;
    }

    // Looked up before the item joins the body. On a body without a skinned mesh, a later search
    // could find the item's renderer and return its root bone, which is destroyed below.
    SceneObject* skeleton = SkeletonOf(body);
    SceneObject* fitted = nullptr;
    if (itemIsTemplate) {
        fitted = Instantiate(item, body);
    } else {
        fitted = item;
        item->SetParent(body, false);
    }
    fitted->SetLocalPosition(Maths::Zero);
    fitted->SetLocalRotation(Maths::Identity);
    fitted->SetLocalScale(Maths::One);

    std::vector<SceneObject*> ownSkeleton; // the tops of the item's own bones, below the item
    std::string missing;
    for (SkinnedMeshRenderer* renderer : fitted->GetComponentsInChildren<SkinnedMeshRenderer>(true)) {
        // Records the item's bones while the renderer still refers to them. After BindBones the
        // references lead to the body's bones, which are not below the item, and TopBelow would
        // give nullptr.
        auto note = [&](SceneObject* bone) {
            if (SceneObject* top = TopBelow(fitted, bone);
                top != nullptr &&
                std::find(ownSkeleton.begin(), ownSkeleton.end(), top) == ownSkeleton.end()) {
                ownSkeleton.push_back(top);
            }
        };
        note(renderer->rootBone.Get());
        for (const Ref<SceneObject>& bone : renderer->bones) {
            note(bone.Get());
        }
        for (const std::string& name : BindBones(*renderer, skeleton)) {
            // The quotes belong to the search, so a missing 'Arm' is not taken as already listed
            // because 'LeftArm' is. Several meshes lacking the same bone name it once.
            if (missing.find("'" + name + "'") == std::string::npos) {
                missing += (missing.empty() ? "'" : ", '") + name + "'";
            }
        }
    }
    if (!missing.empty()) {
        Log::Warning("Mesh rebinder: fitting '" + fitted->Name() + "' onto '" + body->Name() +
                     "': the body has no bones " + missing + "; those parts stay where they were modelled");
    }

    // The item's skeleton copy is dead weight once its meshes follow the body, and bones left under
    // the body would be found by name in place of the body's own.
    for (SceneObject* top : ownSkeleton) {
        // A branch that also carries a renderer is kept whole, bones included, since destroying it
        // would take the drawn part with it.
        if (!HoldsRenderer(*top)) {
            DestroyImmediate(top);
        }
    }
    return fitted;
}
