#pragma once

#include "core/Maths.h"
#include "platform/render/MeshKit.h"
#include "platform/scene/Assets.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class SceneObject;

// Skeletons for characters, and the kit that turns primitive parts into one rigidly skinned mesh.
// The game's own rigs (the humanoid and the animal bones) are content, built on this kit.
//
// A character model is a root object holding its skeleton (bone objects) and a child
// with a SkinnedMeshRenderer. Clothing is modelled on its own copy of the same skeleton and fitted
// onto a body by bone name (MeshRebinder); clips name the same bones. Bones rest unturned, so a
// clip's rotation keys are the bones' turns from standing.

// A skeleton's bones and their rest placement, parents before children.
class Skeleton {
public:
    struct Bone {
        std::string name;
        int parent = -1;     // index of the parent bone; -1 for the root, placed in model space
        Vec3 position{0.0f}; // rest position relative to the parent bone
        Quat rotation = Maths::Identity;
    };

    // Adds a bone under `parent` (empty: the root, of which there is one). An unknown parent or a
    // repeated name logs an error and the bone is left out.
    Skeleton& Add(const std::string& name, std::string_view parent, const Vec3& position,
                  const Vec3& eulerDegrees = Vec3(0.0f));

    const std::vector<Bone>& Bones() const { return bones; }
    int Index(std::string_view name) const;
    const std::string& RootName() const;
    // A bone's rest placement in model space (the model standing at its origin).
    Vec3 ModelPosition(int index) const;
    Quat ModelRotation(int index) const;
    Mat4 ModelMatrix(int index) const;

    // Makes the bone objects under `parent` (a template or a live object) and returns the root bone.
    SceneObject* Build(SceneObject* parent) const;

private:
    std::vector<Bone> bones;
};

// Turns primitive parts into one skinned mesh over a skeleton. Parts are placed relative to the bone
// chosen with On() and ride it rigidly:
//
//     SkinnedModelBuilder body(skeleton);
//     body.On("Head").Sphere(0.14f, skin, Place::At({0, 0.12f, 0}));
//     body.On("LeftLowerLeg").Box({0.1f, 0.2f, 0.1f}, denim, Place::At({0, -0.1f, 0}));
//     Mesh mesh = body.Build("Farmer");
//
// The mesh names every bone of the skeleton (parts or not), so it binds to any body of that
// skeleton and another mesh of it can replace this one.
class SkinnedModelBuilder {
public:
    explicit SkinnedModelBuilder(Skeleton skeleton);

    // Parts added from now on ride `bone`. An unknown name logs an error and the parts ride the root.
    SkinnedModelBuilder& On(std::string_view bone);

    SkinnedModelBuilder& Box(const Vec3& size, const Color& color, const Place& place = {});
    SkinnedModelBuilder& Cylinder(float radius, float height, const Color& color, const Place& place = {},
                                  int segments = 8);
    SkinnedModelBuilder& Frustum(float bottomRadius, float topRadius, float height, const Color& color,
                                 const Place& place = {}, int segments = 8);
    SkinnedModelBuilder& Cone(float radius, float height, const Color& color, const Place& place = {},
                              int segments = 8);
    SkinnedModelBuilder& Sphere(float radius, const Color& color, const Place& place = {}, int detail = 1);
    SkinnedModelBuilder& Wedge(const Vec3& size, const Color& color, const Place& place = {});
    SkinnedModelBuilder& Prism(const Vec3& size, const Color& color, const Place& place = {});
    SkinnedModelBuilder& Append(const Mesh& mesh, const Place& place = {}, const Color& tint = Colors::White);
    SkinnedModelBuilder& NextSubMesh();

    const Skeleton& GetSkeleton() const { return skeleton; }
    // The finished mesh; the builder starts over on the same skeleton.
    Mesh Build(const std::string& name);

private:
    void DeclareBones();
    // A place relative to the current bone, as a place in model space.
    Place ToModel(const Place& place) const;

    Skeleton skeleton;
    MeshBuilder builder;
    int current = 0;
};

// A model template: a root named `name` holding the skeleton's bones and a child `meshObjectName`
// whose SkinnedMeshRenderer draws `mesh` bound to them. Characters add an Animator to the root.
// `mesh` must outlive the model (a mesh from the resource store).
std::unique_ptr<SceneObject> MakeSkinnedModel(const std::string& name, const Skeleton& skeleton,
                                              const Mesh* mesh, std::vector<const Material*> materials,
                                              const std::string& meshObjectName);
