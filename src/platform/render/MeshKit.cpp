/*
 * Turns primitive parts into one flat-shaded triangle mesh. The shape methods compute corners in
 * the part's local space and hand each polygon to AddFace, which settles its winding, places it
 * and passes triangles on to AddTriangle; Append works on ready triangles and goes to AddTriangle
 * directly. The growing mesh, the current bone and the start of the open sub-mesh are shared
 * between calls, so order matters: UseBone affects only later parts, and NextSubMesh closes the
 * range of what was added before it. Build closes the last range, hands the mesh over and resets
 * this state.
 */
#include "platform/render/MeshKit.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

Mat4 Place::Matrix() const {
    // glm::scale multiplies on the right, so a point is scaled first, then rotated, then moved.
    Mat4 matrix = glm::translate(Mat4(1.0f), position) * glm::mat4_cast(rotation);
    return glm::scale(matrix, scale);
}

namespace {

Vec3 Transform(const Mat4& matrix, const Vec3& point) {
    return Vec3(matrix * Vec4(point, 1.0f));
}

// Low-poly shapes with too few sides stop reading as round; too many cost triangles for nothing.
int ClampSegments(int segments) {
    // The upper limit equals the size of the corner buffer in AddFace, so a cap with the most
    // sides still fits whole.
    return std::clamp(segments, 3, 64);
}

} // namespace

void MeshBuilder::AddTriangle(Vec3 a, Vec3 b, Vec3 c, const Color& color) {
    // Taken from the placed corners, so the normal stays perpendicular to the face even under a
    // non-uniform scale. Its direction depends on the corner order, which the caller must have
    // settled.
    const Vec3 normal = Maths::Normalize(glm::cross(b - a, c - a));
    // Read before the corners are pushed: with 3 vertices already in the mesh, this triangle gets
    // indices 3, 4 and 5.
    const auto first = static_cast<std::uint32_t>(mesh.positions.size());
    for (const Vec3& p : {a, b, c}) {
        mesh.positions.push_back(p);
        mesh.normals.push_back(normal);
        mesh.colors.push_back(color);
        // Stored for every corner even when no bone is in use, which keeps the arrays parallel;
        // Build drops the list if bones were never used.
        mesh.boneIndices.push_back(currentBone);
    }
    mesh.indices.insert(mesh.indices.end(), {first, first + 1, first + 2});
}

void MeshBuilder::AddFace(const Vec3* corners, int count, const Vec3& interior, const Color& color,
                          const Mat4& matrix) {
    if (count < 3) {
        return;
    }
    // Orient in local space, where the solid is convex around `interior`, then let a mirroring
    // placement flip the winding back so front faces stay clockwise seen from outside.
    Vec3 centroid(0.0f);
    for (int i = 0; i < count; ++i) {
        centroid += corners[i];
    }
    centroid /= static_cast<float>(count);
    // Sums the cross products of the fan's triangles, so the whole polygon decides the direction
    // and not one thin triangle. The length doesn't matter, as only the sign of the dot product is
    // used.
    Vec3 normal(0.0f);
    for (int i = 1; i + 1 < count; ++i) {
        normal += glm::cross(corners[i] - corners[0], corners[i + 1] - corners[0]);
    }
    // For a box of size 2, both x faces list their corners so that the sum is (8, 0, 0). The face
    // at x = 1 has a positive dot product and keeps its order; the one at x = -1 has a negative
    // one and is reversed.
    bool reverse = glm::dot(normal, centroid - interior) < 0.0f;
    // A negative determinant means the placement mirrors, as a scale of (-1, 1, 1) does. Two
    // negative scale factors cancel out and need no flip.
    if (glm::determinant(Mat4(matrix)) < 0.0f) {
        reverse = !reverse;
    }
    std::array<Vec3, 64> placed{};
    // Corners past the buffer's size are left out; the shapes here pass at most 64.
    const int n = std::min(count, static_cast<int>(placed.size()));
    for (int i = 0; i < n; ++i) {
        placed[static_cast<std::size_t>(i)] = Transform(matrix, corners[i]);
    }
    for (int i = 1; i + 1 < n; ++i) {
        const Vec3& a = placed[0];
        const Vec3& b = placed[static_cast<std::size_t>(i)];
        const Vec3& c = placed[static_cast<std::size_t>(i + 1)];
        if (reverse) {
            // Swapping the last two corners turns the winding, and with it the normal that
            // AddTriangle derives.
            AddTriangle(a, c, b, color);
        } else {
            AddTriangle(a, b, c, color);
        }
    }
}

MeshBuilder& MeshBuilder::Box(const Vec3& size, const Color& color, const Place& place) {
    const Mat4 matrix = place.Matrix();
    const Vec3 h = size * 0.5f;
    // Each face: the axis it faces along and two in-plane axes.
    for (int axis = 0; axis < 3; ++axis) {
        for (const float side : {-1.0f, 1.0f}) {
            // The two in-plane axes follow the facing axis cyclically: for axis 1 (y), u is 2 (z)
            // and v is 0 (x).
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            Vec3 corners[4];
            // Walks round the rectangle's edge. Opposite sides use the same order, so one of them
            // comes out backwards and relies on AddFace to turn it.
            const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (int i = 0; i < 4; ++i) {
                Vec3 p(0.0f);
                p[axis] = side * h[axis];
                p[u] = signs[i][0] * h[u];
                p[v] = signs[i][1] * h[v];
                corners[i] = p;
            }
            AddFace(corners, 4, Vec3(0.0f), color, matrix);
        }
    }
    return *this;
}

MeshBuilder& MeshBuilder::Frustum(float bottomRadius, float topRadius, float height, const Color& color,
                                  const Place& place, int segments) {
    // Must come before the rings are sized: the clamped count sets their length, the angle step
    // and the wrap-around below. With 8 sides and two open ends there are 16 side triangles and 6
    // for each cap.
    segments = ClampSegments(segments);
    const Mat4 matrix = place.Matrix();
    const float y0 = -height * 0.5f;
    const float y1 = height * 0.5f;
    std::vector<Vec3> bottom(static_cast<std::size_t>(segments));
    std::vector<Vec3> top(static_cast<std::size_t>(segments));
    for (int i = 0; i < segments; ++i) {
        const float angle = 2.0f * Maths::Pi * static_cast<float>(i) / static_cast<float>(segments);
        const Vec3 dir(std::sin(angle), 0.0f, std::cos(angle));
        bottom[static_cast<std::size_t>(i)] = dir * bottomRadius + Vec3(0.0f, y0, 0.0f);
        top[static_cast<std::size_t>(i)] = dir * topRadius + Vec3(0.0f, y1, 0.0f);
    }
    // The interior point sits on the axis, a little towards the wider end so a pointed end never
    // puts it on a face.
    const Vec3 interior(0.0f, bottomRadius >= topRadius ? -height * 0.1f : height * 0.1f, 0.0f);
    for (int i = 0; i < segments; ++i) {
        const auto a = static_cast<std::size_t>(i);
        // The modulo joins the last side to the first: with 8 sides, side 7 runs from corner 7 to
        // corner 0.
        const auto b = static_cast<std::size_t>((i + 1) % segments);
        // A ring of radius zero has all its corners in one point, so a quad would contain a
        // triangle without area; a single triangle to the tip replaces it.
        if (topRadius <= 0.0f) {
            const Vec3 tri[3] = {bottom[a], bottom[b], Vec3(0.0f, y1, 0.0f)};
            AddFace(tri, 3, interior, color, matrix);
        } else if (bottomRadius <= 0.0f) {
            const Vec3 tri[3] = {top[a], top[b], Vec3(0.0f, y0, 0.0f)};
            AddFace(tri, 3, interior, color, matrix);
        } else {
            const Vec3 quad[4] = {bottom[a], bottom[b], top[b], top[a]};
            AddFace(quad, 4, interior, color, matrix);
        }
    }
    // A pointed end has no cap, since its ring has no area.
    if (bottomRadius > 0.0f) {
        AddFace(bottom.data(), segments, interior, color, matrix);
    }
    if (topRadius > 0.0f) {
        AddFace(top.data(), segments, interior, color, matrix);
    }
    return *this;
}

MeshBuilder& MeshBuilder::Cylinder(float radius, float height, const Color& color, const Place& place,
                                   int segments) {
    return Frustum(radius, radius, height, color, place, segments);
}

MeshBuilder& MeshBuilder::Cone(float radius, float height, const Color& color, const Place& place,
                               int segments) {
    return Frustum(radius, 0.0f, height, color, place, segments);
}

MeshBuilder& MeshBuilder::Sphere(float radius, const Color& color, const Place& place, int detail) {
    detail = std::clamp(detail, 0, 3);
    // The golden ratio, about 1.618: the corners of three rectangles with sides 1 : t form a
    // regular icosahedron.
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    std::vector<Vec3> vertices = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                                  {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    std::vector<std::array<int, 3>> faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                             {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                             {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                             {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (Vec3& v : vertices) {
        // Puts the corners on the unit sphere. Subdivision works at this size, and the radius is
        // applied only when the faces are emitted.
        v = glm::normalize(v);
    }
    // Each level splits a triangle into four: 20 faces become 80, then 320, then 1280 at detail 3.
    for (int level = 0; level < detail; ++level) {
        std::vector<std::array<int, 3>> finer;
        finer.reserve(faces.size() * 4);
        for (const auto& f : faces) {
            int mid[3];
            for (int e = 0; e < 3; ++e) {
                // The midpoint of an edge lies inside the sphere, so it is pushed out to the
                // surface. Neighbouring faces each add their own copy, which is harmless because
                // faces don't share corners in the mesh anyway.
                vertices.push_back(glm::normalize(vertices[static_cast<std::size_t>(f[e])] +
                                                  vertices[static_cast<std::size_t>(f[(e + 1) % 3])]));
                mid[e] = static_cast<int>(vertices.size()) - 1;
            }
            // mid[e] lies between corners e and e + 1, so corner 0 touches mid[0] and mid[2].
            // Three triangles keep one old corner each and the fourth fills the middle.
            finer.push_back({f[0], mid[0], mid[2]});
            finer.push_back({f[1], mid[1], mid[0]});
            finer.push_back({f[2], mid[2], mid[1]});
            finer.push_back({mid[0], mid[1], mid[2]});
        }
        faces = std::move(finer);
    }
    const Mat4 matrix = place.Matrix();
    for (const auto& f : faces) {
        const Vec3 tri[3] = {vertices[static_cast<std::size_t>(f[0])] * radius,
                             vertices[static_cast<std::size_t>(f[1])] * radius,
                             vertices[static_cast<std::size_t>(f[2])] * radius};
        AddFace(tri, 3, Vec3(0.0f), color, matrix);
    }
    return *this;
}

MeshBuilder& MeshBuilder::Wedge(const Vec3& size, const Color& color, const Place& place) {
    const Mat4 matrix = place.Matrix();
    const Vec3 h = size * 0.5f;
    // The cross-section in y/z: back bottom, back top, front bottom.
    const Vec3 interior(0.0f, -h.y / 3.0f, -h.z / 3.0f);
    const Vec3 bl(-h.x, -h.y, -h.z), tl(-h.x, h.y, -h.z), fl(-h.x, -h.y, h.z);
    const Vec3 br(h.x, -h.y, -h.z), tr(h.x, h.y, -h.z), fr(h.x, -h.y, h.z);
    const Vec3 left[3] = {bl, tl, fl};
    const Vec3 right[3] = {br, tr, fr};
    const Vec3 back[4] = {bl, br, tr, tl};
    const Vec3 bottom[4] = {bl, fl, fr, br};
    const Vec3 slope[4] = {tl, tr, fr, fl};
    AddFace(left, 3, interior, color, matrix);
    AddFace(right, 3, interior, color, matrix);
    AddFace(back, 4, interior, color, matrix);
    AddFace(bottom, 4, interior, color, matrix);
    AddFace(slope, 4, interior, color, matrix);
    return *this;
}

MeshBuilder& MeshBuilder::Prism(const Vec3& size, const Color& color, const Place& place) {
    const Mat4 matrix = place.Matrix();
    const Vec3 h = size * 0.5f;
    // The centroid of the triangular cross-section: the heights -h.y, -h.y and h.y average to -h.y
    // / 3, which is strictly inside the solid.
    const Vec3 interior(0.0f, -h.y / 3.0f, 0.0f);
    const Vec3 lb(-h.x, -h.y, -h.z), lf(-h.x, -h.y, h.z), lt(-h.x, h.y, 0.0f);
    const Vec3 rb(h.x, -h.y, -h.z), rf(h.x, -h.y, h.z), rt(h.x, h.y, 0.0f);
    const Vec3 left[3] = {lb, lf, lt};
    const Vec3 right[3] = {rb, rf, rt};
    const Vec3 bottom[4] = {lb, rb, rf, lf};
    const Vec3 back[4] = {lb, lt, rt, rb};
    const Vec3 front[4] = {lf, rf, rt, lt};
    AddFace(left, 3, interior, color, matrix);
    AddFace(right, 3, interior, color, matrix);
    AddFace(bottom, 4, interior, color, matrix);
    AddFace(back, 4, interior, color, matrix);
    AddFace(front, 4, interior, color, matrix);
    return *this;
}

MeshBuilder& MeshBuilder::Append(const Mesh& other, const Place& place, const Color& tint) {
    const Mat4 matrix = place.Matrix();
    const bool mirrored = glm::determinant(matrix) < 0.0f;
    const auto corner = [&](std::uint32_t index) { return Transform(matrix, other.positions[index]); };
    const auto colour = [&](std::uint32_t index) {
        // A source without colours counts as white, so its faces take the tint itself.
        const Color c = index < other.colors.size() ? other.colors[index] : Colors::White;
        return Color{c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
    };
    // Stops before an incomplete triple at the end of the index list.
    for (std::size_t i = 0; i + 2 < other.indices.size(); i += 3) {
        const std::uint32_t a = other.indices[i];
        const std::uint32_t b = other.indices[i + 1];
        const std::uint32_t c = other.indices[i + 2];
        // A triangle that points past the source's positions is skipped whole; the rest are still
        // added.
        if (std::max({a, b, c}) >= other.positions.size()) {
            continue;
        }
        // A face keeps one colour: a flat-shaded source has it on every corner anyway.
        if (mirrored) {
            AddTriangle(corner(a), corner(c), corner(b), colour(a));
        } else {
            AddTriangle(corner(a), corner(b), corner(c), colour(a));
        }
    }
    return *this;
}

MeshBuilder& MeshBuilder::NextSubMesh() {
    const auto end = static_cast<std::uint32_t>(mesh.indices.size());
    // Stores a start and a count of indices. A box adds 36, so Box, NextSubMesh, Box, Build gives
    // the ranges (0, 36) and (36, 36).
    mesh.subMeshes.push_back({subMeshStart, end - subMeshStart});
    subMeshStart = end;
    usesSubMeshes = true;
    return *this;
}

std::uint16_t MeshBuilder::AddBone(const std::string& name, const Mat4& bindPose) {
    mesh.boneNames.push_back(name);
    mesh.bindPoses.push_back(bindPose);
    usesBones = true;
    // The index is the bone's place in both lists, so bones must be declared in the order the
    // skeleton is to use.
    return static_cast<std::uint16_t>(mesh.boneNames.size() - 1);
}

MeshBuilder& MeshBuilder::UseBone(std::uint16_t bone) {
    // The index isn't checked against the declared bones. Parts added before the first call belong
    // to bone 0.
    currentBone = bone;
    usesBones = true;
    return *this;
}

Mesh MeshBuilder::Build(const std::string& name) {
    if (usesSubMeshes) {
        // The parts after the last NextSubMesh form the final slot (kept even when empty, so slot
        // numbers always match the NextSubMesh calls).
        const auto end = static_cast<std::uint32_t>(mesh.indices.size());
        mesh.subMeshes.push_back({subMeshStart, end - subMeshStart});
    }
    if (!usesBones) {
        // Without bones the list would hold only zeros; emptying it leaves the mesh without bone
        // data.
        mesh.boneIndices.clear();
    }
    Mesh result = std::move(mesh);
    result.name = name;
    result.RecalculateBounds();
    *this = MeshBuilder();
    return result;
}
