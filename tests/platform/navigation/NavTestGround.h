#pragma once

#include "core/Layers.h"
#include "core/Maths.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/SceneObject.h"

// A patch of unit tiles laid out as the map lays them: under one node (turned about y like the map's
// "StaticObjects"), a tile at floor f standing at y = f with a unit box from f to f + 1. Positions are
// given in the patch's own frame: cell (i, j) has its centre at (i + 0.5, j + 0.5).
class NavTestGround {
public:
    explicit NavTestGround(float yawDegrees = 0.0f) : root(SceneObject::Create("StaticObjects")) {
        root->SetLocalEulerAngles(Vec3(0.0f, yawDegrees, 0.0f));
    }

    // A field of ground tiles, `width` cells along x and `length` along z.
    void Field(int width, int length) {
        for (int i = 0; i < width; ++i) {
            for (int j = 0; j < length; ++j) {
                Tile(i, j, 0);
            }
        }
    }

    SceneObject* Tile(int i, int j, int floor, int layer = Layers::Default) {
        SceneObject* tile = SceneObject::Create("Tile", root);
        tile->layer = layer;
        tile->SetLocalPosition(
            Vec3(static_cast<float>(i) + 0.5f, static_cast<float>(floor), static_cast<float>(j) + 0.5f));
        auto* box = tile->AddComponent<BoxCollider>();
        box->SetSize(Vec3(1.0f));
        box->SetCenter(Vec3(0.0f, 0.5f, 0.0f));
        return tile;
    }

    // A construction standing on the ground tile of cell (i, j): its footprint is a trigger volume of
    // the given height on the constructions' layer, as a completed construction carries.
    SceneObject* Construction(int i, int j, float height = 1.5f) {
        SceneObject* structure = SceneObject::Create("BuildingStructure", root);
        structure->layer = Layers::Construction;
        structure->SetLocalPosition(Vec3(static_cast<float>(i) + 0.5f, 1.0f, static_cast<float>(j) + 0.5f));
        auto* box = structure->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->SetSize(Vec3(1.0f, height, 1.0f));
        box->SetCenter(Vec3(0.0f, height * 0.5f, 0.0f));
        return structure;
    }

    // The world point above patch coordinates (x, z) at the height of the ground's top.
    Vec3 At(float x, float z, float y = 1.0f) const { return root->TransformPoint(Vec3(x, y, z)); }
    // A world point in patch coordinates.
    Vec3 Local(const Vec3& world) const { return root->InverseTransformPoint(world); }
    Vec3 Direction(const Vec3& local) const { return root->TransformDirection(local); }

    SceneObject* root;
};

inline NavMeshBuilder* MakeBuilder() {
    auto* builder = SceneObject::Create("NavigationBuilder")->AddComponent<NavMeshBuilder>();
    builder->buildOnStart = false;
    return builder;
}
