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
