#include "content/constructions/ConstructionModels.h"

#include "core/Maths.h"
#include "platform/render/MeshKit.h"

#include <string>

namespace content {
namespace {

Color Hex(unsigned rgb) {
    return Color::FromHex(rgb);
}

constexpr unsigned Gold = 0xD9B234;
constexpr unsigned Cream = 0xF3E9D2;
constexpr unsigned DarkWood = 0x5C3A1E;
constexpr unsigned Wood = 0x9B6A3C;
constexpr unsigned Stone = 0x9A9A94;
constexpr unsigned Straw = 0xD8B65A;

// The colours of one home: walls, roof, trim and door.
struct Paint {
    unsigned wall;
    unsigned roof;
    unsigned trim;
    unsigned door;
};

// A house of the given outer size with a gable roof whose ridge runs along x, its door on +z.
void House(MeshBuilder& mesh, const Vec3& size, float roofHeight, const Paint& paint, float baseY = 0.0f) {
    mesh.Box(size, Hex(paint.wall), Place::At({0.0f, baseY + size.y * 0.5f, 0.0f}));
    mesh.Prism({size.x + 0.08f, roofHeight, size.z + 0.12f}, Hex(paint.roof),
               Place::At({0.0f, baseY + size.y + roofHeight * 0.5f, 0.0f}));
    // Door on the front, framed.
    const float doorWidth = size.x * 0.36f;
    const float doorHeight = size.y * 0.7f;
    mesh.Box({doorWidth + 0.06f, doorHeight + 0.04f, 0.03f}, Hex(paint.trim),
             Place::At({0.0f, baseY + doorHeight * 0.5f, size.z * 0.5f + 0.01f}));
    mesh.Box({doorWidth, doorHeight, 0.04f}, Hex(paint.door),
             Place::At({0.0f, baseY + doorHeight * 0.5f, size.z * 0.5f + 0.02f}));
}

// The big barn's cross-braced door.
void CrossDoor(MeshBuilder& mesh, float width, float height, float z, const Paint& paint) {
    mesh.Box({width, height, 0.04f}, Hex(paint.door), Place::At({0.0f, height * 0.5f, z}));
    const float diagonal = std::sqrt(width * width + height * height);
    const float angle = std::atan2(height, width) * Maths::Rad2Deg;
    for (const float sign : {-1.0f, 1.0f}) {
        mesh.Box({diagonal * 0.95f, 0.05f, 0.05f}, Hex(paint.trim),
                 Place::At({0.0f, height * 0.5f, z + 0.01f}, {0.0f, 0.0f, sign * angle}));
    }
    mesh.Box({width + 0.06f, 0.05f, 0.05f}, Hex(paint.trim), Place::At({0.0f, height, z + 0.01f}));
}

void Fence(MeshBuilder& mesh, float halfX, float zBack, float zFront, float height, unsigned colour) {
    // Posts round three sides of a yard in front of a home, rails between.
    for (float x = -halfX; x <= halfX + 0.001f; x += halfX * 0.5f) {
        mesh.Box({0.05f, height, 0.05f}, Hex(colour), Place::At({x, height * 0.5f, zFront}));
    }
    for (const float x : {-halfX, halfX}) {
        for (float z = zBack; z < zFront; z += (zFront - zBack) * 0.5f) {
            mesh.Box({0.05f, height, 0.05f}, Hex(colour), Place::At({x, height * 0.5f, z}));
        }
        mesh.Box({0.03f, 0.04f, zFront - zBack}, Hex(colour),
                 Place::At({x, height * 0.7f, (zBack + zFront) * 0.5f}));
    }
    // The front rail leaves a gap in the middle for the animals.
    for (const float side : {-1.0f, 1.0f}) {
        mesh.Box({halfX * 0.7f, 0.04f, 0.03f}, Hex(colour),
                 Place::At({side * halfX * 0.65f, height * 0.7f, zFront}));
    }
}

// A fine breed's home shows it: gilded ridge, a weathervane and gold corner caps.
void Finery(MeshBuilder& mesh, float ridgeY, float ridgeLength) {
    mesh.Box({ridgeLength, 0.04f, 0.05f}, Hex(Gold), Place::At({0.0f, ridgeY + 0.01f, 0.0f}));
    mesh.Cylinder(0.012f, 0.22f, Hex(Gold), Place::At({0.0f, ridgeY + 0.11f, 0.0f}), 5);
    mesh.Cone(0.05f, 0.08f, Hex(Gold), Place::At({0.0f, ridgeY + 0.24f, 0.0f}), 6);
    mesh.Box({0.16f, 0.03f, 0.01f}, Hex(Gold), Place::At({0.03f, ridgeY + 0.18f, 0.0f}));
}

// The coop of chickens and turkeys: a little house on legs with a ramp down to a yard.
float Coop(MeshBuilder& mesh, const Paint& paint, float scale) {
    const Vec3 size(0.56f * scale, 0.36f * scale, 0.42f * scale);
    const float legs = 0.22f * scale;
    for (const float x : {-1.0f, 1.0f}) {
        for (const float z : {-1.0f, 1.0f}) {
            mesh.Box({0.05f, legs, 0.05f}, Hex(DarkWood),
                     Place::At({x * size.x * 0.42f, legs * 0.5f, z * size.z * 0.4f - 0.12f}));
        }
    }
    mesh.Box({size.x, size.y, size.z}, Hex(paint.wall), Place::At({0.0f, legs + size.y * 0.5f, -0.12f}));
    const float roof = 0.26f * scale;
    mesh.Prism({size.x + 0.08f, roof, size.z + 0.1f}, Hex(paint.roof),
               Place::At({0.0f, legs + size.y + roof * 0.5f, -0.12f}));
    // A round hole and a ramp down to the front.
    mesh.Cylinder(
        0.07f * scale, 0.03f, Hex(0x2A1E14),
        Place::At({0.0f, legs + size.y * 0.45f, -0.12f + size.z * 0.5f + 0.01f}, {90.0f, 0.0f, 0.0f}), 8);
    mesh.Box({0.14f * scale, 0.03f, 0.42f}, Hex(paint.trim),
             Place::At({0.0f, legs * 0.5f, -0.12f + size.z * 0.5f + 0.17f}, {-30.0f, 0.0f, 0.0f}));
    Fence(mesh, 0.42f, -0.1f, 0.42f, 0.2f, paint.trim);
    return legs + size.y + roof;
}

// The duck house: a low, wide shelter beside a pond.
float DuckHouse(MeshBuilder& mesh, const Paint& paint) {
    House(mesh, {0.5f, 0.3f, 0.36f}, 0.22f, paint);
    mesh.Cylinder(0.24f, 0.03f, Hex(0x3A86C8), Place::At({0.18f, 0.015f, 0.3f}), 10);
    mesh.Cylinder(0.27f, 0.02f, Hex(0x8A7A5A), Place::At({0.18f, 0.008f, 0.3f}), 10);
    for (const float x : {-0.3f, -0.36f}) {
        mesh.Cylinder(0.015f, 0.25f, Hex(0x5E8A3A), Place::At({x, 0.12f, 0.3f}), 4);
        mesh.Cylinder(0.03f, 0.07f, Hex(0x6B4A2A), Place::At({x, 0.27f, 0.3f}), 5);
    }
    return 0.52f;
}

// The rabbit hutch: a raised box with a wire front and a sloped lid.
float Hutch(MeshBuilder& mesh, const Paint& paint) {
    const float legs = 0.25f;
    for (const float x : {-0.3f, 0.3f}) {
        for (const float z : {-0.2f, 0.2f}) {
            mesh.Box({0.05f, legs, 0.05f}, Hex(DarkWood), Place::At({x, legs * 0.5f, z}));
        }
    }
    mesh.Box({0.7f, 0.34f, 0.48f}, Hex(paint.wall), Place::At({0.0f, legs + 0.17f, 0.0f}));
    // The wire front: thin bars over a dark inside.
    mesh.Box({0.4f, 0.24f, 0.02f}, Hex(0x2A1E14), Place::At({0.12f, legs + 0.17f, 0.245f}));
    for (int i = 0; i < 5; ++i) {
        mesh.Box({0.012f, 0.24f, 0.02f}, Hex(0xC8C8C8),
                 Place::At({-0.06f + 0.09f * static_cast<float>(i), legs + 0.17f, 0.26f}));
    }
    mesh.Box({0.2f, 0.24f, 0.02f}, Hex(paint.door), Place::At({-0.22f, legs + 0.17f, 0.255f}));
    mesh.Wedge({0.78f, 0.12f, 0.56f}, Hex(paint.roof), Place::At({0.0f, legs + 0.4f, 0.0f}));
    // A carrot by the hutch.
    mesh.Cone(0.035f, 0.16f, Hex(0xE8782A), Place::At({0.36f, 0.03f, 0.34f}, {90.0f, 0.0f, 0.0f}), 6);
    return legs + 0.46f;
}

// The sheep fold: a ring of dry-stone wall round a thatched shed.
float Fold(MeshBuilder& mesh, const Paint& paint) {
    House(mesh, {0.46f, 0.32f, 0.34f}, 0.26f, paint, 0.0f);
    mesh.Prism({0.54f, 0.26f, 0.46f}, Hex(Straw), Place::At({0.0f, 0.32f + 0.13f, -0.02f}));
    for (int i = 0; i < 10; ++i) {
        const float a = (static_cast<float>(i) / 10.0f) * 2.0f * 3.14159265f;
        if (i == 0) {
            continue; // the gap at the front
        }
        const float x = std::sin(a) * 0.42f;
        const float z = std::cos(a) * 0.42f;
        mesh.Box({0.22f, 0.16f, 0.1f}, Hex(paint.trim),
                 Place::At({x, 0.08f, z}, {0.0f, a * Maths::Rad2Deg, 0.0f}));
    }
    return 0.58f;
}

// The pig sty: a low lean-to over a mud wallow, behind a sturdy fence.
float Sty(MeshBuilder& mesh, const Paint& paint) {
    mesh.Box({0.7f, 0.3f, 0.32f}, Hex(paint.wall), Place::At({0.0f, 0.15f, -0.2f}));
    mesh.Wedge({0.78f, 0.18f, 0.44f}, Hex(paint.roof), Place::At({0.0f, 0.39f, -0.18f}));
    mesh.Box({0.22f, 0.22f, 0.02f}, Hex(paint.door), Place::At({0.0f, 0.11f, -0.035f}));
    mesh.Cylinder(0.26f, 0.02f, Hex(0x6B4A2A), Place::At({0.0f, 0.01f, 0.2f}), 9);
    Fence(mesh, 0.42f, -0.04f, 0.44f, 0.24f, paint.trim);
    // A trough.
    mesh.Box({0.26f, 0.08f, 0.1f}, Hex(DarkWood), Place::At({0.3f, 0.04f, 0.12f}));
    return 0.5f;
}

// The ostrich pen: a tall open shelter on poles, a sandy roof and a high fence.
float OstrichPen(MeshBuilder& mesh, const Paint& paint) {
    for (const float x : {-0.34f, 0.34f}) {
        for (const float z : {-0.3f, 0.1f}) {
            mesh.Cylinder(0.035f, 0.8f, Hex(paint.trim), Place::At({x, 0.4f, z}), 6);
        }
    }
    mesh.Box({0.76f, 0.5f, 0.06f}, Hex(paint.wall), Place::At({0.0f, 0.25f, -0.32f}));
    mesh.Prism({0.86f, 0.24f, 0.58f}, Hex(paint.roof), Place::At({0.0f, 0.92f, -0.1f}));
    Fence(mesh, 0.44f, 0.1f, 0.44f, 0.42f, paint.trim);
    return 1.04f;
}

// The big barn of buffaloes and cows: a gambrel roof, a cross-braced door, a hay loft.
float BigBarn(MeshBuilder& mesh, const Paint& paint) {
    const Vec3 size(0.78f, 0.56f, 0.72f);
    mesh.Box(size, Hex(paint.wall), Place::At({0.0f, size.y * 0.5f, 0.0f}));
    // Gambrel roof: a steep lower pitch and a shallow upper one.
    mesh.Prism({size.x + 0.06f, 0.2f, size.z + 0.1f}, Hex(paint.roof),
               Place::At({0.0f, size.y + 0.1f, 0.0f}));
    mesh.Box({size.x + 0.06f, 0.12f, size.z * 0.62f}, Hex(paint.roof),
             Place::At({0.0f, size.y + 0.06f, 0.0f}));
    mesh.Prism({size.x + 0.06f, 0.16f, size.z * 0.64f}, Hex(paint.roof),
               Place::At({0.0f, size.y + 0.2f, 0.0f}));
    CrossDoor(mesh, 0.34f, 0.38f, size.z * 0.5f + 0.02f, paint);
    // The loft door with hay.
    mesh.Box({0.18f, 0.12f, 0.04f}, Hex(paint.trim), Place::At({0.0f, 0.5f, size.z * 0.5f + 0.02f}));
    mesh.Box({0.14f, 0.07f, 0.05f}, Hex(Straw), Place::At({0.0f, 0.48f, size.z * 0.5f + 0.03f}));
    // White corner boards.
    for (const float x : {-1.0f, 1.0f}) {
        mesh.Box({0.04f, size.y, 0.04f}, Hex(paint.trim),
                 Place::At({x * size.x * 0.5f, size.y * 0.5f, size.z * 0.5f}));
    }
    return size.y + 0.28f;
}

// The bison lodge: a log cabin with a heavy roof, for the strongest herd.
float Lodge(MeshBuilder& mesh, const Paint& paint) {
    const float width = 0.8f;
    const float depth = 0.7f;
    for (int i = 0; i < 6; ++i) {
        const float y = 0.05f + 0.095f * static_cast<float>(i);
        for (const float z : {-depth * 0.5f, depth * 0.5f}) {
            mesh.Cylinder(0.05f, width + 0.08f, Hex(i % 2 == 0 ? paint.wall : paint.trim),
                          Place::At({0.0f, y, z}, {0.0f, 0.0f, 90.0f}), 6);
        }
        for (const float x : {-width * 0.5f, width * 0.5f}) {
            mesh.Cylinder(0.05f, depth + 0.08f, Hex(i % 2 == 0 ? paint.trim : paint.wall),
                          Place::At({x, y + 0.045f, 0.0f}, {90.0f, 0.0f, 0.0f}), 6);
        }
    }
    mesh.Box({width - 0.04f, 0.58f, depth - 0.04f}, Hex(paint.wall), Place::At({0.0f, 0.29f, 0.0f}));
    mesh.Prism({width + 0.16f, 0.3f, depth + 0.2f}, Hex(paint.roof), Place::At({0.0f, 0.73f, 0.0f}));
    mesh.Box({0.3f, 0.42f, 0.04f}, Hex(paint.door), Place::At({0.0f, 0.21f, depth * 0.5f + 0.04f}));
    // Horns over the door.
    for (const float side : {-1.0f, 1.0f}) {
        mesh.Cone(0.03f, 0.14f, Hex(Cream),
                  Place::At({side * 0.1f, 0.5f, depth * 0.5f + 0.07f}, {0.0f, 0.0f, side * -60.0f}), 5);
    }
    return 0.88f;
}

Paint PaintOf(std::string_view kind, bool fine) {
    // Plain homes in farm colours; the fine breed's in richer ones with gilded trim.
    if (kind == "Chicken")
        return fine ? Paint{0xF2E3C6, 0x3E6FB0, Gold, 0x7A2E1E} : Paint{0xC8453A, 0x7A3E22, Cream, 0x6E4524};
    if (kind == "Turkey")
        return fine ? Paint{0x5A2E4E, 0x2E2A3E, Gold, 0x3A2432}
                    : Paint{0x8A5A33, 0x5A3A22, 0xC9A06A, 0x5C3A1E};
    if (kind == "Duck")
        return fine ? Paint{0x2E7A5A, 0x1E4A6E, Gold, 0x1E3A2E}
                    : Paint{0xE8D9A8, 0x4A86B8, 0xFFFFFF, 0x6E4524};
    if (kind == "Rabbit")
        return fine ? Paint{0xF5F5F0, 0x8A4A8A, Gold, 0xB07AB0}
                    : Paint{0xB98A55, 0x6E8A3A, DarkWood, 0x9B6A3C};
    if (kind == "Sheep")
        return fine ? Paint{0x3A3A40, 0x2A2A30, Gold, 0x1E1E24} : Paint{0xB5B0A0, 0x8A8A80, Stone, 0x6E4524};
    if (kind == "Pig")
        return fine ? Paint{0x6E4A3A, 0x3A2A22, Gold, 0x2E1E16} : Paint{0xE8A0A0, 0x9B6A3C, Wood, 0x6E4524};
    if (kind == "Ostrich")
        return fine ? Paint{0xC8402E, 0x2E3A8A, Gold, 0x1E1E1E} : Paint{0xD9B26F, 0xB8B24A, Wood, 0x6E4524};
    if (kind == "Buffalo")
        return fine ? Paint{0xF2F2EE, 0x8A8A8A, Gold, 0xC8C8C0}
                    : Paint{0x6E4A2E, 0x3A2A1E, 0xC9A06A, 0x4A3020};
    if (kind == "Cow")
        return fine ? Paint{0xFFFFFF, 0x2E2E2E, Gold, 0x1E1E1E}
                    : Paint{0xB03A2E, 0x5A5A5A, 0xFFFFFF, 0x8A2A22};
    return fine ? Paint{0xC86A2A, 0x5A2E1A, Gold, 0x3A2212}
                : Paint{0x7A5232, 0x4A3A2A, 0x5A3A22, 0x3A2A1A}; // Bison
}

} // namespace

Mesh BarnModel(const BarnLook& look) {
    MeshBuilder mesh;
    const Paint paint = PaintOf(look.kind, look.fine);
    float top = 0.0f;
    if (look.kind == "Chicken") {
        top = Coop(mesh, paint, 1.0f);
    } else if (look.kind == "Turkey") {
        top = Coop(mesh, paint, 1.25f);
    } else if (look.kind == "Duck") {
        top = DuckHouse(mesh, paint);
    } else if (look.kind == "Rabbit") {
        top = Hutch(mesh, paint);
    } else if (look.kind == "Sheep") {
        top = Fold(mesh, paint);
    } else if (look.kind == "Pig") {
        top = Sty(mesh, paint);
    } else if (look.kind == "Ostrich") {
        top = OstrichPen(mesh, paint);
    } else if (look.kind == "Bison") {
        top = Lodge(mesh, paint);
    } else {
        top = BigBarn(mesh, paint); // buffaloes and cows
    }
    if (look.fine) {
        Finery(mesh, top, 0.5f);
    }
    return mesh.Build(std::string(look.breed) + "Barn");
}

Mesh TowerModel(int level) {
    MeshBuilder mesh;
    if (level <= 1) {
        // A wooden lookout: four legs, braces, a platform with a rail and a little roof.
        for (const float x : {-0.3f, 0.3f}) {
            for (const float z : {-0.3f, 0.3f}) {
                mesh.Box({0.08f, 1.5f, 0.08f}, Hex(Wood), Place::At({x, 0.75f, z}));
            }
            mesh.Box({0.05f, 0.05f, 0.8f}, Hex(DarkWood), Place::At({x, 0.7f, 0.0f}, {35.0f, 0.0f, 0.0f}));
        }
        mesh.Box({0.8f, 0.08f, 0.8f}, Hex(DarkWood), Place::At({0.0f, 1.5f, 0.0f}));
        for (const float side : {-0.38f, 0.38f}) {
            mesh.Box({0.8f, 0.2f, 0.04f}, Hex(Wood), Place::At({0.0f, 1.64f, side}));
            mesh.Box({0.04f, 0.2f, 0.8f}, Hex(Wood), Place::At({side, 1.64f, 0.0f}));
        }
        mesh.Cone(0.6f, 0.4f, Hex(0xB98A55), Place::At({0.0f, 2.05f, 0.0f}), 4);
        mesh.Box({0.05f, 0.3f, 0.05f}, Hex(DarkWood), Place::At({0.0f, 1.72f, 0.0f}));
    } else if (level == 2) {
        // A round stone tower with battlements.
        mesh.Frustum(0.45f, 0.36f, 1.7f, Hex(Stone), Place::At({0.0f, 0.85f, 0.0f}), 10);
        mesh.Cylinder(0.44f, 0.12f, Hex(0x6E6E68), Place::At({0.0f, 0.6f, 0.0f}), 10);
        mesh.Cylinder(0.46f, 0.14f, Hex(0xB5B5AE), Place::At({0.0f, 1.77f, 0.0f}), 10);
        for (int i = 0; i < 6; ++i) {
            const float a = static_cast<float>(i) * 60.0f * Maths::Deg2Rad;
            mesh.Box({0.16f, 0.18f, 0.12f}, Hex(Stone),
                     Place::At({std::sin(a) * 0.38f, 1.93f, std::cos(a) * 0.38f},
                               {0.0f, a * Maths::Rad2Deg, 0.0f}));
        }
        mesh.Box({0.16f, 0.28f, 0.04f}, Hex(0x2A2A2A), Place::At({0.0f, 1.2f, 0.41f}));
        mesh.Box({0.24f, 0.4f, 0.04f}, Hex(DarkWood), Place::At({0.0f, 0.2f, 0.44f}));
    } else {
        // A dark keep crowned in gold, with a banner.
        mesh.Box({0.78f, 1.9f, 0.78f}, Hex(0x4E5058), Place::At({0.0f, 0.95f, 0.0f}));
        mesh.Box({0.86f, 0.1f, 0.86f}, Hex(0x2F3036), Place::At({0.0f, 0.7f, 0.0f}));
        mesh.Box({0.9f, 0.14f, 0.9f}, Hex(Gold), Place::At({0.0f, 1.97f, 0.0f}));
        for (const float x : {-0.36f, 0.36f}) {
            for (const float z : {-0.36f, 0.36f}) {
                mesh.Box({0.18f, 0.24f, 0.18f}, Hex(0x4E5058), Place::At({x, 2.16f, z}));
                mesh.Cone(0.12f, 0.2f, Hex(Gold), Place::At({x, 2.38f, z}), 4);
            }
        }
        mesh.Cylinder(0.02f, 0.7f, Hex(0x2F3036), Place::At({0.0f, 2.4f, 0.0f}), 5);
        mesh.Box({0.3f, 0.18f, 0.02f}, Hex(0xB03A2E), Place::At({0.16f, 2.64f, 0.0f}));
        for (const float y : {0.9f, 1.4f}) {
            mesh.Box({0.12f, 0.26f, 0.04f}, Hex(0xF2C84A), Place::At({0.0f, y, 0.4f}));
        }
        mesh.Box({0.28f, 0.44f, 0.04f}, Hex(0x2A1E14), Place::At({0.0f, 0.22f, 0.4f}));
    }
    return mesh.Build("Tower" + std::to_string(level));
}

Mesh MissileModel(int level) {
    MeshBuilder mesh;
    if (level <= 1) {
        mesh.Sphere(0.09f, Hex(0x8C8C8C), Place::At({0.0f, 0.0f, 0.0f}), 0);
    } else if (level == 2) {
        mesh.Sphere(0.12f, Hex(0x3A3C44), Place::At({0.0f, 0.0f, 0.0f}), 1);
        mesh.Sphere(0.05f, Hex(0x9A9A94), Place::At({0.05f, 0.06f, 0.05f}), 0);
    } else {
        // A bolt pointing along +z with a glowing head.
        mesh.Cylinder(0.03f, 0.36f, Hex(Gold), Place::At({0.0f, 0.0f, -0.05f}, {90.0f, 0.0f, 0.0f}), 6);
        mesh.Cone(0.08f, 0.16f, Hex(0xFF8A2A), Place::At({0.0f, 0.0f, 0.2f}, {90.0f, 0.0f, 0.0f}), 6);
        mesh.Sphere(0.09f, Hex(0xFFD24A), Place::At({0.0f, 0.0f, 0.14f}), 0);
    }
    return mesh.Build("Missile" + std::to_string(level));
}

} // namespace content
