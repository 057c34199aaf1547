/*
 * Rewrites a mesh's corners into fewer vertices, relying on the shaders taking normal and colour
 * from the last corner of each triangle. PackForFlatShading looks vertices up in two hash maps,
 * one by place and bone and one by all attributes, and adds a vertex only when neither can supply
 * the corner. PackForDepth takes that result and merges again by place and bone alone. Both keep
 * the order and number of the triangles they are given.
 */
#include "platform/backend/gles/MeshPacking.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace {

std::uint8_t Byte(float channel) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}

std::uint32_t Bits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Where a corner is drawn: its position and the bone that carries it.
struct Place {
    std::array<std::uint32_t, 4> words{};
    bool operator==(const Place&) const = default;
};

// A place with the face attributes of the vertex there.
struct Full {
    std::array<std::uint32_t, 8> words{};
    bool operator==(const Full&) const = default;
};

// An FNV-style hash over whole words. The last shift folds high bits into the low ones, which pick
// the bucket.
template <std::size_t N> struct WordsHash {
    std::size_t operator()(const std::array<std::uint32_t, N>& words) const {
        std::uint64_t h = 1469598103934665603ull;
        for (std::uint32_t w : words) {
            h = (h ^ w) * 1099511628211ull;
        }
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};
struct PlaceHash {
    std::size_t operator()(const Place& p) const { return WordsHash<4>()(p.words); }
};
struct FullHash {
    std::size_t operator()(const Full& f) const { return WordsHash<8>()(f.words); }
};

} // namespace

PackedMesh PackForFlatShading(const Mesh& mesh, int maxBone) {
    const std::size_t vertexCount = mesh.positions.size();
    const auto source = [&](std::size_t i) {
        PackedVertex v{};
        const Vec3& p = mesh.positions[i];
        const Vec3 n = i < mesh.normals.size() ? mesh.normals[i] : Vec3(0.0f, 1.0f, 0.0f);
        const Color c = i < mesh.colors.size() ? mesh.colors[i] : Colors::White;
        v.position[0] = p.x;
        v.position[1] = p.y;
        v.position[2] = p.z;
        v.normal[0] = n.x;
        v.normal[1] = n.y;
        v.normal[2] = n.z;
        v.color[0] = Byte(c.r);
        v.color[1] = Byte(c.g);
        v.color[2] = Byte(c.b);
        v.color[3] = Byte(c.a);
        const int bone = i < mesh.boneIndices.size() ? mesh.boneIndices[i] : 0;
        // Only the upper end is capped: with a maxBone of 63, bone 70 becomes 63.
        v.bone = static_cast<float>(std::min(bone, maxBone));
        return v;
    };
    const auto placeOf = [](const PackedVertex& v) {
        return Place{{Bits(v.position[0]), Bits(v.position[1]), Bits(v.position[2]), Bits(v.bone)}};
    };
    const auto fullOf = [](const PackedVertex& v) {
        std::uint32_t color = 0;
        std::memcpy(&color, v.color, sizeof color);
        return Full{{Bits(v.position[0]), Bits(v.position[1]), Bits(v.position[2]), Bits(v.bone),
                     Bits(v.normal[0]), Bits(v.normal[1]), Bits(v.normal[2]), color}};
    };

    PackedMesh packed;
    // Only a first guess at the size; the vector grows when fewer corners can be shared.
    packed.vertices.reserve(vertexCount / 2 + 1);
    packed.indices.reserve(mesh.indices.size() / 3 * 3);
    std::unordered_map<Place, std::uint32_t, PlaceHash> byPlace;
    std::unordered_map<Full, std::uint32_t, FullHash> byFull;
    const auto add = [&](const PackedVertex& v) {
        const auto id = static_cast<std::uint32_t>(packed.vertices.size());
        packed.vertices.push_back(v);
        // The first vertex at a place stays the one found for it, so a later vertex there with
        // other attributes is entered in byFull only.
        byPlace.try_emplace(placeOf(v), id);
        byFull.try_emplace(fullOf(v), id);
        return id;
    };

    // One or two indices left over after the last whole triangle are dropped.
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const std::uint32_t corner[3] = {mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]};
        if (corner[0] >= vertexCount || corner[1] >= vertexCount || corner[2] >= vertexCount) {
            // Indices past the end would read outside the buffer: a degenerate triangle keeps the
            // sub-mesh ranges in place.
            packed.indices.insert(packed.indices.end(), {0u, 0u, 0u});
            continue;
        }
        PackedVertex v[3] = {source(corner[0]), source(corner[1]), source(corner[2])};
        // The face's normal and colour are those of its last corner, as drawn unpacked.
        for (int k = 0; k < 2; ++k) {
            std::copy(v[2].normal, v[2].normal + 3, v[k].normal);
            std::copy(v[2].color, v[2].color + 4, v[k].color);
        }
        // A corner that already has a vertex with the face's attributes can carry the face: turn
        // the triangle so that it comes last.
        int last = 2;
        std::uint32_t provoking = 0;
        bool found = false;
        // The corner already last is tried first, so a triangle is turned only when that one has
        // no match.
        for (int k : {2, 0, 1}) {
            if (auto it = byFull.find(fullOf(v[k])); it != byFull.end()) {
                last = k;
                provoking = it->second;
                found = true;
                break;
            }
        }
        if (!found) {
            provoking = add(v[2]);
        }
        std::uint32_t ids[3] = {};
        ids[last] = provoking;
        for (int k = 0; k < 3; ++k) {
            if (k == last) {
                continue;
            }
            auto it = byPlace.find(placeOf(v[k]));
            // Any vertex at the same place and bone will do here, since this corner's normal and
            // colour are not read. A new one gets the face's attributes and may carry a later
            // face.
            ids[k] = it != byPlace.end() ? it->second : add(v[k]);
        }
        // (a, b, c) turned to end at `last` keeps its winding.
        const int first = (last + 1) % 3;
        // With last = 0 the triangle (a, b, c) is written as (b, c, a); with last = 1 as (c, a,
        // b).
        packed.indices.insert(packed.indices.end(), {ids[first], ids[(first + 1) % 3], ids[last]});
    }
    if (packed.vertices.empty() && !packed.indices.empty()) {
        packed.vertices.push_back(PackedVertex{}); // what the degenerate triangles point at
    }
    return packed;
}

PackedMesh PackForDepth(const PackedMesh& packed) {
    PackedMesh depth;
    depth.indices.reserve(packed.indices.size());
    std::unordered_map<Place, std::uint32_t, PlaceHash> byPlace;
    std::vector<std::uint32_t> renumbered(packed.vertices.size());
    // The first vertex met at each place is kept whole and later ones map to its number. If
    // vertices 0 and 2 share a place and 1 does not, renumbered becomes 0, 1, 0.
    for (std::size_t i = 0; i < packed.vertices.size(); ++i) {
        const PackedVertex& v = packed.vertices[i];
        const Place place{{Bits(v.position[0]), Bits(v.position[1]), Bits(v.position[2]), Bits(v.bone)}};
        const auto [at, added] =
            byPlace.try_emplace(place, static_cast<std::uint32_t>(depth.vertices.size()));
        if (added) {
            depth.vertices.push_back(v);
        }
        renumbered[i] = at->second;
    }
    for (const std::uint32_t index : packed.indices) {
        depth.indices.push_back(index < renumbered.size() ? renumbered[index] : 0u);
    }
    return depth;
}
