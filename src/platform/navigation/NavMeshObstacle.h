#pragma once

#include "core/Maths.h"
#include "platform/scene/Component.h"

// A box cut out of the navigation mesh while its component is enabled and its object active: agents'
// paths go round it (a gate's leaf). It follows its object: a moved or turned obstacle is cut again
// where it stands, at once when it comes to rest and every few centimetres or degrees while it moves.
//
// Its box (`size` across, centred on `center`, in the object's local units, world scale applied) is
// grown by the mesh's agent radius. A construction carrying an obstacle on itself or below, enabled or not,
// is shaped by its obstacles alone: its own box colliders make no solid (see NavMeshBuilder).
class NavMeshObstacle final : public Component {
public:
    Vec3 size{1.0f, 1.0f, 1.0f};
    Vec3 center{0.0f, 0.0f, 0.0f};

    NavMeshObstacle() = default;
    NavMeshObstacle(const NavMeshObstacle& other);

    // The obstacle's box in world space, as it would be cut now.
    struct Box {
        Vec3 center{0.0f};
        Vec3 halfExtents{0.5f};
        Quat rotation = Maths::Identity;
    };
    Box WorldBox() const;

private:
    friend class NavigationWorld;

    void OnEnable() override;
    void OnDisable() override;

    int slot = -1;
};
