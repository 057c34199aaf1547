#pragma once

#include "platform/physics/Collider.h"

// A box, `Size` across in local units, centred on `Center`.
//
// A box left without a size when its object comes to life fits the object's model: the bounds of the
// mesh of a MeshRenderer on the same object, in local space (the map's tiles and trees rely on this).
// An object without a mesh of its own fits the meshes of its active descendants instead; with no mesh
// at all the box stays a unit cube about the origin. Setting the size or centre, on a live object or on
// a template before cloning, keeps the given values.
class BoxCollider final : public Collider {
public:
    BoxCollider() : Collider(Shape::Box) {}

    Vec3 Size() const { return size; }
    void SetSize(const Vec3& value);

    // Fits the box to the meshes now, as described above; false when there was no mesh to fit.
    bool FitToMesh();

private:
    void OnCreate() override;

    Vec3 size{1.0f};
};
