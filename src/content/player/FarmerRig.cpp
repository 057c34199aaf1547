/*
 * Turns modelled shapes into skinned parts on the humanoid rig. The builder declares the rig's
 * bones up front, then shapes are added to whichever bone was chosen last, and the finished mesh
 * is registered as a resource. A part drawn from such a mesh gets the shared material and is bound
 * to a skeleton built from the same rig, which is why bone names and order agree.
 */
#include "content/player/FarmerRig.h"

#include "content/kit/HumanoidRig.h"
#include "platform/animation/Skinning.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"

#include <glm/gtc/matrix_transform.hpp>

#include <functional>

namespace content::player {

namespace {

constexpr const char* MaterialPath = "Player/Farmers/Material";

} // namespace

SceneObject* BuildFarmerSkeleton(SceneObject* model) {
    return HumanoidSkeleton().Build(model);
}

FarmerMeshBuilder::FarmerMeshBuilder() {
    const Skeleton& skeleton = HumanoidSkeleton();
    for (std::size_t i = 0; i < skeleton.Bones().size(); ++i) {
        // The bind pose takes the model's space into the bone's: bones carry no rest rotation, so it
        // is the move back from where the bone stands.
        const Vec3 at = HumanoidModelPositions()[i];
        bones[skeleton.Bones()[i].name] =
            builder.AddBone(skeleton.Bones()[i].name, glm::translate(Mat4(1.0f), -at));
    }
}

FarmerMeshBuilder& FarmerMeshBuilder::On(const std::string& bone) {
    // An unknown bone name throws std::out_of_range here instead of attaching parts to the wrong
    // bone.
    builder.UseBone(bones.at(bone));
    return *this;
}

Mesh FarmerMeshBuilder::Build(const std::string& name) {
    return builder.Build(name);
}

const Material* FarmerMaterial() {
    // Registered on first request, so callers needn't set it up and all parts share one material.
    if (!Resources::Exists<Material>(MaterialPath)) {
        Resources::Register<Material>(MaterialPath, [] {
            auto material = std::make_unique<Material>();
            material->name = MaterialPath;
            return material;
        });
    }
    return Resources::Load<Material>(MaterialPath);
}

SkinnedMeshRenderer* AddSkinnedPart(SceneObject* model, const std::string& name, const Mesh* mesh,
                                    SceneObject* skeletonRoot) {
    SceneObject* part = SceneObject::Create(name, model);
    auto* renderer = part->AddComponent<SkinnedMeshRenderer>();
    renderer->mesh = mesh;
    renderer->materials = {FarmerMaterial()};
    BindBones(*renderer, skeletonRoot);
    return renderer;
}

void RegisterMesh(const std::string& path, std::function<Mesh()> build) {
    Resources::Register<Mesh>(path, [build = std::move(build)] { return std::make_unique<Mesh>(build()); });
}

} // namespace content::player
