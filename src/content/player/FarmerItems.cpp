// Every piece of equipment the farmer can wear, "Player/Items/<part>/<name>": hats, shirts, the
// trousers and hammers. Each item is a skinned model on its own copy of the farmer's skeleton, so
// the mesh rebinder fits it onto whichever body wears it.
#include "content/player/FarmerRig.h"
#include "content/player/PlayerContent.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace content::player {

namespace {

using Model = FarmerMeshBuilder;

Color Hex(unsigned rgb) {
    return Color::FromHex(rgb);
}
// The factor scales red, green and blue but leaves alpha alone. Below 1 it darkens trims and hems;
// above 1 it lightens, as TShirt does with 1.15, and nothing here clamps a bright channel.
Color Shade(const Color& c, float f) {
    return Color{c.r * f, c.g * f, c.b * f, c.a};
}

const Color Gold = Hex(0xF2C230);
const Color GoldDark = Hex(0xB8860B);
const Color Iron = Hex(0x8E959C);
const Color IronDark = Hex(0x5D646B);
const Color Leather = Hex(0x7A4A26);
const Color Straw = Hex(0xE3C16F);
const Color Bone = Hex(0xEDE3C8);

// Where the top of the head is: hats sit on it.
constexpr float Crown = 1.0f;

// --- hats ----------------------------------------------------------------------------------------

// A farmer's cap: a rounded crown, a peak over the eyes and a button on top.
void Cap(Model& model, const Color& color) {
    // On makes the head the current bone and returns the model, so parts added from here ride the
    // head until On is called again. Their positions are still in the model's space, not relative
    // to the bone.
    MeshBuilder& m = model.On("Head").Parts();
    // Squashed to 0.66 of its height, the sphere rises about 0.108 above its centre. The crown
    // therefore ends near 1.108, and the button centred at 1.1 stands partly out of it.
    m.Sphere(0.163f, color, Place::At({0, 1.0f, -0.005f}, {0, 0, 0}, {1.0f, 0.66f, 1.0f}), 1);
    m.Box({0.22f, 0.018f, 0.13f}, Shade(color, 0.85f), Place::At({0, 1.005f, 0.17f}, {-8, 0, 0}));
    m.Sphere(0.022f, Shade(color, 0.75f), Place::At({0, 1.1f, 0}), 0);
    m.Box({0.08f, 0.035f, 0.01f}, Hex(0xFFFFFF), Place::At({0, 1.045f, 0.152f}, {-25, 0, 0}));
}

void StrawHat(Model& model) {
    MeshBuilder& m = model.On("Head").Parts();
    m.Cylinder(0.29f, 0.018f, Straw, Place::At({0, Crown, 0}), 12);
    // The crown is 0.11 tall and centred 0.06 above the brim, so it runs from 1.005 to 1.115. Its
    // foot sinks into the brim, which ends at 1.009, and its top into the lid, which starts at
    // 1.112, so no gap shows.
    m.Frustum(0.15f, 0.125f, 0.11f, Shade(Straw, 0.95f), Place::At({0, Crown + 0.06f, 0}), 10);
    // A little wider than the crown's 0.15 foot: at the same radius or less the ribbon would be
    // lost in the straw.
    m.Cylinder(0.152f, 0.03f, Hex(0xC0392B), Place::At({0, Crown + 0.025f, 0}), 10);
    m.Cylinder(0.126f, 0.012f, Shade(Straw, 0.85f), Place::At({0, Crown + 0.118f, 0}), 10);
}

void LeafHat(Model& model) {
    MeshBuilder& m = model.On("Head").Parts();
    const Color greens[3] = {Hex(0x3E9B2F), Hex(0x58B83C), Hex(0x2F7D25)};
    for (int i = 0; i < 7; ++i) {
        // The same angle places a leaf and turns it, in radians for the sine and cosine and in
        // degrees for Place. Leaf 1 stands at 51.4 degrees, about x 0.109 and z 0.087, and its
        // long z axis points outwards from the head.
        const float turn = static_cast<float>(i) * 360.0f / 7.0f;
        const float radians = turn * Maths::Deg2Rad;
        const Vec3 at(std::sin(radians) * 0.14f, Crown + 0.02f, std::cos(radians) * 0.14f);
        m.Sphere(0.1f, greens[i % 3], Place::At(at, {-12, turn, 0}, {0.55f, 0.12f, 1.3f}), 0);
    }
    // This dome covers the middle, where the inner ends of the seven leaves meet.
    m.Sphere(0.13f, greens[1], Place::At({0, Crown + 0.03f, 0}, {0, 0, 0}, {1.0f, 0.5f, 1.0f}), 1);
    m.Cylinder(0.012f, 0.08f, Hex(0x6B4A2B), Place::At({0, Crown + 0.1f, 0}, {0, 0, 15}));
}

void WhiteHeadscarf(Model& model) {
    MeshBuilder& m = model.On("Head").Parts();
    const Color cloth = Hex(0xF7F7F2);
    m.Sphere(0.166f, cloth, Place::At({0, 0.995f, -0.015f}, {0, 0, 0}, {1.0f, 0.74f, 1.0f}), 1);
    m.Box({0.3f, 0.03f, 0.02f}, Shade(cloth, 0.9f), Place::At({0, 0.99f, 0.145f}));
    // The face looks along positive z, so the knot and its two tails go at negative z, behind the
    // head.
    m.Sphere(0.04f, Shade(cloth, 0.92f), Place::At({-0.025f, 0.95f, -0.17f}), 0);
    m.Sphere(0.04f, Shade(cloth, 0.92f), Place::At({0.025f, 0.95f, -0.17f}), 0);
    m.Box({0.04f, 0.12f, 0.015f}, cloth, Place::At({-0.03f, 0.88f, -0.18f}, {0, 0, 12}));
    m.Box({0.04f, 0.1f, 0.015f}, cloth, Place::At({0.035f, 0.89f, -0.18f}, {0, 0, -15}));
}

void BlackBrimmedHat(Model& model) {
    MeshBuilder& m = model.On("Head").Parts();
    const Color felt = Hex(0x1E1E22);
    m.Cylinder(0.25f, 0.02f, felt, Place::At({0, Crown, 0}), 12);
    m.Frustum(0.14f, 0.13f, 0.17f, felt, Place::At({0, Crown + 0.09f, 0}), 10);
    // The band's radius exceeds the crown's 0.14 foot by only 0.002, enough to keep it visible
    // around the felt.
    m.Cylinder(0.142f, 0.035f, Hex(0x7A7A80), Place::At({0, Crown + 0.03f, 0}), 10);
}

void VikingHelmet(Model& model) {
    MeshBuilder& m = model.On("Head").Parts();
    m.Sphere(0.168f, Iron, Place::At({0, 0.995f, 0}, {0, 0, 0}, {1.0f, 0.82f, 1.0f}), 1);
    m.Cylinder(0.17f, 0.035f, IronDark, Place::At({0, 0.97f, 0}), 12);
    m.Box({0.035f, 0.1f, 0.03f}, IronDark, Place::At({0, 0.94f, 0.165f}));
    // Horns curving out and up.
    m.Cone(0.045f, 0.16f, Bone, Place::At({-0.19f, 1.06f, 0}, {0, 0, 55}));
    // A positive turn about z tips a cone's point towards negative x. The left horn takes 55 and
    // the right one -55, so both lean outwards; swapping the signs would cross them over the
    // helmet.
    m.Cone(0.045f, 0.16f, Bone, Place::At({0.19f, 1.06f, 0}, {0, 0, -55}));
}

void TribalHat(Model& model) {
    MeshBuilder& m = model.On("Head").Parts();
    m.Cylinder(0.158f, 0.045f, Hex(0xB5401E), Place::At({0, 0.98f, 0}), 12);
    m.Cylinder(0.16f, 0.014f, Hex(0xF2D14B), Place::At({0, 0.98f, 0}), 12);
    const Color feathers[3] = {Hex(0xD6342B), Hex(0xF2B51F), Hex(0x2F6FD6)};
    for (int i = 0; i < 3; ++i) {
        // For i of 0, 1 and 2 the tilt is -20, 0 and 20. It is negated when placed, so the left
        // feather at x -0.06 turns by 20 and leans left, the middle one stays upright and the
        // right one mirrors the left: a fan.
        const float tilt = static_cast<float>(i - 1) * 20.0f;
        m.Sphere(0.05f, feathers[i],
                 Place::At({static_cast<float>(i - 1) * 0.06f, 1.12f, -0.09f}, {-10, 0, -tilt},
                           {0.45f, 2.4f, 0.2f}),
                 0);
    }
}

void StoneAgeHelmet(Model& model) {
    MeshBuilder& m = model.On("Head").Parts();
    // An animal skull worn as a cap, with a band of fur and two tusks.
    m.Sphere(0.166f, Bone, Place::At({0, 1.0f, 0}, {0, 0, 0}, {1.0f, 0.7f, 1.05f}), 0);
    m.Cylinder(0.172f, 0.045f, Hex(0x6E4B2A), Place::At({0, 0.96f, 0}), 7);
    m.Sphere(0.03f, Hex(0x2B2118), Place::At({-0.06f, 1.06f, 0.13f}), 0);
    m.Sphere(0.03f, Hex(0x2B2118), Place::At({0.06f, 1.06f, 0.13f}), 0);
    m.Cone(0.03f, 0.12f, Bone, Place::At({-0.1f, 1.07f, 0.13f}, {60, 0, 20}));
    m.Cone(0.03f, 0.12f, Bone, Place::At({0.1f, 1.07f, 0.13f}, {60, 0, -20}));
}

void KingCrown(Model& model) {
    MeshBuilder& m = model.On("Head").Parts();
    m.Cylinder(0.14f, 0.07f, Gold, Place::At({0, 1.06f, 0}), 10);
    for (int i = 0; i < 6; ++i) {
        // Six points stand 60 degrees apart, starting at the front, where the sine is 0 and the
        // cosine 1. Their ring of 0.125 lies inside the band's 0.14, so they rise from the gold
        // rather than beside it.
        const float radians = static_cast<float>(i) * Maths::Pi / 3.0f;
        m.Cone(0.035f, 0.08f, Gold,
               Place::At({std::sin(radians) * 0.125f, 1.13f, std::cos(radians) * 0.125f}), 5);
        m.Sphere(0.016f, Gold, Place::At({std::sin(radians) * 0.125f, 1.175f, std::cos(radians) * 0.125f}),
                 0);
    }
    m.Sphere(0.026f, Hex(0xD0213A), Place::At({0, 1.06f, 0.14f}), 0);
    // The side jewels sit on the band's surface too: 0.1 across and 0.1 forward is about 0.141
    // from the middle, against a band radius of 0.14.
    m.Sphere(0.02f, Hex(0x2E6FE0), Place::At({-0.1f, 1.06f, 0.1f}), 0);
    m.Sphere(0.02f, Hex(0x2FB35A), Place::At({0.1f, 1.06f, 0.1f}), 0);
}

// --- shirts --------------------------------------------------------------------------------------

// The torso of a shirt over the body's, with short sleeves when `sleeves` is 1 and long ones at 2.
void Torso(Model& model, const Color& color, int sleeves) {
    // This reference and the model share one builder, so each On call below changes the bone that
    // later parts added through m will ride. Callers must choose a bone again afterwards, since
    // the last one chosen here depends on the sleeves.
    MeshBuilder& m = model.Parts();
    model.On("Spine");
    m.Box({0.29f, 0.15f, 0.21f}, color, Place::At({0, 0.575f, 0}));
    model.On("Chest");
    // The chest box spans 0.6075 to 0.7725 and the spine box 0.5 to 0.65. The overlap of about
    // 0.04 keeps the shirt closed when the two bones bend against each other.
    m.Box({0.33f, 0.165f, 0.215f}, color, Place::At({0, 0.69f, 0}));
    for (int side = -1; side <= 1; side += 2) {
        const float x = 0.16f * static_cast<float>(side);
        const std::string prefix = side < 0 ? "Left" : "Right";
        if (sleeves >= 1) {
            model.On(prefix + "UpperArm");
            m.Sphere(0.058f, color, Place::At({x, 0.755f, 0}), 0);
            // Both lengths start at the shoulder, at 0.765. The short sleeve is 0.09 long around
            // 0.72 and ends at 0.675; the long one is 0.14 around 0.695 and reaches 0.625.
            m.Cylinder(0.054f, sleeves == 1 ? 0.09f : 0.14f, color,
                       Place::At({x, sleeves == 1 ? 0.72f : 0.695f, 0}));
        }
        if (sleeves >= 2) {
            model.On(prefix + "LowerArm");
            // The forearm piece runs from 0.635 down to 0.515, overlapping the upper sleeve by
            // 0.01 at the elbow. It needs its own bone so that the sleeve bends with the arm.
            m.Cylinder(0.048f, 0.12f, color, Place::At({x, 0.575f, 0}));
        }
    }
}

void TShirt(Model& model, const Color& color) {
    Torso(model, color, 1);
    // With short sleeves Torso ends on the right upper arm. Without this return to the chest, the
    // collar and pocket would swing with that arm.
    MeshBuilder& m = model.On("Chest").Parts();
    m.Cylinder(0.062f, 0.02f, Shade(color, 0.75f), Place::At({0, 0.775f, 0}));
    // The shirt's front face is at 0.1075. Centred at 0.109 and 0.01 thick, the pocket is rooted
    // in the cloth and stands out by 0.0065, so the two faces don't share a plane.
    m.Box({0.07f, 0.07f, 0.01f}, Shade(color, 1.15f), Place::At({-0.08f, 0.7f, 0.109f}));
}

void StrawShirt(Model& model) {
    Torso(model, Straw, 0);
    MeshBuilder& m = model.Parts();
    model.On("Spine");
    for (int i = 0; i < 8; ++i) {
        // Eight stalks run from x -0.13 to 0.129 in steps of 0.037, just inside the shirt's half
        // width of 0.145. The half turn about x points the cones downwards as a fringe, in front
        // and behind.
        const float x = -0.13f + static_cast<float>(i) * 0.037f;
        m.Cone(0.02f, 0.06f, Shade(Straw, 0.85f), Place::At({x, 0.485f, 0.1f}, {180, 0, 0}), 4);
        m.Cone(0.02f, 0.06f, Shade(Straw, 0.85f), Place::At({x, 0.485f, -0.1f}, {180, 0, 0}), 4);
    }
    model.On("Chest");
    m.Box({0.012f, 0.16f, 0.01f}, Hex(0x8A5A2B), Place::At({-0.05f, 0.69f, 0.109f}));
    m.Box({0.012f, 0.16f, 0.01f}, Hex(0x8A5A2B), Place::At({0.05f, 0.69f, 0.109f}));
}

void NoShirt(Model& model) {
    // Bare-chested, his trousers held up by braces over the shoulders.
    MeshBuilder& m = model.Parts();
    const Color braces = Hex(0xC0392B);
    for (int side = -1; side <= 1; side += 2) {
        const float x = 0.075f * static_cast<float>(side);
        model.On("Spine");
        // Torso isn't called here, so the body's own chest stays in view. Each box runs from front
        // to back, which lets one part make the strap on both faces of the trunk, split between
        // two bones to follow its bending.
        m.Box({0.035f, 0.15f, 0.2f}, braces, Place::At({x, 0.575f, 0}));
        model.On("Chest");
        m.Box({0.035f, 0.17f, 0.205f}, braces, Place::At({x, 0.69f, 0}));
        m.Box({0.035f, 0.01f, 0.205f}, braces, Place::At({x, 0.772f, 0}));
        m.Sphere(0.014f, Gold, Place::At({x, 0.63f, 0.104f}), 0);
    }
}

void WhiteFarmerShirt(Model& model) {
    const Color cloth = Hex(0xF4F1E8);
    Torso(model, cloth, 2);
    MeshBuilder& m = model.On("Chest").Parts();
    m.Box({0.06f, 0.035f, 0.03f}, Shade(cloth, 0.9f), Place::At({-0.04f, 0.77f, 0.1f}, {0, 0, 20}));
    m.Box({0.06f, 0.035f, 0.03f}, Shade(cloth, 0.9f), Place::At({0.04f, 0.77f, 0.1f}, {0, 0, -20}));
    for (int i = 0; i < 3; ++i) {
        m.Sphere(0.011f, Hex(0x6B5A48), Place::At({0, 0.73f - static_cast<float>(i) * 0.05f, 0.11f}), 0);
    }
    m.Box({0.07f, 0.06f, 0.01f}, Shade(cloth, 0.93f), Place::At({0.085f, 0.7f, 0.109f}));
    // The three buttons above sit at 0.73, 0.68 and 0.63 on the chest box. The fourth, at 0.57, is
    // below that box's lower edge, so it rides the spine with the cloth it is sewn to.
    model.On("Spine");
    m.Sphere(0.011f, Hex(0x6B5A48), Place::At({0, 0.57f, 0.107f}), 0);
}

void VikingArmor(Model& model) {
    Torso(model, Hex(0x9BA3AB), 1);
    MeshBuilder& m = model.Parts();
    model.On("Spine");
    m.Box({0.3f, 0.04f, 0.22f}, Leather, Place::At({0, 0.52f, 0}));
    m.Box({0.05f, 0.045f, 0.01f}, Gold, Place::At({0, 0.52f, 0.112f}));
    model.On("Chest");
    for (int i = 0; i < 8; ++i) {
        const float radians = static_cast<float>(i) * Maths::Pi / 4.0f;
        m.Sphere(0.045f, Hex(0x8B6A45),
                 Place::At({std::sin(radians) * 0.1f, 0.78f, std::cos(radians) * 0.08f}), 0);
    }
    // The shoulder plates are still on the chest bone, so they stay in place while the sleeves
    // under them turn with the arms.
    for (int side = -1; side <= 1; side += 2) {
        m.Sphere(0.075f, IronDark,
                 Place::At({0.15f * static_cast<float>(side), 0.765f, 0}, {0, 0, 0}, {1.0f, 0.6f, 1.0f}), 0);
    }
}

void StoneAgeShirt(Model& model) {
    // A one-shouldered fur tunic with a ragged hem.
    const Color fur = Hex(0xB08150);
    MeshBuilder& m = model.Parts();
    model.On("Spine");
    // Torso would cover both shoulders, so the tunic is built from its own boxes. The chest part
    // stops at 0.7, and a single slanted strap on the left carries on upwards.
    m.Box({0.3f, 0.15f, 0.215f}, fur, Place::At({0, 0.575f, 0}));
    for (int i = 0; i < 7; ++i) {
        const float x = -0.12f + static_cast<float>(i) * 0.04f;
        m.Cone(0.025f, 0.07f, fur, Place::At({x, 0.48f, 0.09f}, {180, 0, 0}), 4);
    }
    model.On("Chest");
    m.Box({0.33f, 0.09f, 0.22f}, fur, Place::At({0, 0.655f, 0}));
    m.Box({0.08f, 0.16f, 0.22f}, fur, Place::At({-0.12f, 0.72f, 0}, {0, 0, -20}));
    for (const Vec3& spot :
         {Vec3(-0.08f, 0.6f, 0.108f), Vec3(0.07f, 0.55f, 0.108f), Vec3(0.02f, 0.66f, 0.112f)}) {
        // Scaled to 0.3 in depth, a spot becomes a flat patch on the fur instead of a ball
        // standing out from it.
        m.Sphere(0.022f, Hex(0x5B3A1E), Place::At(spot, {0, 0, 0}, {1.0f, 1.0f, 0.3f}), 0);
    }
}

void KingMantle(Model& model) {
    const Color velvet = Hex(0xA3162A);
    Torso(model, velvet, 2);
    MeshBuilder& m = model.On("Chest").Parts();
    // The cape falls from the shoulders to the heels behind him.
    m.Box({0.38f, 0.68f, 0.03f}, Shade(velvet, 0.85f), Place::At({0, 0.45f, -0.13f}, {6, 0, 0}));
    // The hem has to match the cape's 6 degree tilt. The cape is 0.68 tall around y 0.45 and z
    // -0.13, so its lower end lies 0.338 down and 0.036 back, at about y 0.112 and z -0.166.
    // Changing the cape's height or tilt means moving this strip.
    m.Box({0.38f, 0.04f, 0.035f}, Gold, Place::At({0, 0.11f, -0.165f}, {6, 0, 0}));
    // The ermine collar: a ring of white fur with a few small black tail tips on its outer edge.
    for (int i = 0; i < 12; ++i) {
        const float radians = static_cast<float>(i) * 2.0f * Maths::Pi / 12.0f;
        const Vec3 at(std::sin(radians) * 0.15f, 0.775f, std::cos(radians) * 0.11f);
        m.Sphere(0.042f, Hex(0xFAFAF5), Place::At(at, {0, 0, 0}, {1.0f, 0.7f, 1.0f}), 0);
        // This picks tufts 1, 4, 7 and 10, leaving the front middle white. For tuft 1, at x 0.075
        // and z 0.095, the scaling moves the tip out to about 0.094 and 0.124, and the offset
        // lowers it to 0.76, so it isn't buried in the fur.
        if (i % 3 == 1) {
            m.Sphere(0.008f, Hex(0x111111), Place::At(at * Vec3(1.25f, 1.0f, 1.3f) + Vec3(0, -0.015f, 0)), 0);
        }
    }
    m.Box({0.025f, 0.17f, 0.01f}, Gold, Place::At({0, 0.69f, 0.109f}));
    // The gold strip is made in two lengths because the chest and the spine bend separately.
    model.On("Spine");
    m.Box({0.025f, 0.15f, 0.01f}, Gold, Place::At({0, 0.575f, 0.107f}));
}

// --- trousers ------------------------------------------------------------------------------------

void BluePant(Model& model) {
    const Color denim = Hex(0x3358A8);
    MeshBuilder& m = model.Parts();
    model.On("Hips");
    m.Box({0.28f, 0.16f, 0.2f}, denim, Place::At({0, 0.45f, 0}));
    m.Box({0.29f, 0.035f, 0.205f}, Leather, Place::At({0, 0.52f, 0}));
    m.Box({0.045f, 0.04f, 0.01f}, Gold, Place::At({0, 0.52f, 0.105f}));
    for (int side = -1; side <= 1; side += 2) {
        const float x = 0.08f * static_cast<float>(side);
        const std::string prefix = side < 0 ? "Left" : "Right";
        model.On(prefix + "UpperLeg");
        // The thigh runs from 0.445 to 0.235, its top inside the hip box, which reaches down to
        // 0.37. The shin starts at 0.24, so the legs stay joined at hip and knee though each piece
        // rides its own bone.
        m.Cylinder(0.066f, 0.21f, denim, Place::At({x, 0.34f, 0}));
        model.On(prefix + "LowerLeg");
        m.Cylinder(0.06f, 0.15f, Shade(denim, 0.95f), Place::At({x, 0.165f, 0}));
        m.Cylinder(0.063f, 0.025f, Shade(denim, 0.8f), Place::At({x, 0.095f, 0}));
    }
}

// --- hammers -------------------------------------------------------------------------------------
//
// Held in the right fist, the handle pointing forward and the head standing up at its far end, so a
// swing of the arm brings the head down.

constexpr float HandX = 0.16f;
// The fist in the model's space: straight below the shoulder, at the same 0.16 as the right
// sleeve, and just under the long cuff's end at 0.515. Hammers are placed from these two values,
// so they must agree with where the rig puts the hand.
constexpr float HandY = 0.49f;

// A handle from the fist forward to `length`.
void Handle(MeshBuilder& m, float radius, float length, const Color& color, float behind = 0.05f) {
    // A cylinder stands along y, and the quarter turn about x lays it along z. With a length of
    // 0.26 and 0.05 behind, it is 0.31 long and centred at 0.105, so it runs from -0.05 to 0.26,
    // through the fist.
    m.Cylinder(radius, length + behind, color,
               Place::At({HandX, HandY, (length - behind) * 0.5f}, {90, 0, 0}), 6);
}

// A point on the handle's axis, at distance `length` in front of the fist. Callers add offsets in
// y to build the head up and down from it.
Vec3 HeadAt(float length) {
    return {HandX, HandY, length};
}

void ClassicHammer(Model& model, const Color& wood, const Color& head) {
    MeshBuilder& m = model.On("RightHand").Parts();
    Handle(m, 0.016f, 0.26f, wood);
    // The head spans 0.245 to 0.295 in depth, so the handle's end at 0.26 is buried in it. Keep
    // that overlap when changing either length.
    m.Box({0.05f, 0.15f, 0.05f}, head, Place::At(HeadAt(0.27f)));
    m.Cylinder(0.03f, 0.02f, Shade(head, 1.1f), Place::At(HeadAt(0.27f) + Vec3(0, 0.085f, 0)), 8);
}

void Mallet(Model& model, const Color& wood, const Color& head) {
    MeshBuilder& m = model.On("RightHand").Parts();
    Handle(m, 0.017f, 0.24f, wood);
    m.Cylinder(0.055f, 0.17f, head, Place::At(HeadAt(0.26f)), 10);
    m.Cylinder(0.057f, 0.015f, Shade(head, 0.7f), Place::At(HeadAt(0.26f) + Vec3(0, 0.06f, 0)), 10);
    m.Cylinder(0.057f, 0.015f, Shade(head, 0.7f), Place::At(HeadAt(0.26f) + Vec3(0, -0.06f, 0)), 10);
}

void IronHammer(Model& model) {
    MeshBuilder& m = model.On("RightHand").Parts();
    Handle(m, 0.015f, 0.27f, Iron);
    // The grip covers -0.05 to 0.05, flush with the handle's rear end, and is wider than the
    // handle so that it shows.
    m.Cylinder(0.021f, 0.1f, Hex(0x222222), Place::At({HandX, HandY, 0.0f}, {90, 0, 0}), 6);
    m.Box({0.055f, 0.17f, 0.055f}, IronDark, Place::At(HeadAt(0.28f)));
}

void NailHammer(Model& model) {
    MeshBuilder& m = model.On("RightHand").Parts();
    Handle(m, 0.016f, 0.26f, Hex(0xC8874A));
    const Vec3 head = HeadAt(0.27f);
    m.Cylinder(0.032f, 0.08f, Iron, Place::At(head + Vec3(0, 0.04f, 0)), 8);
    m.Box({0.05f, 0.05f, 0.05f}, Iron, Place::At(head));
    // The split claw curls back for pulling nails.
    m.Box({0.018f, 0.09f, 0.03f}, IronDark, Place::At(head + Vec3(-0.014f, -0.06f, -0.015f), {-25, 0, 0}));
    // Each prong is 0.018 wide and set 0.014 off the middle, which leaves a slot of 0.01 between
    // them.
    m.Box({0.018f, 0.09f, 0.03f}, IronDark, Place::At(head + Vec3(0.014f, -0.06f, -0.015f), {-25, 0, 0}));
}

void MachinistHammer(Model& model) {
    MeshBuilder& m = model.On("RightHand").Parts();
    Handle(m, 0.016f, 0.26f, Hex(0xD9A760));
    m.Cylinder(0.022f, 0.11f, Hex(0xE0B000), Place::At({HandX, HandY, 0.01f}, {90, 0, 0}), 6);
    const Vec3 head = HeadAt(0.27f);
    m.Cylinder(0.03f, 0.1f, Iron, Place::At(head + Vec3(0, 0.03f, 0)), 10);
    m.Sphere(0.034f, Iron, Place::At(head + Vec3(0, -0.05f, 0)), 1); // the ball peen
}

void VikingHammer(Model& model) {
    MeshBuilder& m = model.On("RightHand").Parts();
    Handle(m, 0.02f, 0.2f, Leather);
    m.Sphere(0.03f, Gold, Place::At({HandX, HandY, -0.06f}), 0);
    const Vec3 head = HeadAt(0.24f);
    m.Box({0.1f, 0.22f, 0.11f}, Hex(0x7C8691), Place::At(head));
    // The bands are 0.005 larger than the head in width and depth, so they wrap it and their faces
    // don't flicker against its own.
    m.Box({0.105f, 0.03f, 0.115f}, Gold, Place::At(head + Vec3(0, 0.06f, 0)));
    m.Box({0.105f, 0.03f, 0.115f}, Gold, Place::At(head + Vec3(0, -0.06f, 0)));
}

void TribalHammer(Model& model) {
    MeshBuilder& m = model.On("RightHand").Parts();
    Handle(m, 0.017f, 0.27f, Hex(0x9C6B3C));
    const Vec3 head = HeadAt(0.28f);
    m.Sphere(0.06f, Hex(0x7F7A70), Place::At(head, {0, 0, 0}, {0.9f, 1.3f, 0.9f}), 0);
    m.Cylinder(0.03f, 0.02f, Hex(0xC0392B), Place::At(head + Vec3(0, 0.0f, -0.05f), {90, 0, 0}), 6);
    m.Cylinder(0.026f, 0.015f, Hex(0xF2B51F), Place::At(head + Vec3(0, 0.0f, -0.08f), {90, 0, 0}), 6);
    m.Sphere(0.03f, Hex(0xD6342B),
             Place::At(head + Vec3(0.0f, -0.06f, -0.09f), {30, 0, 0}, {0.3f, 1.8f, 0.2f}), 0);
}

void StoneAgeHammer(Model& model) {
    MeshBuilder& m = model.On("RightHand").Parts();
    // A knotty club with a rough rock lashed to its end.
    m.Frustum(0.02f, 0.04f, 0.32f, Hex(0x6B4A2B), Place::At({HandX, HandY, 0.12f}, {90, 0, 0}), 6);
    m.Sphere(0.075f, Hex(0x8A857B), Place::At(HeadAt(0.3f), {20, 30, 0}, {1.0f, 0.85f, 1.0f}), 0);
    // The club widens from 0.02 at z -0.04 to 0.04 at z 0.28, which makes it about 0.0375 thick
    // here. The lashing's 0.045 therefore goes round it, just behind the rock.
    m.Cylinder(0.045f, 0.02f, Hex(0xC7A36A), Place::At(HeadAt(0.24f), {90, 0, 0}), 6);
}

void KingScepter(Model& model) {
    MeshBuilder& m = model.On("RightHand").Parts();
    // The longer stretch behind the fist ends at -0.08, inside the pommel centred at -0.09.
    Handle(m, 0.015f, 0.3f, Gold, 0.08f);
    m.Sphere(0.025f, GoldDark, Place::At({HandX, HandY, -0.09f}), 0);
    const Vec3 top = HeadAt(0.33f);
    m.Sphere(0.05f, Gold, Place::At(top), 1);
    m.Sphere(0.03f, Hex(0xD0213A), Place::At(top + Vec3(0, 0.0f, 0.04f)), 0);
    // The sceptre points forward, so its cross does too: the quarter turn lays the long bar along
    // z, with its rear end just inside the orb. The short bar already lies across x and needs no
    // turn.
    m.Box({0.015f, 0.07f, 0.015f}, Gold, Place::At(top + Vec3(0, 0.0f, 0.08f), {90, 0, 0}));
    m.Box({0.05f, 0.015f, 0.015f}, Gold, Place::At(top + Vec3(0, 0.0f, 0.1f)));
}

// One item of the catalogue. The part and name go into its path, so each pair must be unique; the
// part doesn't choose a bone, which `make` does itself. `make` adds the item's shapes to an empty
// builder and may be a plain function or a lambda carrying colours.
struct ItemSpec {
    const char* part;
    const char* name;
    std::function<void(Model&)> make;
};

// The single list behind both ItemPaths and RegisterFarmerItems, so an item added here is listed
// and registered alike. It is built afresh on each call and holds only recipes: no mesh is made
// here.
std::vector<ItemSpec> Catalogue() {
    std::vector<ItemSpec> items;
    const std::pair<const char*, unsigned> caps[] = {{"BlueHat", 0x2F6FD6},   {"GreenHat", 0x3FA34D},
                                                     {"OrangeHat", 0xF08A24}, {"PurpleHat", 0x8248C9},
                                                     {"RedHat", 0xD6342B},    {"YellowHat", 0xF2C81F}};
    for (const auto& [name, colour] : caps) {
        const Color color = Hex(colour);
        // The colour is captured by value because the recipe runs long after this loop variable is
        // gone.
        items.push_back({"Head", name, [color](Model& m) { Cap(m, color); }});
    }
    items.push_back({"Head", "StrawHat", StrawHat});
    items.push_back({"Head", "LeafHat", LeafHat});
    items.push_back({"Head", "WhiteHeadscarf", WhiteHeadscarf});
    items.push_back({"Head", "BlackBrimmedHat", BlackBrimmedHat});
    items.push_back({"Head", "VikingHelmet", VikingHelmet});
    items.push_back({"Head", "TribalHat", TribalHat});
    items.push_back({"Head", "StoneAgeHelmet", StoneAgeHelmet});
    items.push_back({"Head", "KingCrown", KingCrown});

    // The same six colours as the caps, so a cap and a shirt of one colour match.
    const std::pair<const char*, unsigned> shirts[] = {{"BlueShirt", 0x2F6FD6},   {"GreenShirt", 0x3FA34D},
                                                       {"OrangeShirt", 0xF08A24}, {"PurpleShirt", 0x8248C9},
                                                       {"RedShirt", 0xD6342B},    {"YellowShirt", 0xF2C81F}};
    for (const auto& [name, colour] : shirts) {
        const Color color = Hex(colour);
        items.push_back({"Torso", name, [color](Model& m) { TShirt(m, color); }});
    }
    items.push_back({"Torso", "StrawShirt", StrawShirt});
    items.push_back({"Torso", "NoShirt", NoShirt});
    items.push_back({"Torso", "WhiteFarmerShirt", WhiteFarmerShirt});
    items.push_back({"Torso", "VikingArmor", VikingArmor});
    items.push_back({"Torso", "StoneAgeShirt", StoneAgeShirt});
    items.push_back({"Torso", "KingMantle", KingMantle});

    items.push_back({"Hip", "BluePant", BluePant});

    items.push_back(
        {"RightHand", "DarkWoodHammer", [](Model& m) { Mallet(m, Hex(0x4A2E18), Hex(0x5C3A1E)); }});
    items.push_back(
        {"RightHand", "LightWoodHammer", [](Model& m) { Mallet(m, Hex(0xD9B47A), Hex(0xE8CC96)); }});
    items.push_back({"RightHand", "WoodHammer", [](Model& m) { ClassicHammer(m, Hex(0xA8733F), Iron); }});
    items.push_back({"RightHand", "IronHammer", IronHammer});
    items.push_back({"RightHand", "NailHammer", NailHammer});
    items.push_back({"RightHand", "MachinistHammer", MachinistHammer});
    items.push_back({"RightHand", "VikingHammer", VikingHammer});
    items.push_back({"RightHand", "TribalHammer", TribalHammer});
    items.push_back({"RightHand", "StoneAgeHammer", StoneAgeHammer});
    items.push_back({"RightHand", "KingScepter", KingScepter});
    return items;
}

} // namespace

// The paths come in catalogue order and are put together exactly as in RegisterFarmerItems; change
// both together or a listed path won't be found. Nothing needs to be registered first.
std::vector<std::string> ItemPaths() {
    std::vector<std::string> paths;
    for (const ItemSpec& item : Catalogue()) {
        paths.push_back(std::string("Player/Items/") + item.part + "/" + item.name);
    }
    return paths;
}

// Registers a mesh and a template for each item under the same path. The template loads the mesh
// by that path only when it runs, so registering costs no modelling work.
void RegisterFarmerItems() {
    for (ItemSpec& item : Catalogue()) {
        const std::string path = std::string("Player/Items/") + item.part + "/" + item.name;
        const std::string name = item.name;
        // The recipe and name are copied into the closure, since the catalogue is a temporary that
        // ends with this loop. Each build starts from a new model, so no shapes or current bone
        // carry over from another item.
        RegisterMesh(path, [make = item.make, name] {
            Model model;
            make(model);
            return model.Build(name);
        });
        Resources::RegisterTemplate(path, [path, name] {
            auto root = SceneObject::CreateDetached(name);
            // The skeleton has to exist before the part is added, because AddSkinnedPart binds the
            // renderer to the bones under it.
            SceneObject* skeleton = BuildFarmerSkeleton(root.get());
            AddSkinnedPart(root.get(), name, Resources::Load<Mesh>(path), skeleton);
            return root;
        });
    }
}

} // namespace content::player
