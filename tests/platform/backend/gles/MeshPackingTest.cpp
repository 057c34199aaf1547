/*
 * Checks that packing a mesh for flat shading, and then again for depth, saves vertices without
 * changing what is drawn. A shared helper compares each packed triangle with the one in the same
 * slot of the source mesh. The depth copy is made from the packed mesh, not from the original, and
 * is compared with it corner by corner. The tests are compiled only when WILDACRE_HAS_GLES is
 * defined.
 */
#include "platform/render/MeshKit.h"

#include <gtest/gtest.h>

#ifdef WILDACRE_HAS_GLES
#include "platform/backend/gles/MeshPacking.h"

#include <cmath>
#include <string>

namespace {

Vec3 PositionOf(const PackedVertex& v) {
    return {v.position[0], v.position[1], v.position[2]};
}

// What the shaders see of each triangle must not change: its corners in the same turn (so the same
// winding), each carried by the same bone, and the normal and colour of its last corner.
void ExpectSameTriangles(const Mesh& mesh, const PackedMesh& packed) {
    // Whole-number division drops indices left over after the last full triangle: 37 indices give
    // 12 triangles, so 36 are expected.
    ASSERT_EQ(packed.indices.size(), mesh.indices.size() / 3 * 3);
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        SCOPED_TRACE("triangle " + std::to_string(t / 3));
        const std::uint32_t* original = &mesh.indices[t];
        const std::uint32_t* drawn = &packed.indices[t];
        // Counts how far the corners were rotated. Corners a, b, c drawn as b, c, a give a turn of
        // 1; drawn as b, a, c they match no turn and the check fails, since that would reverse the
        // winding.
        int turn = -1;
        for (int k = 0; k < 3; ++k) {
            if (PositionOf(packed.vertices[drawn[0]]) == mesh.positions[original[k]] &&
                PositionOf(packed.vertices[drawn[1]]) == mesh.positions[original[(k + 1) % 3]] &&
                PositionOf(packed.vertices[drawn[2]]) == mesh.positions[original[(k + 2) % 3]]) {
                turn = k;
            }
        }
        ASSERT_GE(turn, 0) << "the corners are not the original ones in the original turn";
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t from = original[(turn + k) % 3];
            // A mesh without bone indices is expected to be packed with bone 0 on each vertex.
            const float bone = mesh.boneIndices.empty() ? 0.0f : static_cast<float>(mesh.boneIndices[from]);
            EXPECT_EQ(packed.vertices[drawn[k]].bone, bone);
        }
        const PackedVertex& last = packed.vertices[drawn[2]];
        // The face's normal and colour are those of the original third corner, even after a turn.
        // The last drawn vertex may therefore take its position from one corner and its normal and
        // colour from another.
        const std::uint32_t face = original[2];
        EXPECT_EQ(Vec3(last.normal[0], last.normal[1], last.normal[2]), mesh.normals[face]);
        const Color& c = mesh.colors[face];
        // Channels are rounded, not cut off: 0.5 * 255 = 127.5 becomes 128. The bytes are stored
        // in the order red, green, blue, alpha.
        const std::uint8_t expected[4] = {static_cast<std::uint8_t>(std::lround(c.r * 255.0f)),
                                          static_cast<std::uint8_t>(std::lround(c.g * 255.0f)),
                                          static_cast<std::uint8_t>(std::lround(c.b * 255.0f)),
                                          static_cast<std::uint8_t>(std::lround(c.a * 255.0f))};
        for (int channel = 0; channel < 4; ++channel) {
            EXPECT_EQ(last.color[channel], expected[channel]);
        }
    }
}

} // namespace

TEST(MeshPacking, KeepsEveryTriangleAsDrawnWithFarFewerVertices) {
    struct Case {
        const char* what;
        Mesh mesh;
        std::size_t mostVertices;
    };
    MeshBuilder skinned;
    skinned.AddBone("Body", Mat4(1.0f));
    skinned.AddBone("Head", Mat4(1.0f));
    // This box spans y from 0 to 0.6 and the head's from 0.6 to 0.9 with the same width and depth,
    // so four corners fall on the same places.
    skinned.UseBone(0).Box({0.4f, 0.6f, 0.3f}, Color::FromHex(0x3B6FB6), Place::At({0, 0.3f, 0}));
    // The head sits on the body: corners at the same places but on another bone stay apart.
    skinned.UseBone(1).Box({0.4f, 0.3f, 0.3f}, Color::FromHex(0xF1C27D), Place::At({0, 0.75f, 0}));
    // The last number is an upper limit, not an exact count. The ball has 42 places and so 2 * 42
    // - 4 = 80 triangles; each needs its own last vertex, and 120 is half of their 240 corners.
    // Two boxes that can share nothing get twice the limit of one, 28.
    Case cases[] = {
        {"a box", MeshBuilder().Box({1, 1, 1}, Color::FromHex(0x6DBE45)).Build("Box"), 14},
        {"a faceted ball", MeshBuilder().Sphere(0.5f, Color::FromHex(0x3F9B35), {}, 1).Build("Ball"), 120},
        {"two colours on one box",
         MeshBuilder()
             .Box({1, 0.8f, 1}, Color::FromHex(0x8A5A36), Place::At({0, 0.4f, 0}))
             .Box({1, 0.2f, 1}, Color::FromHex(0x6DBE45), Place::At({0, 0.9f, 0}))
             .Build("Tile"),
         28},
        {"two bones", skinned.Build("Body"), 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PackedMesh packed = PackForFlatShading(c.mesh, 63);
        ExpectSameTriangles(c.mesh, packed);
        EXPECT_LE(packed.vertices.size(), c.mostVertices) << "of " << c.mesh.positions.size();
    }
}

TEST(MeshPacking, TheDepthCopyDrawsTheSameCornersFromOneVertexAPlace) {
    MeshBuilder skinned;
    skinned.AddBone("Body", Mat4(1.0f));
    skinned.AddBone("Head", Mat4(1.0f));
    skinned.UseBone(0).Box({0.4f, 0.6f, 0.3f}, Color::FromHex(0x3B6FB6), Place::At({0, 0.3f, 0}));
    skinned.UseBone(1).Sphere(0.2f, Color::FromHex(0xF1C27D), Place::At({0, 0.6f, 0}), 1);
    const Mesh mesh = skinned.Build("Body");
    const PackedMesh packed = PackForFlatShading(mesh, 63);
    const PackedMesh depth = PackForDepth(packed);
    ASSERT_EQ(depth.indices.size(), packed.indices.size());
    // Corner i must mean the same corner in both index lists, so the depth copy has to keep the
    // triangles and their corners in order.
    for (std::size_t i = 0; i < packed.indices.size(); ++i) {
        const PackedVertex& drawn = packed.vertices[packed.indices[i]];
        const PackedVertex& shadow = depth.vertices[depth.indices[i]];
        EXPECT_EQ(PositionOf(shadow), PositionOf(drawn)) << "corner " << i;
        EXPECT_EQ(shadow.bone, drawn.bone) << "corner " << i;
    }
    // The box's 8 corners and the ball's 42, the top of the box (on another bone than the ball)
    // kept apart from anything of the ball's.
    EXPECT_EQ(depth.vertices.size(), 8u + 42u);
    EXPECT_LT(depth.vertices.size() * 2, packed.vertices.size());
}

TEST(MeshPacking, BadIndicesBecomeEmptyTrianglesInTheirSlots) {
    Mesh mesh = MeshBuilder().Box({1, 1, 1}, Color::FromHex(0x8C8C8C)).Build("Box");
    // Index 4 is the middle corner of the second triangle, which fills slots 3 to 5.
    mesh.indices[4] = 999;     // the second triangle points past the end
    mesh.indices.push_back(0); // and a stray index that makes no triangle
    const PackedMesh packed = PackForFlatShading(mesh, 63);
    ASSERT_EQ(packed.indices.size(), 36u);
    // Three equal indices enclose no area, so nothing is drawn, yet the slot stays filled and
    // later triangles keep their positions in the list.
    EXPECT_EQ(packed.indices[3], packed.indices[4]);
    EXPECT_EQ(packed.indices[4], packed.indices[5]);
    for (std::uint32_t index : packed.indices) {
        // The index 999 must not survive packing; whatever replaces it has to point at a real
        // vertex.
        EXPECT_LT(index, packed.vertices.size());
    }

    Mesh broken;
    broken.positions = {Vec3(0.0f)};
    // With a single position, all three indices are out of range, and the mesh has no normals or
    // colours either, so packing must not read them.
    broken.indices = {5, 6, 7};
    const PackedMesh nothing = PackForFlatShading(broken, 63);
    ASSERT_EQ(nothing.indices.size(), 3u);
    EXPECT_EQ(nothing.vertices.size(), 1u); // what the empty triangle points at
}

#endif
