#pragma once

#include "core/Maths.h"
#include "platform/render/Rendering.h"

#include <string>
#include <string_view>
#include <vector>

class SceneObject;
struct Mesh;

// Skinned models. A skinned mesh's vertices are modelled in mesh space (the model's own space, the
// character standing at its origin); each vertex rides one bone rigidly. The mesh names its bones
// and keeps each bone's bind pose (mesh space to that bone's space at bind time), so a vertex shows
// at   bone.LocalToWorld() * bindPose * vertex.
// A bone that is missing, and every vertex of a mesh without bones, shows through the renderer's own
// object instead (where the mesh was modelled, relative to that object).

// The object named `name` at or under `root`, depth first with the root itself first; nullptr when
// there is none.
SceneObject* FindBone(const SceneObject* root, std::string_view name);

// Points the renderer's bones at the objects named as its mesh's bones at or under `skeletonRoot`
// and makes that its root bone. Returns the names not found (empty when every bone was bound).
std::vector<std::string> BindBones(SkinnedMeshRenderer& renderer, SceneObject* skeletonRoot);

// Where a renderer's bones are looked up: its root bone, or, before it is bound, the model that
// holds the renderer's object (its parent), or the object itself at the top.
SceneObject* SkeletonSearchRoot(const SkinnedMeshRenderer& renderer);

// One matrix per mesh bone: bone to world times bind pose (what a GPU skinning shader needs).
void BoneMatrices(const SkinnedMeshRenderer& renderer, std::vector<Mat4>& out);

// The posed vertices in world space, one per mesh vertex (empty without a mesh).
void SkinVertices(const SkinnedMeshRenderer& renderer, std::vector<Vec3>& out);
// The same with the normals, turned with their bones (unit length).
void SkinVertices(const SkinnedMeshRenderer& renderer, std::vector<Vec3>& positions,
                  std::vector<Vec3>& normals);

// --- reading and replacing a model's mesh ------------------------------------------------------

// The mesh drawn by the model at `model`: the first renderer (skinned or not) on the object, else
// under it; nullptr when it has none.
const Mesh* ModelMesh(const SceneObject* model);

// Gives `target` the skinned mesh of `source` (a growing animal's next stage, another skin, a
// gate's next level) and fits its skeleton to it: every bone the new mesh names takes the rest
// placement of the source's bone of that name, and bones the target lacks are added under the
// target's bone matching their parent in the source, so the new model stands as it was modelled.
// The target keeps its materials (taking the source's only when it has none) and its animator,
// which finds its bones again. Returns false, changing nothing, when `source` has no mesh.
bool TakeSkinnedMesh(SkinnedMeshRenderer& target, const SkinnedMeshRenderer& source);

// "The model at `target` takes the mesh of the model at `source`": the first renderer of each (on
// the object, else under it); skinned models go through TakeSkinnedMesh, static ones swap the mesh
// and keep their materials. A missing renderer, or a skinned one against a static one, logs an
// error, changes nothing and returns false.
bool ReplaceModelMesh(SceneObject* target, const SceneObject* source);
