#include "content/map/MapContent.h"

#include "core/Layers.h"
#include "platform/render/MeshKit.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace content {

namespace {

struct LandLook {
    std::string_view kind;
    unsigned top;   // the surface
    unsigned side;  // the earth below it
    unsigned crown; // the tree's main colour, for the map tool
};

// Surfaces as a player knows them; the earth below each is darker so cliffs read as cliffs.
constexpr LandLook Looks[] = {
    {"Desert", 0xD9B26F, 0xB38A50, 0x4E8F3A},   {"Grass", 0x6DBE45, 0x8A5A36, 0x3F9B35},
    {"Rock", 0x8C8C8C, 0x6A6A6A, 0x5B4636},     {"Sand", 0xE8D590, 0xC9B070, 0x3E9B3A},
    {"Savannah", 0xB8B24A, 0x9A6A3A, 0x7F9A3A}, {"Snow", 0xF2F5F7, 0x9FAAB5, 0x2F6B4A},
};

const LandLook* FindLook(std::string_view kind) {
    for (const LandLook& look : Looks) {
        if (look.kind == kind) {
            return &look;
        }
    }
    return nullptr;
}

Color Hex(unsigned rgb) {
    return Color::FromHex(rgb);
}

// --- land tiles ---------------------------------------------------------------------------------

// Removes the triangles lying wholly in the horizontal plane at `height`.
void DropFacesAt(Mesh& mesh, float height) {
    std::vector<std::uint32_t> kept;
    kept.reserve(mesh.indices.size());
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        bool inPlane = true;
        for (std::size_t k = 0; k < 3; ++k) {
            inPlane = inPlane && std::abs(mesh.positions[mesh.indices[i + k]].y - height) < 1e-4f;
        }
        if (!inPlane) {
            kept.insert(kept.end(), mesh.indices.begin() + static_cast<std::ptrdiff_t>(i),
                        mesh.indices.begin() + static_cast<std::ptrdiff_t>(i + 3));
        }
    }
    mesh.indices = std::move(kept);
}

Mesh LandMesh(const LandLook& look) {
    // A unit block standing on its origin: a band of surface on top of the earth. Rock is rock all
    // the way down, with a few stones on it; the others carry a little of what grows there.
    MeshBuilder tile;
    tile.Box(Vec3(1.0f, 0.82f, 1.0f), Hex(look.side), Place::At(Vec3(0.0f, 0.41f, 0.0f)));
    tile.Box(Vec3(1.0f, 0.18f, 1.0f), Hex(look.top), Place::At(Vec3(0.0f, 0.91f, 0.0f)));
    const std::string_view kind = look.kind;
    if (kind == "Grass") {
        tile.Cone(0.05f, 0.12f, Hex(0x5AA838), Place::At(Vec3(-0.25f, 1.06f, 0.2f)), 4);
        tile.Cone(0.05f, 0.1f, Hex(0x5AA838), Place::At(Vec3(0.3f, 1.05f, -0.15f)), 4);
    } else if (kind == "Rock") {
        tile.Sphere(0.08f, Hex(0x777777),
                    Place::At(Vec3(0.22f, 1.02f, 0.18f), Vec3(0.0f), Vec3(1.2f, 0.6f, 1.0f)), 0);
        tile.Sphere(0.06f, Hex(0x9A9A9A),
                    Place::At(Vec3(-0.2f, 1.02f, -0.25f), Vec3(0.0f), Vec3(1.0f, 0.6f, 1.3f)), 0);
    } else if (kind == "Snow") {
        // A stone peeking out of the snow.
        tile.Sphere(0.08f, Hex(0x8E99A6),
                    Place::At(Vec3(0.18f, 1.0f, -0.22f), Vec3(0.0f), Vec3(1.3f, 0.55f, 1.0f)), 0);
    } else if (kind == "Desert") {
        tile.Sphere(0.05f, Hex(0xB58C55),
                    Place::At(Vec3(-0.28f, 1.01f, 0.25f), Vec3(0.0f), Vec3(1.0f, 0.5f, 1.0f)), 0);
    } else if (kind == "Savannah") {
        tile.Cone(0.05f, 0.14f, Hex(0xC9A64A), Place::At(Vec3(0.25f, 1.07f, 0.25f)), 4);
    } else if (kind == "Sand") {
        tile.Sphere(0.04f, Hex(0xF4ECD0),
                    Place::At(Vec3(0.2f, 1.01f, -0.28f), Vec3(0.0f), Vec3(1.2f, 0.5f, 0.8f)), 0);
    }
    Mesh mesh = tile.Build(std::string(kind));
    // The earth's top and the surface band's bottom lie on each other inside the block: never seen,
    // but the earth's top would be shaded under the whole ground before the band covers it.
    DropFacesAt(mesh, 0.82f);
    return mesh;
}

// --- trees --------------------------------------------------------------------------------------
// Each tree stands on its origin (the top of its tile) and is about one cell wide at scale 1.

Mesh Cactus() {
    MeshBuilder tree;
    const Color green = Hex(0x4E8F3A);
    const Color light = Hex(0x68A84E);
    tree.Cylinder(0.13f, 0.95f, green, Place::At(Vec3(0.0f, 0.475f, 0.0f)), 7);
    tree.Sphere(0.13f, green, Place::At(Vec3(0.0f, 0.95f, 0.0f)), 0);
    // Left arm: out, then up.
    tree.Cylinder(0.07f, 0.22f, green, Place::At(Vec3(-0.2f, 0.42f, 0.0f), Vec3(0.0f, 0.0f, 90.0f)), 6);
    tree.Cylinder(0.075f, 0.32f, light, Place::At(Vec3(-0.3f, 0.56f, 0.0f)), 6);
    tree.Sphere(0.075f, light, Place::At(Vec3(-0.3f, 0.72f, 0.0f)), 0);
    // Right arm, higher and shorter.
    tree.Cylinder(0.065f, 0.2f, green, Place::At(Vec3(0.19f, 0.6f, 0.0f), Vec3(0.0f, 0.0f, 90.0f)), 6);
    tree.Cylinder(0.07f, 0.22f, light, Place::At(Vec3(0.28f, 0.7f, 0.0f)), 6);
    tree.Sphere(0.07f, light, Place::At(Vec3(0.28f, 0.81f, 0.0f)), 0);
    tree.Sphere(0.04f, Hex(0xF08BB4), Place::At(Vec3(0.0f, 1.07f, 0.0f)), 0); // a flower on top
    return tree.Build("DesertTree");
}

Mesh LeafyTree() {
    MeshBuilder tree;
    tree.Frustum(0.1f, 0.07f, 0.55f, Hex(0x7A5230), Place::At(Vec3(0.0f, 0.275f, 0.0f)), 7);
    tree.Sphere(0.4f, Hex(0x3F9B35), Place::At(Vec3(0.0f, 0.82f, 0.0f)), 1);
    tree.Sphere(0.27f, Hex(0x55B446), Place::At(Vec3(0.17f, 1.02f, 0.08f)), 1);
    tree.Sphere(0.22f, Hex(0x4AA83E), Place::At(Vec3(-0.2f, 0.95f, -0.1f)), 1);
    return tree.Build("GrassTree");
}

Mesh CrookedTree() {
    MeshBuilder tree;
    const Color bark = Hex(0x5B4636);
    const Color dark = Hex(0x4A382B);
    tree.Frustum(0.09f, 0.065f, 0.5f, bark, Place::At(Vec3(0.02f, 0.24f, 0.0f), Vec3(0.0f, 0.0f, -8.0f)), 6);
    tree.Frustum(0.065f, 0.045f, 0.45f, bark, Place::At(Vec3(-0.04f, 0.67f, 0.02f), Vec3(6.0f, 0.0f, 16.0f)),
                 6);
    tree.Cylinder(0.03f, 0.38f, dark, Place::At(Vec3(0.16f, 0.7f, 0.0f), Vec3(0.0f, 0.0f, -48.0f)), 5);
    tree.Cylinder(0.025f, 0.3f, dark, Place::At(Vec3(-0.16f, 0.95f, 0.05f), Vec3(10.0f, 0.0f, 42.0f)), 5);
    tree.Cylinder(0.022f, 0.26f, dark, Place::At(Vec3(0.02f, 1.0f, -0.12f), Vec3(-40.0f, 0.0f, -10.0f)), 5);
    tree.Cylinder(0.02f, 0.18f, dark, Place::At(Vec3(0.28f, 0.88f, 0.0f), Vec3(0.0f, 0.0f, -10.0f)), 5);
    return tree.Build("RockTree");
}

Mesh Palm() {
    MeshBuilder tree;
    const Color bark = Hex(0xA07850);
    // A trunk that leans as it grows.
    for (int i = 0; i < 4; ++i) {
        const float f = static_cast<float>(i);
        tree.Frustum(
            0.08f - 0.008f * f, 0.072f - 0.008f * f, 0.3f, i % 2 == 0 ? bark : Hex(0x8E6A45),
            Place::At(Vec3(0.04f * f * f * 0.5f, 0.15f + 0.28f * f, 0.0f), Vec3(0.0f, 0.0f, -5.0f * f)), 6);
    }
    const Vec3 top(0.2f, 1.2f, 0.0f);
    for (int i = 0; i < 6; ++i) {
        const float yaw = 60.0f * static_cast<float>(i);
        // Each frond points out from the top and droops.
        const Quat turn = Maths::Euler(0.0f, yaw, 0.0f);
        const Vec3 out = turn * Vec3(0.0f, 0.0f, 0.3f);
        tree.Box(Vec3(0.16f, 0.03f, 0.62f), Hex(i % 2 == 0 ? 0x3E9B3A : 0x4DAF45),
                 Place::At(top + out + Vec3(0.0f, -0.08f, 0.0f), Vec3(20.0f, yaw, 0.0f)));
    }
    tree.Sphere(0.06f, Hex(0x6B4A2A), Place::At(top + Vec3(0.06f, -0.08f, 0.04f)), 0);
    tree.Sphere(0.06f, Hex(0x6B4A2A), Place::At(top + Vec3(-0.05f, -0.09f, -0.04f)), 0);
    return tree.Build("SandTree");
}

Mesh Acacia() {
    MeshBuilder tree;
    const Color bark = Hex(0x6B4A32);
    tree.Frustum(0.07f, 0.05f, 0.5f, bark, Place::At(Vec3(0.0f, 0.25f, 0.0f)), 6);
    tree.Cylinder(0.04f, 0.4f, bark, Place::At(Vec3(-0.1f, 0.65f, 0.0f), Vec3(0.0f, 0.0f, 30.0f)), 5);
    tree.Cylinder(0.04f, 0.4f, bark, Place::At(Vec3(0.1f, 0.65f, 0.0f), Vec3(0.0f, 0.0f, -30.0f)), 5);
    // The flat crown that says savannah.
    tree.Cylinder(0.55f, 0.12f, Hex(0x7F9A3A), Place::At(Vec3(0.0f, 0.86f, 0.0f)), 9);
    tree.Cylinder(0.38f, 0.09f, Hex(0x91AD45), Place::At(Vec3(0.05f, 0.96f, 0.03f)), 8);
    return tree.Build("SavannahTree");
}

Mesh SnowyPine() {
    MeshBuilder tree;
    const Color needles = Hex(0x2F6B4A);
    const Color snow = Hex(0xF7FAFC);
    tree.Cylinder(0.07f, 0.28f, Hex(0x5B4030), Place::At(Vec3(0.0f, 0.14f, 0.0f)), 6);
    tree.Cone(0.42f, 0.5f, needles, Place::At(Vec3(0.0f, 0.47f, 0.0f)), 8);
    tree.Cone(0.32f, 0.45f, needles, Place::At(Vec3(0.0f, 0.74f, 0.0f)), 8);
    tree.Cone(0.22f, 0.4f, needles, Place::At(Vec3(0.0f, 0.98f, 0.0f)), 8);
    // Snow resting on each tier and on the tip.
    tree.Cone(0.27f, 0.16f, snow, Place::At(Vec3(0.0f, 0.66f, 0.0f)), 8);
    tree.Cone(0.19f, 0.14f, snow, Place::At(Vec3(0.0f, 0.92f, 0.0f)), 8);
    tree.Cone(0.12f, 0.16f, snow, Place::At(Vec3(0.0f, 1.12f, 0.0f)), 8);
    return tree.Build("SnowTree");
}

// --- registration -------------------------------------------------------------------------------

const Material* SharedMaterial(const std::string& path) {
    return Resources::Load<Material>(path);
}

void RegisterMesh(const std::string& path, std::function<Mesh()> make) {
    Resources::Register<Mesh>(path, [make = std::move(make)] { return std::make_unique<Mesh>(make()); });
}

// A template of one object drawing one mesh with the shared vertex-coloured material.
void RegisterModel(const std::string& templatePath, const std::string& name, const std::string& meshPath) {
    Resources::RegisterTemplate(templatePath, [name, meshPath] {
        auto root = SceneObject::CreateDetached(name);
        auto* renderer = root->AddComponent<MeshRenderer>();
        renderer->mesh = Resources::Load<Mesh>(meshPath);
        renderer->SetMaterial(SharedMaterial("Map/Materials/Painted"));
        return root;
    });
}

std::unique_ptr<SceneObject> MakeMap() {
    auto map = SceneObject::CreateDetached("Map");
    SceneObject* dynamicObjects = SceneObject::Create("DynamicObjects", map.get());
    SceneObject::Create("Tames", dynamicObjects);
    SceneObject::Create("Wilds", dynamicObjects);
    SceneObject* staticObjects = SceneObject::Create("StaticObjects", map.get());
    SceneObject::Create("Lands", staticObjects);
    SceneObject::Create("Trees", staticObjects);
    SceneObject::Create("Constructions", staticObjects);
    // The water: one sheet under the whole map, a little below the tops of the ground tiles. Water
    // blocks get no tiles, so it shows in their cells as ponds and lakes, and round the map as the
    // sea. It has no collider: nothing stands or walks on it.
    SceneObject* water = SceneObject::Create("Water", staticObjects);
    water->layer = Layers::IgnoreRaycast;
    water->SetLocalPosition(Vec3(0.0f, WaterLevel, 0.0f));
    auto* renderer = water->AddComponent<MeshRenderer>();
    renderer->mesh = Resources::Load<Mesh>("Map/Meshes/Water");
    renderer->SetMaterial(SharedMaterial("Map/Materials/Water"));
    renderer->castShadows = false;
    return map;
}

} // namespace

Color LandColor(std::string_view kind) {
    const LandLook* look = FindLook(kind);
    return look != nullptr ? Hex(look->top) : Colors::White;
}

Color TreeColor(std::string_view kind) {
    const LandLook* look = FindLook(kind);
    return look != nullptr ? Hex(look->crown) : Colors::White;
}

Color WaterColor() {
    return Hex(0x3A86C8);
}

void RegisterMap() {
    Resources::Register<Material>("Map/Materials/Painted", [] {
        auto material = std::make_unique<Material>();
        material->name = "Painted"; // white, so the meshes' own vertex colours show
        return material;
    });
    Resources::Register<Material>("Map/Materials/Water", [] {
        auto material = std::make_unique<Material>();
        material->name = "Water";
        material->color = WaterColor();
        return material;
    });
    RegisterMesh("Map/Meshes/Water", [] {
        MeshBuilder water;
        // Wide enough to reach past the corners of the largest maps once they are turned.
        water.Box(Vec3(2400.0f, 0.02f, 2400.0f), Colors::White);
        return water.Build("Water");
    });

    for (const LandLook& look : Looks) {
        const std::string kind(look.kind);
        RegisterMesh("Map/Meshes/Lands/" + kind, [look] { return LandMesh(look); });
        RegisterModel("StaticObjects/Lands/" + kind, kind, "Map/Meshes/Lands/" + kind);
    }
    const std::pair<std::string_view, Mesh (*)()> trees[] = {
        {"Desert", Cactus}, {"Grass", LeafyTree}, {"Rock", CrookedTree},
        {"Sand", Palm},     {"Savannah", Acacia}, {"Snow", SnowyPine},
    };
    for (const auto& [kind, make] : trees) {
        const std::string name = std::string(kind) + "Tree";
        RegisterMesh("Map/Meshes/Trees/" + name, make);
        RegisterModel("StaticObjects/Trees/" + name, name, "Map/Meshes/Trees/" + name);
    }
    // The marker a wild animal can spawn at beside each tree: a bare point.
    Resources::RegisterTemplate("StaticObjects/EmptyObject",
                                [] { return SceneObject::CreateDetached("EmptyObject"); });
    Resources::RegisterTemplate("Map", MakeMap);
}

} // namespace content
