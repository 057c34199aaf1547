/*
 * Poses skinned meshes on the CPU and swaps one model's mesh for another's, refitting the skeleton
 * on the way. BindBones matches the bone names in a mesh to scene objects, and the resulting list
 * runs parallel to the mesh's boneNames and bindPoses, so one index serves all three. BoneMatrices
 * turns that list into a matrix palette, and Skin moves each vertex by the one palette entry its
 * bone index picks. Replacing a skinned mesh ends in BindBones too, so the next skinning call
 * already works with the new mesh and its bones.
 */
#include "platform/animation/Skinning.h"

#include "platform/animation/Animator.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Log.h"
#include "platform/scene/SceneObject.h"

#include <glm/gtc/matrix_inverse.hpp>

#include <algorithm>
#include <utility>

// The root's own name is compared before FindDeep is asked, so a root that is itself a bone is
// found. The const_cast lets callers with a read-only tree search it and still get a pointer that
// can be bound or moved.
SceneObject* FindBone(const SceneObject* root, std::string_view name) {
    if (root == nullptr) {
        return nullptr;
    }
    if (root->Name() == name) {
        return const_cast<SceneObject*>(root);
    }
    return root->FindDeep(name);
}

// Starting at the parent lets bones that are siblings of the renderer's object be found, which a
// search from the object itself would miss. Nullptr comes back only when there is neither a root
// bone nor an object.
SceneObject* SkeletonSearchRoot(const SkinnedMeshRenderer& renderer) {
    if (SceneObject* root = renderer.rootBone.Get()) {
        return root;
    }
    SceneObject* self = renderer.Object();
    if (self == nullptr) {
        return nullptr;
    }
    return self->Parent() != nullptr ? self->Parent() : self;
}

std::vector<std::string> BindBones(SkinnedMeshRenderer& renderer, SceneObject* skeletonRoot) {
    std::vector<std::string> missing;
    renderer.bones.clear();
    // Set even when there is no mesh, so a later SkeletonSearchRoot already starts here.
    renderer.rootBone = skeletonRoot;
    if (renderer.mesh == nullptr) {
        return missing;
    }
    renderer.bones.reserve(renderer.mesh->boneNames.size());
    for (const std::string& name : renderer.mesh->boneNames) {
        SceneObject* bone = FindBone(skeletonRoot, name);
        if (bone == nullptr) {
            missing.push_back(name);
        }
        // A bone that was not found still takes its slot, as an empty reference. Vertices address
        // bones by position: with names A, B, C and B missing, C must stay at index 2, or its
        // vertices would follow the wrong object.
        renderer.bones.emplace_back(bone);
    }
    return missing;
}

// --- skinning ----------------------------------------------------------------------------------

namespace {

// Bone-to-world matrices of one skeleton, each object's computed once: bones share their ancestors
// (the character, its container, the map), and walking every chain from scratch costs several times
// as much as the skinning itself.
class WorldMatrices {
public:
    // The returned reference points into the vector and holds only until the next call that adds
    // an object, since growing may move the elements. Copy it or use it at once.
    const Mat4& Of(const SceneObject* object) {
        for (const auto& [known, matrix] : cache) {
            if (known == object) {
                return matrix;
            }
        }
        const SceneObject* parent = object->Parent();
        // The parent's matrix stands on the left, so the object's local placement applies first
        // and the ancestors' after it. The recursion stops at an object without a parent, whose
        // local matrix is its world matrix.
        const Mat4 world = parent != nullptr ? Of(parent) * object->LocalMatrix() : object->LocalMatrix();
        cache.emplace_back(object, world);
        return cache.back().second;
    }

private:
    std::vector<std::pair<const SceneObject*, Mat4>> cache;
};

} // namespace

void BoneMatrices(const SkinnedMeshRenderer& renderer, std::vector<Mat4>& out) {
    out.clear();
    const Mesh* mesh = renderer.mesh;
    if (mesh == nullptr) {
        return;
    }
    // Lives for this one call, so objects moved between two calls are never read from an old
    // cache.
    WorldMatrices world;
    // Held as a copy, not a reference, because the later calls to Of grow the cache.
    const Mat4 fallback = renderer.Object() != nullptr ? world.Of(renderer.Object()) : Mat4(1.0f);
    out.reserve(mesh->boneNames.size());
    for (std::size_t i = 0; i < mesh->boneNames.size(); ++i) {
        // The bone list can be shorter than the mesh's names when BindBones has not run for this
        // mesh; bones past its end count as missing.
        const SceneObject* bone = i < renderer.bones.size() ? renderer.bones[i].Get() : nullptr;
        if (bone == nullptr || i >= mesh->bindPoses.size()) {
            out.push_back(fallback);
        } else {
            out.push_back(world.Of(bone) * mesh->bindPoses[i]);
        }
    }
}

namespace {

// Does the work of both SkinVertices overloads; a null `normals` skips everything about normals.
// The outputs are cleared before the mesh is checked, so without a mesh they come back empty
// rather than holding the previous pose.
void Skin(const SkinnedMeshRenderer& renderer, std::vector<Vec3>& positions, std::vector<Vec3>* normals) {
    positions.clear();
    if (normals != nullptr) {
        normals->clear();
    }
    const Mesh* mesh = renderer.mesh;
    if (mesh == nullptr) {
        return;
    }
    // The palette, with the renderer's own matrix last for vertices whose bone is unknown.
    static std::vector<Mat4> matrices; // scratch, reused: skinning runs on the main thread only
    static std::vector<glm::mat3> normalMatrices;
    BoneMatrices(renderer, matrices);
    matrices.push_back(renderer.Object() != nullptr ? renderer.Object()->LocalToWorld() : Mat4(1.0f));
    // The palette was cleared and refilled by BoneMatrices, so the extra entry sits right after
    // the bones: 20 bones take 0 to 19 and the fallback is 20. A mesh without bones gets a
    // fallback of 0, so there is always an entry to read.
    const std::size_t fallback = matrices.size() - 1;
    if (normals != nullptr) {
        normalMatrices.clear();
        for (const Mat4& m : matrices) {
            // The inverse transpose keeps normals perpendicular to the surface under uneven scale.
            // Scaling x by 2 must turn the direction (1, 1, 0) into (0.5, 1, 0), where the plain
            // matrix would give (2, 1, 0).
            normalMatrices.push_back(glm::inverseTranspose(glm::mat3(m)));
        }
    }
    const std::size_t count = mesh->positions.size();
    // Bone indices count only when there is exactly one per vertex; otherwise the whole mesh
    // follows the renderer's object.
    const bool skinned = mesh->boneIndices.size() == count;
    positions.resize(count);
    if (normals != nullptr) {
        normals->resize(count);
    }
    for (std::size_t v = 0; v < count; ++v) {
        // The min sends an index past the bones to the fallback: with 20 bones, 255 becomes 20.
        const std::size_t bone = skinned ? std::min<std::size_t>(mesh->boneIndices[v], fallback) : fallback;
        const Mat4& m = matrices[bone];
        positions[v] = Vec3(m * Vec4(mesh->positions[v], 1.0f));
        if (normals != nullptr) {
            const Vec3 normal =
                normalMatrices[bone] * (v < mesh->normals.size() ? mesh->normals[v] : Maths::Up);
            // Scale changes the length, so the normal is brought back to unit length. One too
            // short to divide by becomes Up.
            const float length = glm::length(normal);
            (*normals)[v] = length > 1e-12f ? normal / length : Maths::Up;
        }
    }
}

} // namespace

void SkinVertices(const SkinnedMeshRenderer& renderer, std::vector<Vec3>& out) {
    Skin(renderer, out, nullptr);
}

void SkinVertices(const SkinnedMeshRenderer& renderer, std::vector<Vec3>& positions,
                  std::vector<Vec3>& normals) {
    Skin(renderer, positions, &normals);
}

// --- reading and replacing meshes --------------------------------------------------------------

namespace {

template <class T> T* FirstRenderer(const SceneObject* model) {
    if (model == nullptr) {
        return nullptr;
    }
    if (T* own = model->GetComponent<T>()) {
        return own;
    }
    return model->GetComponentInChildren<T>(true);
}

std::string NameOf(const SceneObject* object) {
    return object != nullptr ? "'" + object->Path() + "'" : "(none)";
}

// The bone `sourceBone` of the source skeleton (rooted at `sourceRoot`) in the target skeleton,
// added with its source placement (and its missing parents before it) when the target lacks it.
SceneObject* EnsureBone(SceneObject* targetRoot, const SceneObject* sourceBone,
                        const SceneObject* sourceRoot) {
    if (SceneObject* found = FindBone(targetRoot, sourceBone->Name())) {
        return found;
    }
    SceneObject* parent = targetRoot;
    // The parent goes through the same lookup by name, so target bones that exist are reused and a
    // missing chain is made from the top down. A bone outside the source root's tree goes straight
    // under the target root.
    if (sourceBone != sourceRoot && sourceBone->Parent() != nullptr && sourceBone->IsChildOf(sourceRoot)) {
        parent = EnsureBone(targetRoot, sourceBone->Parent(), sourceRoot);
    }
    SceneObject* made = SceneObject::Create(sourceBone->Name(), parent);
    made->layer = parent->layer;
    return made;
}

} // namespace

const Mesh* ModelMesh(const SceneObject* model) {
    if (model == nullptr) {
        return nullptr;
    }
    // The object's own renderer first, whichever kind, then the first below it.
    if (const auto* skinned = model->GetComponent<SkinnedMeshRenderer>()) {
        // An own renderer settles the answer even when its mesh is null; the children are not
        // searched then.
        return skinned->mesh;
    }
    if (const auto* rigid = model->GetComponent<MeshRenderer>()) {
        return rigid->mesh;
    }
    if (const auto* skinned = model->GetComponentInChildren<SkinnedMeshRenderer>(true)) {
        return skinned->mesh;
    }
    if (const auto* rigid = model->GetComponentInChildren<MeshRenderer>(true)) {
        return rigid->mesh;
    }
    return nullptr;
}

bool TakeSkinnedMesh(SkinnedMeshRenderer& target, const SkinnedMeshRenderer& source) {
    const Mesh* mesh = source.mesh;
    if (mesh == nullptr) {
        Log::Error("Skinned mesh of " + NameOf(target.Object()) + ": the source " + NameOf(source.Object()) +
                   " has no mesh to take; the model stays as it was");
        return false;
    }
    SceneObject* targetRoot = SkeletonSearchRoot(target);
    const SceneObject* sourceRoot = SkeletonSearchRoot(source);
    if (targetRoot == nullptr) {
        Log::Error("Skinned mesh: the target renderer is on no object");
        return false;
    }

    // The animator puts its bones back to rest first, so the rest placements taken below are what
    // it sees when it finds its bones again.
    Animator* animator = target.Object()->GetComponentInParent<Animator>();
    if (animator != nullptr) {
        animator->ReleaseBones();
    }

    // A bone bound in the source is preferred to a lookup by name. Local placements are copied,
    // each relative to its parent, so the two models may stand at different places in the world.
    for (std::size_t i = 0; i < mesh->boneNames.size(); ++i) {
        const SceneObject* sourceBone = i < source.bones.size() ? source.bones[i].Get() : nullptr;
        if (sourceBone == nullptr) {
            sourceBone = FindBone(sourceRoot, mesh->boneNames[i]);
        }
        if (sourceBone == nullptr) {
            continue; // the source itself lacks it: the bone keeps its placement
        }
        SceneObject* bone = EnsureBone(targetRoot, sourceBone, sourceRoot);
        bone->SetLocalPosition(sourceBone->LocalPosition());
        bone->SetLocalRotation(sourceBone->LocalRotation());
        bone->SetLocalScale(sourceBone->LocalScale());
    }

    target.mesh = mesh;
    if (target.materials.empty()) {
        target.materials = source.materials;
    }
    // Binding comes last because it reads target.mesh and has to find the bones added above.
    const std::vector<std::string> missing = BindBones(target, targetRoot);
    if (!missing.empty()) {
        std::string names;
        for (const std::string& name : missing) {
            names += (names.empty() ? "'" : ", '") + name + "'";
        }
        Log::Warning("Skinned mesh of " + NameOf(target.Object()) + ": bones not found: " + names +
                     "; their parts stay where they were modelled");
    }
    return true;
}

// The static branch runs only when neither model has a skinned renderer, so a mixed pair falls
// through to the error at the end, even if the skinned model also holds a static renderer.
bool ReplaceModelMesh(SceneObject* target, const SceneObject* source) {
    auto* targetSkinned = FirstRenderer<SkinnedMeshRenderer>(target);
    auto* sourceSkinned = FirstRenderer<SkinnedMeshRenderer>(source);
    if (targetSkinned != nullptr && sourceSkinned != nullptr) {
        return TakeSkinnedMesh(*targetSkinned, *sourceSkinned);
    }
    auto* targetRigid = FirstRenderer<MeshRenderer>(target);
    auto* sourceRigid = FirstRenderer<MeshRenderer>(source);
    if (targetRigid != nullptr && sourceRigid != nullptr && targetSkinned == nullptr &&
        sourceSkinned == nullptr) {
        if (sourceRigid->mesh == nullptr) {
            Log::Error("Model " + NameOf(target) + ": the source " + NameOf(source) +
                       " has no mesh to take; the model stays as it was");
            return false;
        }
        // Only the pointer is taken, so both renderers then refer to the same mesh.
        targetRigid->mesh = sourceRigid->mesh;
        if (targetRigid->materials.empty()) {
            targetRigid->materials = sourceRigid->materials;
        }
        return true;
    }
    // The reason is picked in order. A null model has no renderer either, so it is tested first;
    // what remains after the renderer test is a skinned model paired with a static one.
    Log::Error("Model " + NameOf(target) + " cannot take the mesh of " + NameOf(source) + ": " +
               (target == nullptr || source == nullptr ? "a model is missing"
                : (targetSkinned == nullptr && targetRigid == nullptr) ||
                        (sourceSkinned == nullptr && sourceRigid == nullptr)
                    ? "one of them has no renderer"
                    : "one is skinned and the other is not") +
               "; the model stays as it was");
    return false;
}
