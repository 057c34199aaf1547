/*
 * Describes skeletons as flat bone lists, builds meshes whose parts each follow one bone, and
 * assembles both into a model template. Skeleton composes rest placements up the parent chain, and
 * SkinnedModelBuilder uses them twice: inverted as each bone's bind matrix, and directly to move
 * parts from bone space into model space. MakeSkinnedModel then creates the bone objects and binds
 * the mesh to them by name. Bone indices are positions in the skeleton's list throughout, so
 * parents must come before children and the order must not change once a builder has declared the
 * bones.
 */
#include "platform/animation/Skeletons.h"

#include "platform/animation/Skinning.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Log.h"
#include "platform/scene/SceneObject.h"

#include <glm/gtc/matrix_transform.hpp>

// --- Skeleton ----------------------------------------------------------------------------------

Skeleton& Skeleton::Add(const std::string& name, std::string_view parent, const Vec3& position,
                        const Vec3& eulerDegrees) {
    if (name.empty() || Index(name) >= 0) {
        Log::Error("Skeleton: bone '" + name + "' " + (name.empty() ? "needs a name" : "is declared twice") +
                   "; it is left out");
        return *this;
    }
    int parentIndex = -1;
    if (parent.empty()) {
        if (!bones.empty()) {
            Log::Error("Skeleton: bone '" + name + "' would be a second root (the root is '" +
                       bones.front().name + "'); it is left out");
            return *this;
        }
    } else {
        // Because the parent must already be in the list, its index is lower than the new bone's.
        // The walks towards the root therefore end, and Build finds each parent object already
        // made.
        parentIndex = Index(parent);
        if (parentIndex < 0) {
            Log::Error("Skeleton: bone '" + name + "' names the parent '" + std::string(parent) +
                       "', which is not declared before it; it is left out");
            return *this;
        }
    }
    bones.push_back(Bone{name, parentIndex, position, Maths::Euler(eulerDegrees)});
    return *this;
}

int Skeleton::Index(std::string_view name) const {
    for (std::size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

const std::string& Skeleton::RootName() const {
    // A static empty string, so the returned reference stays valid when there is no bone to refer
    // to.
    static const std::string none;
    return bones.empty() ? none : bones.front().name;
}

Quat Skeleton::ModelRotation(int index) const {
    Quat rotation = Maths::Identity;
    for (int i = index; i >= 0; i = bones[static_cast<std::size_t>(i)].parent) {
        // Each ancestor is multiplied in on the left, so a hand under an arm under the root gives
        // root * arm * hand. A negative index skips the loop and gives the identity.
        rotation = bones[static_cast<std::size_t>(i)].rotation * rotation;
    }
    return rotation;
}

Vec3 Skeleton::ModelPosition(int index) const {
    if (index < 0) {
        return Vec3(0.0f);
    }
    const Bone& bone = bones[static_cast<std::size_t>(index)];
    if (bone.parent < 0) {
        return bone.position;
    }
    // The offset is stored in the parent's frame, so the parent's full rotation turns it first.
    // With a parent at (0, 1, 0) and an offset of (0, 0.5, 0), an unturned parent gives (0, 1.5,
    // 0), and one turned a quarter counterclockwise about Z gives (-0.5, 1, 0).
    return ModelPosition(bone.parent) + ModelRotation(bone.parent) * bone.position;
}

Mat4 Skeleton::ModelMatrix(int index) const {
    // Rotation applies first, then translation; bones have no rest scale, so none appears here.
    return glm::translate(Mat4(1.0f), ModelPosition(index)) * glm::mat4_cast(ModelRotation(index));
}

SceneObject* Skeleton::Build(SceneObject* parent) const {
    if (parent == nullptr || bones.empty()) {
        Log::Error("Skeleton: nothing to build it under, or no bones");
        return nullptr;
    }
    std::vector<SceneObject*> made;
    made.reserve(bones.size());
    for (const Bone& bone : bones) {
        // `made` runs parallel to `bones`, so a parent index finds the object created for it
        // earlier in this loop.
        SceneObject* under = bone.parent < 0 ? parent : made[static_cast<std::size_t>(bone.parent)];
        SceneObject* object = SceneObject::Create(bone.name, under);
        // The layer is taken from the object the skeleton is built under, for every bone and not
        // just the root.
        object->layer = parent->layer;
        object->SetLocalPosition(bone.position);
        object->SetLocalRotation(bone.rotation);
        made.push_back(object);
    }
    return made.front();
}

// --- SkinnedModelBuilder -----------------------------------------------------------------------

SkinnedModelBuilder::SkinnedModelBuilder(Skeleton bonesOf) : skeleton(std::move(bonesOf)) {
    DeclareBones();
}

void SkinnedModelBuilder::DeclareBones() {
    for (std::size_t i = 0; i < skeleton.Bones().size(); ++i) {
        // The inverse rest matrix takes a vertex from model space into the bone's own space: for
        // an unturned bone at (0, 1.5, 0), a vertex at (0, 1.6, 0) becomes (0, 0.1, 0). Bones are
        // declared in skeleton order because On hands skeleton indices straight to UseBone.
        builder.AddBone(skeleton.Bones()[i].name, glm::inverse(skeleton.ModelMatrix(static_cast<int>(i))));
    }
    current = 0;
    builder.UseBone(0);
}

SkinnedModelBuilder& SkinnedModelBuilder::On(std::string_view bone) {
    int index = skeleton.Index(bone);
    if (index < 0) {
        Log::Error("Skinned model: the skeleton has no bone '" + std::string(bone) + "'; the parts ride '" +
                   skeleton.RootName() + "'");
        // Index 0 is the root, since Skeleton accepts a first bone only without a parent.
        index = 0;
    }
    // `current` and the mesh builder's bone must change together: the first decides where a part
    // is placed, the second which bone moves it.
    current = index;
    builder.UseBone(static_cast<std::uint16_t>(index));
    return *this;
}

Place SkinnedModelBuilder::ToModel(const Place& place) const {
    // Without bones `current` would index an empty list, so the place is taken as already being in
    // model space.
    if (skeleton.Bones().empty()) {
        return place;
    }
    const Vec3 bonePosition = skeleton.ModelPosition(current);
    const Quat boneRotation = skeleton.ModelRotation(current);
    // A part at (0, 0.12, 0) on an unturned bone at (0, 1.5, 0) lands at (0, 1.62, 0). Scale
    // passes through unchanged because bones carry none.
    return Place{bonePosition + boneRotation * place.position, boneRotation * place.rotation, place.scale};
}

SkinnedModelBuilder& SkinnedModelBuilder::Box(const Vec3& size, const Color& color, const Place& place) {
    // Like the other part methods, this converts the place at the moment of the call, so a later
    // On does not move parts already added.
    builder.Box(size, color, ToModel(place));
    return *this;
}

SkinnedModelBuilder& SkinnedModelBuilder::Cylinder(float radius, float height, const Color& color,
                                                   const Place& place, int segments) {
    builder.Cylinder(radius, height, color, ToModel(place), segments);
    return *this;
}

SkinnedModelBuilder& SkinnedModelBuilder::Frustum(float bottomRadius, float topRadius, float height,
                                                  const Color& color, const Place& place, int segments) {
    builder.Frustum(bottomRadius, topRadius, height, color, ToModel(place), segments);
    return *this;
}

SkinnedModelBuilder& SkinnedModelBuilder::Cone(float radius, float height, const Color& color,
                                               const Place& place, int segments) {
    builder.Cone(radius, height, color, ToModel(place), segments);
    return *this;
}

SkinnedModelBuilder& SkinnedModelBuilder::Sphere(float radius, const Color& color, const Place& place,
                                                 int detail) {
    builder.Sphere(radius, color, ToModel(place), detail);
    return *this;
}

SkinnedModelBuilder& SkinnedModelBuilder::Wedge(const Vec3& size, const Color& color, const Place& place) {
    builder.Wedge(size, color, ToModel(place));
    return *this;
}

SkinnedModelBuilder& SkinnedModelBuilder::Prism(const Vec3& size, const Color& color, const Place& place) {
    builder.Prism(size, color, ToModel(place));
    return *this;
}

SkinnedModelBuilder& SkinnedModelBuilder::Append(const Mesh& mesh, const Place& place, const Color& tint) {
    builder.Append(mesh, ToModel(place), tint);
    return *this;
}

SkinnedModelBuilder& SkinnedModelBuilder::NextSubMesh() {
    // `current` is untouched, so parts that follow are still placed relative to the bone last
    // chosen.
    builder.NextSubMesh();
    return *this;
}

Mesh SkinnedModelBuilder::Build(const std::string& name) {
    Mesh mesh = builder.Build(name);
    // Declares the bones again for the next mesh and returns to bone 0, so a caller reusing the
    // builder must call On again before adding parts to another bone.
    DeclareBones();
    return mesh;
}

// --- model templates ---------------------------------------------------------------------------

std::unique_ptr<SceneObject> MakeSkinnedModel(const std::string& name, const Skeleton& skeleton,
                                              const Mesh* mesh, std::vector<const Material*> materials,
                                              const std::string& meshObjectName) {
    // The returned pointer owns the root; the bones and the mesh object hang below it and are
    // reached through it.
    std::unique_ptr<SceneObject> root = SceneObject::CreateDetached(name);
    SceneObject* skeletonRoot = skeleton.Build(root.get());
    SceneObject* meshObject = SceneObject::Create(meshObjectName, root.get());
    auto* renderer = meshObject->AddComponent<SkinnedMeshRenderer>();
    // The mesh has to be set before BindBones, which matches the bone names it carries. The
    // renderer keeps a plain pointer and takes no ownership.
    renderer->mesh = mesh;
    renderer->materials = std::move(materials);
    if (mesh == nullptr) {
        Log::Error("Skinned model '" + name + "': no mesh; it draws nothing");
    } else if (skeletonRoot != nullptr) {
        for (const std::string& missing : BindBones(*renderer, skeletonRoot)) {
            Log::Error("Skinned model '" + name + "': its mesh names the bone '" + missing +
                       "', which the skeleton lacks");
        }
    }
    return root;
}
