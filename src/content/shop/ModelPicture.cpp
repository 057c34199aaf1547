// A small software rasteriser for the shop's card pictures: the same triangles the renderer draws,
// projected orthographically with a depth buffer, four samples a pixel. Pictures are made once,
// when their atlas is first loaded, so they cost nothing per frame and need no GPU.
#include "content/shop/ModelPicture.h"

#include "core/Maths.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Assets.h"
#include "platform/scene/SceneObject.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace content::shop {

namespace {

// Turns a model's mesh triangles into a shaded picture inside a square of a texture, on the CPU.
// DrawModelPicture gathers triangles through Collect, which moves corners into view space and
// settles one lit colour per face, so later steps need neither meshes nor materials. Bounds can
// only be taken once the whole list exists; they give the scale from view space to a sample grid
// twice as fine as the region. Triangles are then filled against a depth buffer, and blocks of
// samples are averaged and blended into the texture.
constexpr int Samples = 2;                                              // per side of a pixel
constexpr float Margin = 0.1f;                                          // of the region, on every side
constexpr float PitchDegrees = 18.0f;                                   // seen a little from above
const Vec3 LightDirection = glm::normalize(Vec3(-0.45f, 0.75f, -0.5f)); // towards the light, view space

struct Triangle {
    Vec3 corners[3];
    Color color;
};

Color Multiply(const Color& a, const Color& b) {
    return Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Here index is a position in the index buffer, not a vertex number. A mesh with more sub-meshes
// than materials repeats the last material: with 3 sub-meshes and 2 materials, the third gets
// materials[1]. An index in no sub-mesh falls back to the first material. The result is null when
// there are no materials, which Collect tests for.
const Material* MaterialFor(const std::vector<const Material*>& materials, const Mesh& mesh,
                            std::size_t index) {
    if (materials.empty()) {
        return nullptr;
    }
    for (std::size_t s = 0; s < mesh.subMeshes.size(); ++s) {
        const Mesh::SubMesh& sub = mesh.subMeshes[s];
        if (index >= sub.firstIndex && index < sub.firstIndex + sub.indexCount) {
            return materials[std::min(s, materials.size() - 1)];
        }
    }
    return materials.front();
}

// The triangles of one mesh in the model's space, each with its shade.
void Collect(const Mesh& mesh, const std::vector<const Material*>& materials,
             const std::vector<Mat4>& vertexToModel, const glm::mat3& view, std::vector<Triangle>& out) {
    // A single matrix moves the whole mesh without reading boneIndices, so rigid meshes need none.
    // With several, a vertex follows one bone, and a bone index past the end is clamped to the
    // last matrix.
    auto transform = [&](std::uint32_t v) {
        const Mat4& m =
            vertexToModel.size() == 1
                ? vertexToModel.front()
                : vertexToModel[std::min<std::size_t>(mesh.boneIndices[v], vertexToModel.size() - 1)];
        return view * Vec3(m * Vec4(mesh.positions[v], 1.0f));
    };
    // Writing the test as i + 2 < size drops one or two leftover indices and keeps an empty list
    // from wrapping the unsigned size below zero.
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        Triangle triangle;
        Color color{0, 0, 0, 0};
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t v = mesh.indices[i + static_cast<std::size_t>(c)];
            triangle.corners[c] = transform(v);
            const Color vertex = v < mesh.colors.size() ? mesh.colors[v] : Colors::White;
            color.r += vertex.r / 3.0f;
            color.g += vertex.g / 3.0f;
            color.b += vertex.b / 3.0f;
            color.a += vertex.a / 3.0f;
        }
        if (const Material* material = MaterialFor(materials, mesh, i)) {
            color = Multiply(color, material->color);
        }
        // Flat shading from the face's own normal, in view space.
        Vec3 normal =
            glm::cross(triangle.corners[1] - triangle.corners[0], triangle.corners[2] - triangle.corners[0]);
        const float length = glm::length(normal);
        if (length <= 0.0f) {
            continue;
        }
        normal /= length;
        if (normal.z > 0.0f) {
            normal = -normal; // faces the camera either way: the models are not all wound alike
        }
        // Light runs from 0.58 on faces turned away from it to 1.0 on faces square to it. A face
        // looking straight at the viewer, normal (0, 0, -1), has a dot product of about 0.496 and
        // gets about 0.79.
        const float light = 0.58f + 0.42f * std::max(0.0f, glm::dot(normal, LightDirection));
        triangle.color = Color{std::min(1.0f, color.r * light), std::min(1.0f, color.g * light),
                               std::min(1.0f, color.b * light), color.a};
        out.push_back(triangle);
    }
}

// Twice the signed area of the triangle a, b, p; the sign tells on which side of the line from a
// to b the point lies.
float Edge(const Vec2& a, const Vec2& b, const Vec2& p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

} // namespace

bool DrawModelPicture(const SceneObject& model, Texture& texture, int x, int y, int size, float yawDegrees,
                      float rollDegrees) {
    // Turned to face the viewer (models face +z, the view looks along +z), then tipped forward.
    const Quat turn = Maths::Euler(Vec3(0.0f, 0.0f, rollDegrees)) *
                      Maths::Euler(Vec3(PitchDegrees, 0.0f, 0.0f)) *
                      Maths::Euler(Vec3(0.0f, 180.0f + yawDegrees, 0.0f));
    const glm::mat3 view = glm::mat3_cast(turn);
    // Undoes the model's own placement, so the picture is the same wherever the model stands in
    // the scene.
    const Mat4 toModel = model.WorldToLocal();

    std::vector<Triangle> triangles;
    for (const MeshRenderer* renderer : model.GetComponentsInChildren<MeshRenderer>(true)) {
        if (renderer->mesh != nullptr) {
            Collect(*renderer->mesh, renderer->materials, {toModel * renderer->Object()->LocalToWorld()},
                    view, triangles);
        }
    }
    for (const SkinnedMeshRenderer* renderer : model.GetComponentsInChildren<SkinnedMeshRenderer>(true)) {
        const Mesh* mesh = renderer->mesh;
        if (mesh == nullptr) {
            continue;
        }
        // In the rest pose a vertex sits where its bone's world matrix times its bind pose puts it.
        std::vector<Mat4> bones;
        for (std::size_t b = 0; b < mesh->bindPoses.size(); ++b) {
            // A missing bone still pushes a matrix, because boneIndices count by bind pose and
            // skipping one would shift the bones after it.
            const SceneObject* bone = b < renderer->bones.size() ? renderer->bones[b].Get() : nullptr;
            bones.push_back(bone != nullptr ? toModel * bone->LocalToWorld() * mesh->bindPoses[b]
                                            : Mat4(1.0f));
        }
        // With one matrix Collect ignores bone indices, so an unskinned mesh is placed by its own
        // object.
        if (bones.empty() || !mesh->IsSkinned()) {
            bones = {toModel * renderer->Object()->LocalToWorld()};
        }
        Collect(*mesh, renderer->materials, bones, view, triangles);
    }
    if (triangles.empty()) {
        return false;
    }

    Vec2 low{std::numeric_limits<float>::max()};
    Vec2 high{std::numeric_limits<float>::lowest()};
    for (const Triangle& t : triangles) {
        for (const Vec3& c : t.corners) {
            low = glm::min(low, Vec2(c));
            high = glm::max(high, Vec2(c));
        }
    }
    const int samples = size * Samples;
    // One scale for both axes keeps the proportions, and the floor of 1e-4 avoids dividing by
    // zero. A size of 100 gives 200 samples a side, of which the model's longer side fills 160.
    const float extent = std::max({high.x - low.x, high.y - low.y, 1e-4f});
    const float scale = static_cast<float>(samples) * (1.0f - 2.0f * Margin) / extent;
    const Vec2 centre = (low + high) * 0.5f;
    auto toSample = [&](const Vec3& c) {
        return Vec3((c.x - centre.x) * scale + static_cast<float>(samples) * 0.5f,
                    (c.y - centre.y) * scale + static_cast<float>(samples) * 0.5f, c.z);
    };

    // Depth starts at the farthest value so that the first hit is kept; zero alpha marks a sample
    // no triangle has reached.
    std::vector<float> depth(static_cast<std::size_t>(samples * samples), std::numeric_limits<float>::max());
    std::vector<Color> colour(static_cast<std::size_t>(samples * samples), Color{0, 0, 0, 0});
    for (const Triangle& t : triangles) {
        const Vec3 a = toSample(t.corners[0]);
        const Vec3 b = toSample(t.corners[1]);
        const Vec3 c = toSample(t.corners[2]);
        const Vec2 a2(a);
        const Vec2 b2(b);
        const Vec2 c2(c);
        const float area = Edge(a2, b2, c2);
        // Triangles seen edge-on have next to no area, and the weights below divide by it.
        if (std::abs(area) < 1e-8f) {
            continue;
        }
        const int minX = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
        const int maxX = std::min(samples - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        const int minY = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
        const int maxY = std::min(samples - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        for (int sy = minY; sy <= maxY; ++sy) {
            for (int sx = minX; sx <= maxX; ++sx) {
                const Vec2 p{static_cast<float>(sx) + 0.5f, static_cast<float>(sy) + 0.5f};
                // Dividing by the signed area makes the weights positive inside for either
                // winding. For corners (0, 0), (4, 0), (0, 4) and p (1, 1), the area is 16 and the
                // weights are 0.5, 0.25 and 0.25.
                const float w0 = Edge(b2, c2, p) / area;
                const float w1 = Edge(c2, a2, p) / area;
                const float w2 = Edge(a2, b2, p) / area;
                if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f) {
                    continue;
                }
                const float z = w0 * a.z + w1 * b.z + w2 * c.z;
                const std::size_t at = static_cast<std::size_t>(sy * samples + sx);
                // Smaller z is nearer. The nearest triangle takes the sample whole, alpha
                // included, and on a tie the earlier one stays.
                if (z < depth[at]) {
                    depth[at] = z;
                    colour[at] = t.color;
                }
            }
        }
    }

    // Four samples to a pixel, laid over what the region holds.
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            Color sum{0, 0, 0, 0};
            for (int sy = 0; sy < Samples; ++sy) {
                for (int sx = 0; sx < Samples; ++sx) {
                    const Color& s =
                        colour[static_cast<std::size_t>((py * Samples + sy) * samples + px * Samples + sx)];
                    // Weighting by alpha keeps empty samples, which are black, from darkening the
                    // edges.
                    sum.r += s.r * s.a;
                    sum.g += s.g * s.a;
                    sum.b += s.b * s.a;
                    sum.a += s.a;
                }
            }
            if (sum.a <= 0.0f) {
                continue;
            }
            const float coverage = sum.a / static_cast<float>(Samples * Samples);
            // The caller must give a region that lies inside the texture, since the offset is
            // taken as it comes.
            const std::size_t at =
                (static_cast<std::size_t>(y + py) * static_cast<std::size_t>(texture.width) +
                 static_cast<std::size_t>(x + px)) *
                4;
            std::uint8_t* pixel = &texture.rgba[at];
            const float under = 1.0f - coverage;
            const float channels[3] = {sum.r / sum.a, sum.g / sum.a, sum.b / sum.a};
            for (int k = 0; k < 3; ++k) {
                // Black with three of four samples covered, over opaque white, mixes to 0.25 and
                // is stored as 64, while alpha stays 255.
                const float mixed = channels[k] * coverage + static_cast<float>(pixel[k]) / 255.0f * under;
                pixel[k] = static_cast<std::uint8_t>(std::lround(std::clamp(mixed, 0.0f, 1.0f) * 255.0f));
            }
            const float alpha = coverage + static_cast<float>(pixel[3]) / 255.0f * under;
            pixel[3] = static_cast<std::uint8_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
        }
    }
    return true;
}

} // namespace content::shop
