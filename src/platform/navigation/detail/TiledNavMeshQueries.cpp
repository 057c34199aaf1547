// The mesh's queries for the navigation world: the nearest point and a whole path's turning points.

#include "platform/navigation/detail/TiledNavMesh.h"

#include <cmath>

namespace nav {

namespace {

// One limit serves both the polygon path and its corners. A route through more than 1024 polygons
// keeps its first 1024, so its last polygon is not the goal's and the result is Partial.
constexpr int MaxQueryPath = 1024;
constexpr float QueryStartExtents[3] = {1.0f, 5.0f, 1.0f};
constexpr float QueryEndExtents[3] = {2.0f, 5.0f, 2.0f};

} // namespace

bool TiledNavMesh::Nearest(const Vec3& at, const Vec3& extents, Vec3& nearest) const {
    if (Empty()) {
        return false;
    }
    const float point[3] = {at.x, at.y, at.z};
    // Detour takes half sizes measured from the centre, so a negative extent would turn the search
    // box inside out.
    const float half[3] = {std::abs(extents.x), std::abs(extents.y), std::abs(extents.z)};
    dtPolyRef ref = 0;
    float found[3];
    query->findNearestPoly(point, half, &filter, &ref, found);
    // A search box without a polygon is no failure to Detour: it leaves the reference at 0, so
    // that is what is tested, and the caller's `nearest` stays untouched.
    if (ref == 0) {
        return false;
    }
    nearest = Vec3(found[0], found[1], found[2]);
    return true;
}

PathResult TiledNavMesh::StraightPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners) const {
    corners.clear();
    if (Empty()) {
        return PathResult::Invalid;
    }
    const float start[3] = {from.x, from.y, from.z};
    const float goal[3] = {to.x, to.y, to.z};
    dtPolyRef startRef = 0;
    dtPolyRef endRef = 0;
    float startAt[3];
    float endAt[3];
    query->findNearestPoly(start, QueryStartExtents, &filter, &startRef, startAt);
    query->findNearestPoly(goal, QueryEndExtents, &filter, &endRef, endAt);
    if (startRef == 0 || endRef == 0) {
        return PathResult::Invalid;
    }
    std::vector<dtPolyRef> path(MaxQueryPath);
    int count = 0;
    const dtStatus status =
        query->findPath(startRef, endRef, startAt, endAt, &filter, path.data(), &count, MaxQueryPath);
    if (dtStatusFailed(status) || count == 0) {
        return PathResult::Invalid;
    }
    // When the goal's polygon can't be reached, findPath still gives the way to the polygon it
    // found closest to it, so the last entry differs from endRef.
    const bool partial = path[static_cast<std::size_t>(count - 1)] != endRef;
    if (partial) {
        // The end is pulled onto the last polygon reached; otherwise the corners would aim at a
        // point outside the corridor.
        query->closestPointOnPoly(path[static_cast<std::size_t>(count - 1)], endAt, endAt, nullptr);
    }
    std::vector<float> points(static_cast<std::size_t>(MaxQueryPath) * 3);
    int pointCount = 0;
    // The corners include both ends: a walk round one bend gives three points, the start, the bend
    // and the end.
    query->findStraightPath(startAt, endAt, path.data(), count, points.data(), nullptr, nullptr, &pointCount,
                            MaxQueryPath);
    for (int i = 0; i < pointCount; ++i) {
        const float* p = &points[static_cast<std::size_t>(i) * 3];
        corners.emplace_back(p[0], p[1], p[2]);
    }
    return partial || dtStatusDetail(status, DT_PARTIAL_RESULT) ? PathResult::Partial : PathResult::Complete;
}

} // namespace nav
