#include "platform/render/MeshKit.h"

#include <gtest/gtest.h>

#ifdef WILDACRE_HAS_GLES
#include "platform/backend/gles/StaticChunks.h"

#include <glm/gtc/matrix_transform.hpp>

#include <vector>

namespace {

Mat4 At(const Vec3& position, float turnDegrees = 0.0f) {
    return glm::translate(Mat4(1.0f), position) * glm::mat4_cast(Maths::Euler(0.0f, turnDegrees, 0.0f));
}

std::size_t Triangles(const ChunkMesh& chunk, int slot) {
    return chunk.mesh.subMeshes[static_cast<std::size_t>(slot)].indexCount / 3;
}

} // namespace

TEST(StaticChunks, NeighboursLoseTheFacesTheyTouchAndNothingElse) {
    const Mesh block = MeshBuilder().Box({1, 1, 1}, Color::FromHex(0x6DBE45)).Build("Block");
    const auto part = [&](const Mat4& model) { return ChunkPart{&block, 0, 36, model}; };
    struct Case {
        const char* what;
        std::vector<ChunkPart> parts;
        std::vector<bool> merged;
        std::size_t kept;      // triangles other than those looking straight down
        std::size_t downFaces; // the bottoms of the merged blocks
    };
    const Case cases[] = {
        {"two side by side", {part(At({0, 0, 0})), part(At({1, 0, 0}))}, {true, true}, 16, 4},
        {"a row of three",
         {part(At({0, 0, 0})), part(At({1, 0, 0})), part(At({2, 0, 0}))},
         {true, true, true},
         22,
         6},
        {"one on another", {part(At({0, 0, 0})), part(At({0, 1, 0}))}, {true, true}, 18, 2},
        {"turned as the map is",
         {part(At({0, 0, 0}, 45.0f)), part(At({0.70710678f, 0, 0.70710678f}, 45.0f))},
         {true, true},
         16,
         4},
        {"half a block apart", {part(At({0, 0, 0})), part(At({1, 0.5f, 0}))}, {false, false}, 0, 0},
        {"apart", {part(At({0, 0, 0})), part(At({1.5f, 0, 0}))}, {false, false}, 0, 0},
        {"a lone one beside a pair",
         {part(At({0, 0, 0})), part(At({1, 0, 0})), part(At({4, 0, 0}))},
         {true, true, false},
         16,
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChunkMesh chunk = MergeTouching(c.parts);
        EXPECT_EQ(chunk.merged, c.merged);
        ASSERT_EQ(chunk.mesh.subMeshes.size(), 2u);
        EXPECT_EQ(Triangles(chunk, 0), c.kept);
        EXPECT_EQ(Triangles(chunk, 1), c.downFaces);
        for (std::size_t i = chunk.mesh.subMeshes[1].firstIndex; i < chunk.mesh.indices.size(); ++i) {
            EXPECT_LT(chunk.mesh.normals[chunk.mesh.indices[i]].y, -0.999f);
            EXPECT_LE(chunk.mesh.positions[chunk.mesh.indices[i]].y, chunk.downFacesTop);
        }
        // The runs cover sub-mesh 0 in order; a run of one direction holds only faces looking
        // that way, none nearer than its bound (else a camera in front could be taken for behind).
        std::uint32_t next = 0;
        for (const ChunkMesh::FaceRun& run : chunk.runs) {
            EXPECT_EQ(run.firstIndex, next);
            next = run.firstIndex + run.indexCount;
            for (std::uint32_t i = run.firstIndex; run.oneWay && i < next; ++i) {
                const std::uint32_t v = chunk.mesh.indices[i];
                EXPECT_NEAR(glm::dot(chunk.mesh.normals[v], run.normal), 1.0f, 1e-5f);
                EXPECT_GE(glm::dot(chunk.mesh.positions[v], run.normal), run.nearest - 1e-5f);
            }
        }
        EXPECT_EQ(next, chunk.mesh.subMeshes[0].indexCount);
    }
}

TEST(StaticChunks, FacesOfOneModelAreNeverDropped) {
    // Two blocks in one mesh touching inside it, and a panel of two faces back to back: one model.
    const Mesh model = MeshBuilder()
                           .Box({1, 1, 1}, Color::FromHex(0x8A5A36), Place::At({0, 0.5f, 0}))
                           .Box({1, 1, 1}, Color::FromHex(0x6DBE45), Place::At({0, 1.5f, 0}))
                           .Build("Stack");
    const ChunkMesh chunk =
        MergeTouching({{&model, 0, static_cast<std::uint32_t>(model.indices.size()), Mat4(1.0f)}});
    EXPECT_EQ(chunk.merged, std::vector<bool>{false});
}

TEST(StaticChunks, CornersNeighboursShareAreTheSamePointSoNoSeamShows) {
    // A row of tiles turned as the map is, each placed from its own centre: the corners where two of
    // them meet come out of different sums, yet the chunk has one point for each.
    const Mesh block = MeshBuilder().Box({1, 1, 1}, Color::FromHex(0xF2F5F7)).Build("Block");
    std::vector<ChunkPart> parts;
    const Vec3 step(0.70710677f, 0.0f, 0.70710677f);
    for (int i = 0; i < 12; ++i) {
        parts.push_back(
            {&block, 0, 36, At(step * (static_cast<float>(i) * 1.0000001f) + Vec3(0.3f, 0, -7.1f), 45.0f)});
    }
    const ChunkMesh chunk = MergeTouching(parts);
    std::vector<Vec3> tops;
    for (const Vec3& p : chunk.mesh.positions) {
        if (p.y > 0.49f) {
            tops.push_back(p);
        }
    }
    ASSERT_FALSE(tops.empty());
    for (const Vec3& a : tops) {
        for (const Vec3& b : tops) {
            const float apart = Maths::Distance(a, b);
            EXPECT_TRUE(apart == 0.0f || apart > 0.1f) << "corners " << apart << " apart";
        }
    }
}
#endif
