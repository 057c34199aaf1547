#pragma once

#include "core/Maths.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

#include <vector>

class SceneObject;

// A static model: a mesh drawn with one material per sub-mesh.
class MeshRenderer final : public Component {
public:
    const Mesh* mesh = nullptr;
    std::vector<const Material*> materials;
    bool castShadows = true;

    const Material* GetMaterial() const { return materials.empty() ? nullptr : materials.front(); }
    void SetMaterial(const Material* material) {
        if (materials.empty()) {
            materials.push_back(material);
        } else {
            for (auto& slot : materials) {
                slot = material;
            }
        }
    }
};

// A model whose vertices follow bones (scene objects of a skeleton).
class SkinnedMeshRenderer final : public Component {
public:
    const Mesh* mesh = nullptr;
    std::vector<const Material*> materials;
    std::vector<Ref<SceneObject>> bones; // in the mesh's bone order
    Ref<SceneObject> rootBone;
    bool castShadows = true;
};

// A flat icon drawn in the world, facing the camera (animal markers, floating icons).
class SpriteRenderer final : public Component {
public:
    const Sprite* sprite = nullptr;
    Color color = Colors::White;
    Vec2 size{1.0f, 1.0f}; // world units
};

// A perspective camera looking along its forward.
class Camera final : public Component {
public:
    float fieldOfView = 40.0f; // vertical, degrees
    // On screens narrower than this shape the view widens upwards and downwards instead of losing
    // its sides: what a screen of this shape shows across, every narrower one shows too (0: off).
    float minimumAspect = 0.0f;
    // What must never be hidden: models between the camera and this object's position plus
    // `keepInViewOffset` are drawn faded (none: nothing fades).
    Ref<SceneObject> keepInView;
    Vec3 keepInViewOffset{0.0f, 0.9f, 0.0f};
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    Color background = Color::FromHex(0x8EC9F0);

    // The ray from the camera through a screen point (pixels, origin bottom-left).
    struct Ray {
        Vec3 origin{0.0f};
        Vec3 direction{0.0f, 0.0f, 1.0f};
    };
    Ray ScreenPointToRay(const Vec2& screenPoint) const;
    // Where a world point appears on the screen (pixels, origin bottom-left; z is the distance
    // along the camera's forward).
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    // The vertical field of view, in degrees, on a screen of this width / height.
    float VerticalFieldOfView(float aspect) const;

    // The camera drawn and used for taps: the first active one.
    static Camera* Main();
};

// The scene's directional light (the sun): its forward is the light's direction.
class Light final : public Component {
public:
    Color color = Colors::White;
    float intensity = 1.0f;
    bool shadows = true;
};
