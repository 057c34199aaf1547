#include "platform/physics/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Physics {

Aabb BoundsOf(const OrientedBox& box) {
    Vec3 extent{0.0f};
    for (int i = 0; i < 3; ++i) {
        extent += glm::abs(box.axes[i]) * box.halfSize[i];
    }
    return {box.centre - extent, box.centre + extent};
}

Aabb BoundsOf(const Sphere& sphere) {
    const Vec3 extent(sphere.radius);
    return {sphere.centre - extent, sphere.centre + extent};
}

bool Overlap(const Sphere& a, const Sphere& b) {
    const Vec3 d = a.centre - b.centre;
    const float reach = a.radius + b.radius - ContactSlop;
    const float distanceSquared = glm::dot(d, d);
    return reach > 0.0f ? distanceSquared < reach * reach : distanceSquared == 0.0f;
}

bool Overlap(const Sphere& sphere, const OrientedBox& box) {
    // The point of the box nearest the sphere's centre, worked out in the box's own frame.
    const Vec3 d = sphere.centre - box.centre;
    float distanceSquared = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float along = glm::dot(d, box.axes[i]);
        const float outside = std::abs(along) - box.halfSize[i];
        if (outside > 0.0f) {
            distanceSquared += outside * outside;
        }
    }
    const float reach = sphere.radius - ContactSlop;
    return reach > 0.0f ? distanceSquared < reach * reach : distanceSquared == 0.0f;
}

bool Overlap(const OrientedBox& a, const OrientedBox& b) {
    // Everything in a's frame: r[i][j] is b's axis j seen along a's axis i.
    float r[3][3];
    float absR[3][3];
    float t[3];
    const Vec3 offset = b.centre - a.centre;
    const Vec3& ea = a.halfSize;
    const Vec3& eb = b.halfSize;

    // a's own axes first, each row worked out as it is needed, its up axis (1) before the others: a
    // body standing on the ground is most often apart from the tiles round it in height.
    for (const int i : {1, 0, 2}) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = glm::dot(a.axes[i], b.axes[j]);
            absR[i][j] = std::abs(r[i][j]);
        }
        t[i] = glm::dot(offset, a.axes[i]);
        const float ra = ea[i];
        const float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
        if (std::abs(t[i]) >= ra + rb - ContactSlop) {
            return false;
        }
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
        const float rb = eb[j];
        const float distance = std::abs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]);
        if (distance >= ra + rb - ContactSlop) {
            return false;
        }
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            // The axis a_i x b_j has length sin(angle): near-parallel edges add nothing the face axes
            // have not already tested, and their tiny axis would only amplify rounding.
            const float length = std::sqrt(std::max(0.0f, 1.0f - r[i][j] * r[i][j]));
            if (length < 1e-4f) {
                continue;
            }
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            const float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
            const float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
            const float distance = std::abs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
            if (distance >= ra + rb - ContactSlop * length) {
                return false;
            }
        }
    }
    return true;
}

bool OverlapUpright(const OrientedBox& a, const OrientedBox& b) {
    // Overlap's steps in Overlap's order. Both up axes are the world's, so r[1] is (0, 1, 0), r[0][1]
    // and r[2][1] are 0 and t[1] is the offset's height; every term left out below is a product with
    // one of those zeros, which adds nothing to a sum whatever the rounding.
    const Vec3 offset = b.centre - a.centre;
    const Vec3& ea = a.halfSize;
    const Vec3& eb = b.halfSize;
    const float t1 = offset.y;
    if (std::abs(t1) >= ea[1] + eb[1] - ContactSlop) {
        return false;
    }
    const float r00 = a.axes[0].x * b.axes[0].x + a.axes[0].z * b.axes[0].z;
    const float r02 = a.axes[0].x * b.axes[2].x + a.axes[0].z * b.axes[2].z;
    const float abs00 = std::abs(r00);
    const float abs02 = std::abs(r02);
    const float t0 = offset.x * a.axes[0].x + offset.z * a.axes[0].z;
    if (std::abs(t0) >= ea[0] + (eb[0] * abs00 + eb[2] * abs02) - ContactSlop) {
        return false;
    }
    const float r20 = a.axes[2].x * b.axes[0].x + a.axes[2].z * b.axes[0].z;
    const float r22 = a.axes[2].x * b.axes[2].x + a.axes[2].z * b.axes[2].z;
    const float abs20 = std::abs(r20);
    const float abs22 = std::abs(r22);
    const float t2 = offset.x * a.axes[2].x + offset.z * a.axes[2].z;
    if (std::abs(t2) >= ea[2] + (eb[0] * abs20 + eb[2] * abs22) - ContactSlop) {
        return false;
    }
    // b's axes 0 and 2 (its axis 1 is a's, tested above).
    if (std::abs(t0 * r00 + t2 * r20) >= (ea[0] * abs00 + ea[2] * abs20) + eb[0] - ContactSlop) {
        return false;
    }
    if (std::abs(t0 * r02 + t2 * r22) >= (ea[0] * abs02 + ea[2] * abs22) + eb[2] - ContactSlop) {
        return false;
    }
    // Edge products, i = 0, 1, 2 and j = 0, 1, 2 in turn; a_1 x b_1 is left out as Overlap leaves it.
    auto apart = [](float distance, float ra, float rb, float r) {
        const float length = std::sqrt(std::max(0.0f, 1.0f - r * r));
        return length >= 1e-4f && distance >= ra + rb - ContactSlop * length;
    };
    if (apart(std::abs(t1 * r20), ea[1] * abs20, eb[1] * abs02, r00) ||
        apart(std::abs(t2), ea[2], eb[2] * abs00 + eb[0] * abs02, 0.0f) ||
        apart(std::abs(t1 * r22), ea[1] * abs22, eb[1] * abs00, r02) ||
        apart(std::abs(t0 * r20 - t2 * r00), ea[2] * abs00 + ea[0] * abs20, eb[2], 0.0f) ||
        apart(std::abs(t0 * r22 - t2 * r02), ea[2] * abs02 + ea[0] * abs22, eb[0], 0.0f) ||
        apart(std::abs(t1 * r00), ea[1] * abs00, eb[1] * abs22, r20) ||
        apart(std::abs(t0), ea[0], eb[2] * abs20 + eb[0] * abs22, 0.0f) ||
        apart(std::abs(t1 * r02), ea[1] * abs02, eb[1] * abs20, r22)) {
        return false;
    }
    return true;
}

bool RayHit(const Vec3& origin, const Vec3& direction, const OrientedBox& box, float maxDistance,
            float& distance) {
    // Slabs in the box's frame: the ray is inside the box between the latest entry and the earliest exit.
    const Vec3 d = origin - box.centre;
    float enter = -std::numeric_limits<float>::infinity();
    float exit = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        const float start = glm::dot(d, box.axes[i]);
        const float speed = glm::dot(direction, box.axes[i]);
        const float half = box.halfSize[i];
        if (std::abs(speed) < 1e-12f) {
            if (std::abs(start) > half) {
                return false;
            }
            continue;
        }
        float first = (-half - start) / speed;
        float second = (half - start) / speed;
        if (first > second) {
            std::swap(first, second);
        }
        enter = std::max(enter, first);
        exit = std::min(exit, second);
        if (enter > exit) {
            return false;
        }
    }
    if (enter < 0.0f || enter > maxDistance) {
        return false;
    }
    distance = enter;
    return true;
}

bool RayHit(const Vec3& origin, const Vec3& direction, const Sphere& sphere, float maxDistance,
            float& distance) {
    const Vec3 m = origin - sphere.centre;
    const float b = glm::dot(m, direction);
    const float c = glm::dot(m, m) - sphere.radius * sphere.radius;
    if (c < 0.0f) {
        return false; // starts inside
    }
    const float discriminant = b * b - c;
    if (discriminant < 0.0f) {
        return false;
    }
    const float t = -b - std::sqrt(discriminant);
    if (t < 0.0f || t > maxDistance) {
        return false;
    }
    distance = t;
    return true;
}

} // namespace Physics
