#include "content/player/FarmerRig.h"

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

const std::vector<FarmerBone>& FarmerBones() {
    static const std::vector<FarmerBone> bones = {
        {"Hips", nullptr, {0.0f, 0.46f, 0.0f}},
        {"Spine", "Hips", {0.0f, 0.56f, 0.0f}},
        {"Chest", "Spine", {0.0f, 0.68f, 0.0f}},
        {"Neck", "Chest", {0.0f, 0.80f, 0.0f}},
        {"Head", "Neck", {0.0f, 0.84f, 0.0f}},
        {"LeftUpperArm", "Chest", {-0.16f, 0.76f, 0.0f}},
        {"LeftLowerArm", "LeftUpperArm", {-0.16f, 0.63f, 0.0f}},
        {"LeftHand", "LeftLowerArm", {-0.16f, 0.51f, 0.0f}},
        {"RightUpperArm", "Chest", {0.16f, 0.76f, 0.0f}},
        {"RightLowerArm", "RightUpperArm", {0.16f, 0.63f, 0.0f}},
        {"RightHand", "RightLowerArm", {0.16f, 0.51f, 0.0f}},
        {"LeftUpperLeg", "Hips", {-0.08f, 0.44f, 0.0f}},
        {"LeftLowerLeg", "LeftUpperLeg", {-0.08f, 0.24f, 0.0f}},
        {"LeftFoot", "LeftLowerLeg", {-0.08f, 0.05f, 0.0f}},
        {"RightUpperLeg", "Hips", {0.08f, 0.44f, 0.0f}},
        {"RightLowerLeg", "RightUpperLeg", {0.08f, 0.24f, 0.0f}},
        {"RightFoot", "RightLowerLeg", {0.08f, 0.05f, 0.0f}},
    };
    return bones;
}

Vec3 BonePosition(const std::string& bone) {
    for (const FarmerBone& entry : FarmerBones()) {
        if (bone == entry.name) {
            return entry.position;
        }
    }
    return Vec3(0.0f);
}

SceneObject* BuildFarmerSkeleton(SceneObject* model) {
    std::map<std::string, SceneObject*> made;
    SceneObject* root = nullptr;
    for (const FarmerBone& bone : FarmerBones()) {
        SceneObject* parent = bone.parent != nullptr ? made.at(bone.parent) : model;
        SceneObject* object = SceneObject::Create(bone.name, parent);
        const Vec3 parentPosition = bone.parent != nullptr ? BonePosition(bone.parent) : Vec3(0.0f);
        object->SetLocalPosition(bone.position - parentPosition);
        made[bone.name] = object;
        if (root == nullptr) {
            root = object;
        }
    }
    return root;
}

FarmerMeshBuilder::FarmerMeshBuilder() {
    for (const FarmerBone& bone : FarmerBones()) {
        // The bind pose takes the model's space into the bone's: bones carry no rest rotation, so it
        // is the move back from where the bone stands.
        bones[bone.name] = builder.AddBone(bone.name, glm::translate(Mat4(1.0f), -bone.position));
    }
}

FarmerMeshBuilder& FarmerMeshBuilder::On(const std::string& bone) {
    builder.UseBone(bones.at(bone));
    return *this;
}

Mesh FarmerMeshBuilder::Build(const std::string& name) {
    return builder.Build(name);
}

const Material* FarmerMaterial() {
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
