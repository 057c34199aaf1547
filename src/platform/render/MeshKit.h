#pragma once

#include "core/Maths.h"
#include "platform/scene/Assets.h"

#include <cstdint>
#include <string>

// Builds flat-shaded low-poly models out of primitive parts. Every part is centred on its own
// origin (a cylinder or cone spans -height/2..+height/2 on y, a cone's tip is at the top), has one
// colour, and is placed by a local transform. Each face gets its own corners so it shades flat.
//
//     MeshBuilder tree;
//     tree.Cylinder(0.12f, 0.8f, Color::FromHex(0x7A5230), Place::At({0, 0.4f, 0}));
//     tree.Sphere(0.45f, Color::FromHex(0x4FA83D), Place::At({0, 1.1f, 0}));
//     Mesh mesh = tree.Build("Tree");
//
// Faces wind clockwise seen from outside (the left-handed world's front faces); normals point out.

// Where a part sits in the model: scale first, then rotation, then position.
struct Place {
    Vec3 position{0.0f};
    Quat rotation = Maths::Identity;
    Vec3 scale{1.0f};

    static Place At(const Vec3& position) { return Place{position, Maths::Identity, Vec3(1.0f)}; }
    // Rotation as Euler angles in degrees (the world's z, x, y order).
    static Place At(const Vec3& position, const Vec3& eulerDegrees) {
        return Place{position, Maths::Euler(eulerDegrees), Vec3(1.0f)};
    }
    static Place At(const Vec3& position, const Vec3& eulerDegrees, const Vec3& scale) {
        return Place{position, Maths::Euler(eulerDegrees), scale};
    }
    Mat4 Matrix() const;
};

class MeshBuilder {
public:
    // A box of full extents `size`.
    MeshBuilder& Box(const Vec3& size, const Color& color, const Place& place = {});
    // An upright prism with `segments` sides (6 to 8 look low-poly; 3 makes a triangle). A different
    // top radius makes a tapered trunk or post.
    MeshBuilder& Cylinder(float radius, float height, const Color& color, const Place& place = {},
                          int segments = 8);
    MeshBuilder& Frustum(float bottomRadius, float topRadius, float height, const Color& color,
                         const Place& place = {}, int segments = 8);
    // A pointed cone, tip up.
    MeshBuilder& Cone(float radius, float height, const Color& color, const Place& place = {},
                      int segments = 8);
    // A faceted ball: detail 0 is an icosahedron (20 faces), 1 has 80 faces, 2 has 320. Scale the
    // place for ellipsoids.
    MeshBuilder& Sphere(float radius, const Color& color, const Place& place = {}, int detail = 1);
    // A ramp: full height at -z falling to nothing at +z, over a base of size.x by size.z.
    MeshBuilder& Wedge(const Vec3& size, const Color& color, const Place& place = {});
    // A gable roof: a triangular cross-section size.z wide and size.y high, its ridge along x.
    MeshBuilder& Prism(const Vec3& size, const Color& color, const Place& place = {});
    // Another mesh's triangles, placed and with their colours multiplied by `tint`. Bones are not
    // carried over: the parts take the current bone.
    MeshBuilder& Append(const Mesh& mesh, const Place& place = {}, const Color& tint = Colors::White);

    // Ends the current material slot (slot 0 at first) and starts the next: parts added from now on
    // draw with the next material. Without a call the mesh has one slot over everything.
    MeshBuilder& NextSubMesh();

    // Skinned models: declares a bone (its bind pose maps world to bone space at bind time) and
    // returns its index. Parts added after UseBone follow that bone rigidly.
    std::uint16_t AddBone(const std::string& name, const Mat4& bindPose);
    MeshBuilder& UseBone(std::uint16_t bone);

    std::size_t VertexCount() const { return mesh.positions.size(); }

    // The finished mesh with its bounds; the builder is left empty.
    Mesh Build(const std::string& name);

private:
    // Adds a convex polygon given in the part's local space as a fan of triangles, turned to face
    // away from `interior` (a point inside the solid).
    void AddFace(const Vec3* corners, int count, const Vec3& interior, const Color& color,
                 const Mat4& matrix);
    void AddTriangle(Vec3 a, Vec3 b, Vec3 c, const Color& color);

    Mesh mesh;
    std::uint32_t subMeshStart = 0;
    bool usesSubMeshes = false;
    bool usesBones = false;
    std::uint16_t currentBone = 0;
};
