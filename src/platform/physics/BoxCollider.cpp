/*
 * Gives a box collider its size and centre, either from a caller or from the meshes of its object.
 * The inherited shapeGiven decides between the two: SetSize and a successful fit raise it, and
 * OnCreate fits only while it is down. Both ways store the new values first and call ShapeChanged
 * last.
 */
#include "platform/physics/BoxCollider.h"

#include "platform/render/Rendering.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Log.h"
#include "platform/scene/SceneObject.h"

#include <cmath>
#include <limits>

namespace {

// A mesh's bounds, worked out from its vertices when content did not fill them in.
void MeshBounds(const Mesh& mesh, Vec3& low, Vec3& high) {
    low = mesh.boundsMin;
    high = mesh.boundsMax;
    // Equal corners are taken as bounds nobody filled in; a mesh without vertices keeps them as
    // they are.
    if (low == high && !mesh.positions.empty()) {
        low = high = mesh.positions.front();
        for (const Vec3& p : mesh.positions) {
            low = glm::min(low, p);
            high = glm::max(high, p);
        }
    }
}

} // namespace

void BoxCollider::SetSize(const Vec3& value) {
    // A refused size leaves shapeGiven alone too, so OnCreate can still fit the box.
    if (!std::isfinite(value.x) || !std::isfinite(value.y) || !std::isfinite(value.z)) {
        Log::Warning("BoxCollider::SetSize: the size must be finite; the box keeps its old size");
        return;
    }
    size = value;
    shapeGiven = true;
    ShapeChanged();
}

void BoxCollider::OnCreate() {
    if (!shapeGiven) {
        FitToMesh();
    }
}

bool BoxCollider::FitToMesh() {
    SceneObject* self = Object();
    if (self == nullptr) {
        return false;
    }
    // Starting inside out lets the first corner replace both ends. The box itself is written only
    // at the end, so a false return leaves it unchanged.
    Vec3 low(std::numeric_limits<float>::infinity());
    Vec3 high(-std::numeric_limits<float>::infinity());
    bool any = false;
    auto include = [&](const Mesh& mesh, const Mat4& toLocal) {
        Vec3 meshLow;
        Vec3 meshHigh;
        MeshBounds(mesh, meshLow, meshHigh);
        // A turned part can bring any corner to the outside, so all eight are transformed. The
        // bits of corner pick the sides: 5 is binary 101, giving high x, low y, high z.
        for (int corner = 0; corner < 8; ++corner) {
            const Vec3 point((corner & 1) ? meshHigh.x : meshLow.x, (corner & 2) ? meshHigh.y : meshLow.y,
                             (corner & 4) ? meshHigh.z : meshLow.z);
            const Vec3 local = Vec3(toLocal * Vec4(point, 1.0f));
            low = glm::min(low, local);
            high = glm::max(high, local);
        }
        any = true;
    };

    const MeshRenderer* own = self->GetComponent<MeshRenderer>();
    if (own != nullptr && own->mesh != nullptr) {
        include(*own->mesh, Mat4(1.0f));
    } else {
        // A model built of parts: the parts' meshes, placed as they sit under this object.
        for (const MeshRenderer* renderer : self->GetComponentsInChildren<MeshRenderer>()) {
            const SceneObject* part = renderer->Object();
            if (renderer->mesh == nullptr || part == self) {
                continue;
            }
            Mat4 toLocal = part->LocalMatrix();
            for (const SceneObject* above = part->Parent(); above != nullptr && above != self;
                 above = above->Parent()) {
                // Parents multiply from the left, and the walk stops below this object, so its own
                // transform stays out of the local box.
                toLocal = above->LocalMatrix() * toLocal;
            }
            include(*renderer->mesh, toLocal);
        }
    }
    if (!any) {
        return false;
    }
    size = high - low;
    center = (low + high) * 0.5f;
    shapeGiven = true;
    ShapeChanged();
    return true;
}
