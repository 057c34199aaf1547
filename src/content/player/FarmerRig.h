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

// The kit the farmer's body and clothing are modelled with, on the humanoid rig (content/kit). The
// body and every item share the same bones, so the mesh rebinder fits an item onto any skin
// variant, and one set of clips animates them all.
namespace content::player {

// Makes the humanoid rig's bone objects under `model` (local placements relative to their
// parents); returns the root bone.
SceneObject* BuildFarmerSkeleton(SceneObject* model);

// A skinned mesh in the model's space (parts placed where they show), every bone of the humanoid
// rig declared in its order.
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
