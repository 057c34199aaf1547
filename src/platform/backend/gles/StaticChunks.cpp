#include "platform/backend/gles/StaticChunks.h"

#include <glm/gtc/matrix_inverse.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace {

// Corners are compared on a grid of 1/256 unit: two blocks placed side by side meet within far less,
// and a pair that lands on either side of a grid line only keeps its faces.
using Point = std::array<std::int32_t, 3>;

Point Quantize(const Vec3& p) {
    return {static_cast<std::int32_t>(std::lround(p.x * 256.0f)),
            static_cast<std::int32_t>(std::lround(p.y * 256.0f)),
            static_cast<std::int32_t>(std::lround(p.z * 256.0f))};
}

struct QuadKey {
    std::array<Point, 4> corners; // sorted
    bool operator==(const QuadKey&) const = default;
};

struct QuadKeyHash {
    std::size_t operator()(const QuadKey& key) const {
        std::uint64_t h = 1469598103934665603ull;
        for (const Point& p : key.corners) {
            for (std::int32_t v : p) {
                h = (h ^ static_cast<std::uint32_t>(v)) * 1099511628211ull;
            }
        }
        return static_cast<std::size_t>(h);
    }
};

struct Triangle {
    Vec3 corner[3];
    Color color[3];
    Vec3 normal{0.0f, 1.0f, 0.0f}; // of the face, in the world
    std::size_t part = 0;
    bool hidden = false;
};

struct Quad {
    std::size_t firstTriangle = 0; // and the next one
    std::size_t part = 0;
    Vec3 normal{0.0f};
};

} // namespace

ChunkMesh MergeTouching(const std::vector<ChunkPart>& parts) {
    ChunkMesh out;
    out.merged.assign(parts.size(), false);

    std::vector<Triangle> triangles;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const ChunkPart& part = parts[p];
        const Mesh& mesh = *part.mesh;
        const glm::mat3 normals = glm::inverseTranspose(glm::mat3(part.model));
        const std::size_t end = std::min<std::size_t>(part.first + part.count, mesh.indices.size() / 3 * 3);
        for (std::size_t i = part.first; i + 3 <= end; i += 3) {
            Triangle t;
            t.part = p;
            bool valid = true;
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t v = mesh.indices[i + static_cast<std::size_t>(k)];
                if (v >= mesh.positions.size()) {
                    valid = false;
                    break;
                }
                t.corner[k] = Vec3(part.model * Vec4(mesh.positions[v], 1.0f));
                t.color[k] = v < mesh.colors.size() ? mesh.colors[v] : Colors::White;
            }
            if (!valid) {
                continue;
            }
            // The face's normal is its last corner's, as the shaders take it.
            const std::uint32_t last = mesh.indices[i + 2];
            const Vec3 n = last < mesh.normals.size() ? mesh.normals[last] : Vec3(0.0f, 1.0f, 0.0f);
            t.normal = Maths::Normalize(normals * n);
            triangles.push_back(t);
        }
    }

    // Two triangles in a row of one part, facing the same way and sharing an edge, make a quad.
    std::unordered_map<QuadKey, std::vector<Quad>, QuadKeyHash> quads;
    for (std::size_t i = 0; i + 1 < triangles.size(); ++i) {
        const Triangle& a = triangles[i];
        const Triangle& b = triangles[i + 1];
        if (a.part != b.part || glm::dot(a.normal, b.normal) < 0.9999f) {
            continue;
        }
        std::vector<Point> corners;
        for (const Triangle* t : {&a, &b}) {
            for (const Vec3& c : t->corner) {
                const Point q = Quantize(c);
                if (std::find(corners.begin(), corners.end(), q) == corners.end()) {
                    corners.push_back(q);
                }
            }
        }
        if (corners.size() != 4) {
            continue;
        }
        QuadKey key;
        std::copy(corners.begin(), corners.end(), key.corners.begin());
        std::sort(key.corners.begin(), key.corners.end());
        quads[key].push_back({i, a.part, a.normal});
        ++i; // the second triangle is taken
    }
    for (auto& [key, onIt] : quads) {
        for (std::size_t x = 0; x < onIt.size(); ++x) {
            for (std::size_t y = x + 1; y < onIt.size(); ++y) {
                if (onIt[x].part != onIt[y].part && glm::dot(onIt[x].normal, onIt[y].normal) < -0.9999f) {
                    for (const Quad* q : {&onIt[x], &onIt[y]}) {
                        triangles[q->firstTriangle].hidden = true;
                        triangles[q->firstTriangle + 1].hidden = true;
                        out.merged[q->part] = true;
                    }
                }
            }
        }
    }

    // What is left of the merged parts: faces looking straight down go last, in their own slot.
    // Before them, the faces in runs of one direction each (most faces of a map are the tops and
    // the four kinds of side of its tiles), those looking away from the usual camera (towards +z)
    // first, so that what the camera sees mostly makes one range; odd directions make one run.
    const auto directionOf = [](const Vec3& n) {
        return Point{static_cast<std::int32_t>(std::lround(n.x * 65536.0f)),
                     static_cast<std::int32_t>(std::lround(n.y * 65536.0f)),
                     static_cast<std::int32_t>(std::lround(n.z * 65536.0f))};
    };
    std::vector<std::pair<Point, std::size_t>> directions; // and how many faces look that way
    for (const Triangle& t : triangles) {
        if (t.hidden || !out.merged[t.part] || t.normal.y < -0.9999f) {
            continue;
        }
        const Point d = directionOf(t.normal);
        auto it =
            std::find_if(directions.begin(), directions.end(), [&](const auto& e) { return e.first == d; });
        if (it == directions.end()) {
            directions.push_back({d, 1});
        } else {
            ++it->second;
        }
    }
    constexpr std::size_t MostRuns = 8;
    constexpr std::size_t LeastFacesInRun = 4;
    std::sort(directions.begin(), directions.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<Point> oneWay;
    for (const auto& [direction, faces] : directions) {
        if (oneWay.size() < MostRuns && faces >= LeastFacesInRun) {
            oneWay.push_back(direction);
        }
    }
    std::sort(oneWay.begin(), oneWay.end(),
              [](const Point& a, const Point& b) { return a[2] != b[2] ? a[2] > b[2] : a < b; });
    // Run k of oneWay, then the odd ones, then the faces looking down.
    const auto runOf = [&](const Triangle& t) {
        if (t.normal.y < -0.9999f) {
            return oneWay.size() + 1;
        }
        const auto it = std::find(oneWay.begin(), oneWay.end(), directionOf(t.normal));
        return static_cast<std::size_t>(it - oneWay.begin());
    };

    Mesh& mesh = out.mesh;
    mesh.name = "Chunk";
    std::uint32_t downFaces = 0;
    for (std::size_t run = 0; run <= oneWay.size() + 1; ++run) {
        const bool down = run == oneWay.size() + 1;
        ChunkMesh::FaceRun faceRun;
        faceRun.firstIndex = static_cast<std::uint32_t>(mesh.indices.size());
        faceRun.oneWay = run < oneWay.size();
        faceRun.nearest = 1e30f;
        for (const Triangle& t : triangles) {
            if (t.hidden || !out.merged[t.part] || runOf(t) != run) {
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                mesh.indices.push_back(static_cast<std::uint32_t>(mesh.positions.size()));
                // Welded: corners two blocks share come out of their own turned placements a hair
                // apart, and the rasteriser shows the hair as a dark dashed seam along the edge.
                const Point welded = Quantize(t.corner[k]);
                mesh.positions.push_back(Vec3(static_cast<float>(welded[0]), static_cast<float>(welded[1]),
                                              static_cast<float>(welded[2])) /
                                         256.0f);
                mesh.normals.push_back(t.normal);
                mesh.colors.push_back(t.color[2]);
                if (down) {
                    out.downFacesTop = std::max(out.downFacesTop, mesh.positions.back().y);
                }
                if (faceRun.oneWay) {
                    faceRun.normal = t.normal;
                    faceRun.nearest = std::min(faceRun.nearest, glm::dot(mesh.positions.back(), t.normal));
                }
            }
            downFaces += down ? 3 : 0;
        }
        faceRun.indexCount = static_cast<std::uint32_t>(mesh.indices.size()) - faceRun.firstIndex;
        if (!down && faceRun.indexCount > 0) {
            out.runs.push_back(faceRun);
        }
    }
    const auto total = static_cast<std::uint32_t>(mesh.indices.size());
    mesh.subMeshes = {{0, total - downFaces}, {total - downFaces, downFaces}};
    mesh.RecalculateBounds();
    return out;
}
