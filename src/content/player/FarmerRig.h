#pragma once

#include "core/Maths.h"
#include "platform/render/MeshKit.h"
#include "platform/scene/Assets.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class SceneObject;
class SkinnedMeshRenderer;

// The farmer's skeleton and the kit his body and clothing are modelled with. The body and every
// item share the same bone names, so the mesh rebinder fits an item onto any skin variant, and one
// set of clips animates them all.
//
// The farmer stands at his origin facing +z, about 1.06 units tall; his left side is -x. Bones carry
// no rest rotation, so a part is modelled where it shows and follows its bone rigidly.
namespace content::player {

struct FarmerBone {
    const char* name;
    const char* parent; // nullptr for the root ("Hips")
    Vec3 position;      // where the bone sits in the model, at rest
};

const std::vector<FarmerBone>& FarmerBones();
Vec3 BonePosition(const std::string& bone);

// Makes the bone objects under `model` (local placements relative to their parents); returns the
// root bone.
SceneObject* BuildFarmerSkeleton(SceneObject* model);

// A skinned mesh in the model's space, every farmer bone declared in FarmerBones() order.
class FarmerMeshBuilder {
public:
    FarmerMeshBuilder();
    // Parts added from now on ride `bone`.
    FarmerMeshBuilder& On(const std::string& bone);
    MeshBuilder& Parts() { return builder; }
    Mesh Build(const std::string& name);

private:
    MeshBuilder builder;
    std::map<std::string, std::uint16_t> bones;
};

// The shared white material: the parts' vertex colours carry the look.
const Material* FarmerMaterial();

// Adds the child `name` of `model` with a skinned renderer drawing `mesh`, bound to the skeleton
// whose root is `skeletonRoot`.
SkinnedMeshRenderer* AddSkinnedPart(SceneObject* model, const std::string& name, const Mesh* mesh,
                                    SceneObject* skeletonRoot);

// Registers a mesh resource built once on first use, and returns its path.
void RegisterMesh(const std::string& path, std::function<Mesh()> build);

} // namespace content::player
