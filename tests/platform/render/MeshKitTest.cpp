/*
 * Builds meshes from simple solids through a chained builder and checks the result's geometry,
 * colours, bounds, submeshes and bones. A helper walks a finished mesh triangle by triangle and
 * compares winding, stored normals and the direction away from a centre, and the first test runs
 * it over a table of shapes crossed with a table of placements. The builder is stateful: the bone
 * in use and the current submesh apply to the parts added after them, so the order of calls
 * decides the layout that the later tests expect.
 */
#include "platform/render/MeshKit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Every face normal must point away from the solid's centre (front faces clockwise from outside),
// and the normal stored at each corner must match the triangle's own winding.
void ExpectOutwardFaces(const Mesh& mesh, const Vec3& centre) {
    // These sizes are asserted before the loop because it steps three indices at a time and looks
    // up normals with the position's index. A failed assertion leaves only this helper, and the
    // calling test goes on.
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    ASSERT_EQ(mesh.normals.size(), mesh.positions.size());
    ASSERT_EQ(mesh.colors.size(), mesh.positions.size());
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
        const Vec3 a = mesh.positions[mesh.indices[i]];
        const Vec3 b = mesh.positions[mesh.indices[i + 1]];
        const Vec3 c = mesh.positions[mesh.indices[i + 2]];
        // The cross product is zero for a triangle without area, so the strict comparison below
        // also rejects collapsed triangles.
        const Vec3 wound = glm::cross(b - a, c - a);
        const Vec3 stored = mesh.normals[mesh.indices[i]];
        EXPECT_GT(glm::dot(wound, stored), 0.0f) << "triangle " << i / 3;
        EXPECT_GT(glm::dot(stored, (a + b + c) / 3.0f - centre), 0.0f) << "triangle " << i / 3;
    }
}

} // namespace

TEST(MeshKit, EveryShapeFacesOutwardUnderAnyPlacement) {
    struct Shape {
        const char* what;
        std::function<void(MeshBuilder&, const Place&)> add;
        // Expected count, from the number of sides n: a side wall takes two triangles per side, or
        // one on a cone, and a flat cap takes n - 2. The six-sided cylinder gives 6 * 2 + 4 * 2 =
        // 20, the eight-sided cone 8 + 6 = 14.
        std::size_t triangles;
    };
    const Color c = Colors::White;
    const Shape shapes[] = {
        {"box",
         [&](MeshBuilder& b, const Place& p) {
             b.Box({1, 2, 3}, c, p);
         },
         12},
        {"cylinder", [&](MeshBuilder& b, const Place& p) { b.Cylinder(0.5f, 2, c, p, 6); }, 6 * 2 + 4 * 2},
        {"frustum", [&](MeshBuilder& b, const Place& p) { b.Frustum(0.5f, 0.2f, 1, c, p, 5); },
         5 * 2 + 3 * 2},
        {"cone", [&](MeshBuilder& b, const Place& p) { b.Cone(0.5f, 1, c, p, 8); }, 8 + 6},
        {"sphere", [&](MeshBuilder& b, const Place& p) { b.Sphere(1, c, p, 1); }, 80},
        {"wedge",
         [&](MeshBuilder& b, const Place& p) {
             b.Wedge({1, 1, 2}, c, p);
         },
         8},
        {"prism",
         [&](MeshBuilder& b, const Place& p) {
             b.Prism({2, 1, 1}, c, p);
         },
         8},
    };
    // Unmoved, then moved and turned, then mirrored in x and stretched in y.
    const Place places[] = {
        Place{}, Place::At({3, 1, -2}, {30, 45, 10}),
        Place::At({0, 0, 0}, {0, 0, 0}, {-1, 2, 1}), // a mirrored part must keep its winding
    };
    for (const Shape& shape : shapes) {
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(shape.what) + " at x " + std::to_string(place.position.x) + " scale x " +
                         std::to_string(place.scale.x));
            // A fresh builder for each pair keeps the triangle count and the mean of the corners
            // free of earlier shapes.
            MeshBuilder builder;
            shape.add(builder, place);
            const Mesh mesh = builder.Build(shape.what);
            EXPECT_EQ(mesh.indices.size(), shape.triangles * 3);
            // The wedge's and prism's solid centre lies below their box centre, so measure from the
            // mean of the corners, which is inside every convex shape.
            Vec3 centre(0.0f);
            for (const Vec3& p : mesh.positions) {
                centre += p;
            }
            centre /= static_cast<float>(mesh.positions.size());
            ExpectOutwardFaces(mesh, centre);
        }
    }
}

TEST(MeshKit, PlacesPartsAndKeepsTheirColours) {
    const Color bark = Color::FromHex(0x7A5230);
    const Color leaves = Color::FromHex(0x4FA83D);
    MeshBuilder tree;
    tree.Cylinder(0.1f, 1.0f, bark, Place::At({0, 0.5f, 0}));
    // Taken between the two parts, this marks the border in the colour array: vertices below it
    // belong to the cylinder, the rest to the box.
    const std::size_t trunkVertices = tree.VertexCount();
    tree.Box({1, 1, 1}, leaves, Place::At({2, 1.5f, 0}, {0, 0, 0}, {2, 1, 1}));
    const Mesh mesh = tree.Build("Tree");

    EXPECT_EQ(mesh.name, "Tree");
    EXPECT_TRUE(mesh.subMeshes.empty());
    EXPECT_FALSE(mesh.IsSkinned());
    // The cylinder is 1 high around y 0.5 and so spans 0 to 1. The box is 1 high around y 1.5 and
    // reaches 2.
    EXPECT_NEAR(mesh.boundsMin.y, 0.0f, 1e-5f);
    EXPECT_NEAR(mesh.boundsMax.y, 2.0f, 1e-5f);
    EXPECT_NEAR(mesh.boundsMax.x, 3.0f, 1e-5f); // box centred at x 2, scaled to 2 wide
    for (std::size_t i = 0; i < mesh.colors.size(); ++i) {
        EXPECT_EQ(mesh.colors[i], i < trunkVertices ? bark : leaves);
    }
}

TEST(MeshKit, SubMeshesAndBonesFollowTheCalls) {
    MeshBuilder builder;
    const std::uint16_t hips = builder.AddBone("Hips", Mat4(1.0f));
    const std::uint16_t head = builder.AddBone("Head", Mat4(1.0f));
    builder.UseBone(hips).Box({1, 1, 1}, Colors::White);
    // Closes the first range after the box, whose 12 triangles make 36 indices, so the second
    // range starts at 36.
    builder.NextSubMesh();
    builder.UseBone(head).Sphere(0.5f, Colors::Red, {}, 0).Cone(0.5f, 1, Colors::Red);
    const Mesh mesh = builder.Build("Body");

    ASSERT_EQ(mesh.subMeshes.size(), 2u);
    EXPECT_EQ(mesh.subMeshes[0].firstIndex, 0u);
    EXPECT_EQ(mesh.subMeshes[0].indexCount, 36u);
    EXPECT_EQ(mesh.subMeshes[1].firstIndex, 36u);
    // The sphere has 20 triangles at level 0, and the cone's default side count gives 8 + 6. That
    // is 34 triangles, or 102 indices.
    EXPECT_EQ(mesh.subMeshes[1].indexCount, (20u + 8u + 6u) * 3u);
    ASSERT_TRUE(mesh.IsSkinned());
    ASSERT_EQ(mesh.boneIndices.size(), mesh.positions.size());
    EXPECT_EQ(mesh.boneIndices.front(), hips);
    EXPECT_EQ(mesh.boneIndices.back(), head);
    EXPECT_EQ(mesh.boneNames, (std::vector<std::string>{"Hips", "Head"}));

    // Appending keeps triangles and colours, and a tint multiplies them.
    MeshBuilder copy;
    copy.Append(mesh, Place::At({1, 0, 0}), Color{0.5f, 0.5f, 0.5f, 1.0f});
    const Mesh appended = copy.Build("Copy");
    EXPECT_EQ(appended.indices.size(), mesh.indices.size());
    // The last vertex comes from the red cone: red 1 times 0.5 gives 0.5, and green stays 0.
    EXPECT_FLOAT_EQ(appended.colors.back().r, 0.5f);
    EXPECT_FLOAT_EQ(appended.colors.back().g, 0.0f);
    EXPECT_NEAR(appended.boundsMax.x, mesh.boundsMax.x + 1.0f, 1e-5f);
}
