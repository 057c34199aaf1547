// The farmer's bodies "Player/Farmers/Farmer0" to "Farmer8" (nine skin tones) and their animation
// controller "Player/Farmers/Animation".
#include "content/player/FarmerRig.h"
#include "content/player/PlayerContent.h"
#include "core/AnimationFlags.h"
#include "platform/animation/Animator.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"

#include <memory>
#include <string>

namespace content::player {

namespace {

// From fair to deep brown, so every player finds himself among the farmers a round draws.
const Color SkinTones[9] = {
    Color::FromHex(0xFFE0C4), Color::FromHex(0xF6CFA8), Color::FromHex(0xEDBB8E),
    Color::FromHex(0xDFA576), Color::FromHex(0xC98B5A), Color::FromHex(0xAD7146),
    Color::FromHex(0x8D5734), Color::FromHex(0x6B4026), Color::FromHex(0x4E2E1B),
};
// Indexed by the same variant as SkinTones, so the two tables must keep the same length and order.
const Color HairColors[9] = {
    Color::FromHex(0xD9A441), Color::FromHex(0x8A5A2B), Color::FromHex(0x5A3A1E),
    Color::FromHex(0x2E1F14), Color::FromHex(0x3A2617), Color::FromHex(0x1F1611),
    Color::FromHex(0x1A1410), Color::FromHex(0x15100C), Color::FromHex(0x100C09),
};
// Eyes, boots and soles look the same on all nine variants; only skin, hair and the shades made
// from the skin change.
const Color Eye = Color::FromHex(0x231A14);
const Color Boot = Color::FromHex(0x6B4423);
const Color Sole = Color::FromHex(0x3B2616);

// Scales the three colour channels and leaves alpha alone: a channel of 0.8 at f = 0.55 becomes
// 0.44. Nothing is clamped, so f belongs between 0 and 1.
Color Darker(const Color& c, float f) {
    return Color{c.r * f, c.g * f, c.b * f, c.a};
}

// Models one farmer in model space, not relative to the bones: On names the bone that the parts
// added after it follow. The variant indexes both colour tables unchecked and must be 0 to 8.
Mesh MakeBody(int variant) {
    const Color skin = SkinTones[variant];
    const Color hair = HairColors[variant];
    FarmerMeshBuilder model;
    MeshBuilder& m = model.Parts();

    model.On("Hips");
    m.Box({0.26f, 0.14f, 0.18f}, skin, Place::At({0.0f, 0.45f, 0.0f}));
    model.On("Spine");
    m.Box({0.27f, 0.13f, 0.19f}, skin, Place::At({0.0f, 0.57f, 0.0f}));
    model.On("Chest");
    m.Box({0.31f, 0.15f, 0.2f}, skin, Place::At({0.0f, 0.69f, 0.0f}));
    model.On("Neck");
    m.Cylinder(0.05f, 0.07f, skin, Place::At({0.0f, 0.8f, 0.0f}));

    // A big round head reads well from the camera's height.
    model.On("Head");
    m.Sphere(0.15f, skin, Place::At({0.0f, 0.96f, 0.0f}, {0, 0, 0}, {1.0f, 0.96f, 0.95f}), 1);
    // Hair kept low enough that every hat covers it.
    m.Sphere(0.152f, hair, Place::At({0.0f, 0.995f, -0.025f}, {0, 0, 0}, {1.0f, 0.6f, 0.98f}), 1);
    // The eye centres lie almost on the head's surface, which is at about z = 0.133 at this x and
    // y, so roughly half of each ball shows. Moving or resizing the head means moving the face
    // parts too.
    m.Sphere(0.022f, Eye, Place::At({-0.052f, 0.97f, 0.134f}), 0);
    m.Sphere(0.022f, Eye, Place::At({0.052f, 0.97f, 0.134f}), 0);
    m.Sphere(0.026f, Darker(skin, 0.9f), Place::At({0.0f, 0.935f, 0.148f}), 0);
    m.Box({0.06f, 0.012f, 0.01f}, Darker(skin, 0.55f), Place::At({0.0f, 0.895f, 0.135f}));
    m.Sphere(0.035f, Darker(skin, 0.95f), Place::At({-0.148f, 0.95f, 0.0f}), 0);
    m.Sphere(0.035f, Darker(skin, 0.95f), Place::At({0.148f, 0.95f, 0.0f}), 0);

    // Builds the left limbs at side -1 and the right ones at +1. The prefix must complete a bone
    // name of the rig, and x = 0.16 and legX = 0.08 match that rig's arm and leg joints.
    for (int side = -1; side <= 1; side += 2) {
        const float x = 0.16f * static_cast<float>(side);
        const std::string prefix = side < 0 ? "Left" : "Right";
        model.On(prefix + "UpperArm");
        m.Sphere(0.05f, skin, Place::At({x, 0.755f, 0.0f}), 0);
        m.Cylinder(0.045f, 0.14f, skin, Place::At({x, 0.695f, 0.0f}));
        model.On(prefix + "LowerArm");
        m.Cylinder(0.04f, 0.13f, skin, Place::At({x, 0.57f, 0.0f}));
        model.On(prefix + "Hand");
        m.Sphere(0.05f, skin, Place::At({x, 0.49f, 0.0f}), 1);

        const float legX = 0.08f * static_cast<float>(side);
        model.On(prefix + "UpperLeg");
        // Spans joint to joint: 0.34 ± 0.10 runs from the knee at 0.24 to the hip at 0.44. The
        // lower leg likewise fills 0.05 to 0.24, so a new length here needs the rig's joints
        // changed with it.
        m.Cylinder(0.055f, 0.2f, skin, Place::At({legX, 0.34f, 0.0f}));
        model.On(prefix + "LowerLeg");
        m.Cylinder(0.05f, 0.19f, skin, Place::At({legX, 0.145f, 0.0f}));
        model.On(prefix + "Foot");
        m.Box({0.1f, 0.07f, 0.17f}, Boot, Place::At({legX, 0.045f, 0.025f}));
        // Its underside is at 0.01 - 0.01 = 0, the ground. It is 0.005 wider and longer than the
        // boot, so it shows as a rim.
        m.Box({0.105f, 0.02f, 0.175f}, Sole, Place::At({legX, 0.01f, 0.025f}));
    }
    return model.Build("Farmer");
}

// Used both to register a mesh and to load it, so the two paths cannot drift apart. Variant 3
// gives "Player/Farmers/Farmer3Mesh", while the body template itself has no "Mesh" ending.
std::string MeshPath(int variant) {
    return "Player/Farmers/Farmer" + std::to_string(variant) + "Mesh";
}

// Assembles a detached body that the caller owns. The skeleton has to exist before the skinned
// part that is bound to it, and the variant's mesh must already be registered under MeshPath.
std::unique_ptr<SceneObject> BuildBody(int variant) {
    auto root = SceneObject::CreateDetached("Farmer" + std::to_string(variant));
    root->AddComponent<Animator>(); // the controller is given when the body is made
    SceneObject* skeleton = BuildFarmerSkeleton(root.get());
    AddSkinnedPart(root.get(), "Farmer", Resources::Load<Mesh>(MeshPath(variant)), skeleton);
    return root;
}

// --- clips ---------------------------------------------------------------------------------------
//
// Rotations are relative to the rest pose: about x, negative swings a limb forward; about z,
// negative lifts the left arm out to the side and positive the right one.

std::shared_ptr<const AnimationClip> IdleClip() {
    // Slow breathing: chest, arms and hips reach their far pose at 1.2, half the length, while the
    // head turns to one side at 0.8 and the other at 1.6. No closing key repeats the start pose,
    // so these tracks depend on the clip looping.
    return ClipBuilder("Idle")
        .Loop()
        .Length(2.4f)
        .Rotate("Chest", {{0.0f, {0, 0, 0}}, {1.2f, {-3, 0, 0}}})
        .Rotate("Head", {{0.0f, {0, 0, 0}}, {0.8f, {2, 4, 0}}, {1.6f, {2, -4, 0}}})
        .Rotate("LeftUpperArm", {{0.0f, {0, 0, -4}}, {1.2f, {0, 0, -7}}})
        .Rotate("RightUpperArm", {{0.0f, {0, 0, 4}}, {1.2f, {0, 0, 7}}})
        .Move("Hips", {{0.0f, {0, 0, 0}}, {1.2f, {0, -0.008f, 0}}})
        .Share();
}

// One cycle of two steps, shared by walking and running; legs and arms are swing angles in
// degrees. Each arm swings against the leg on its side. The hips rise by bob at a quarter and
// three quarters of the cycle, once per step: for Walk, 0.6 long, at 0.15 and 0.45, between the
// extremes of the leg swing at 0 and 0.3.
std::shared_ptr<const AnimationClip> StrideClip(const char* name, float length, float legs, float arms,
                                                float lean, float bob) {
    const float half = length * 0.5f;
    const float quarter = length * 0.25f;
    return ClipBuilder(name)
        .Loop()
        .Length(length)
        .Rotate("LeftUpperLeg", {{0.0f, {-legs, 0, 0}}, {half, {legs, 0, 0}}})
        .Rotate("RightUpperLeg", {{0.0f, {legs, 0, 0}}, {half, {-legs, 0, 0}}})
        .Rotate("LeftLowerLeg", {{0.0f, {0, 0, 0}}, {quarter, {legs, 0, 0}}, {half, {0, 0, 0}}})
        .Rotate("RightLowerLeg",
                {{half, {0, 0, 0}}, {half + quarter, {legs, 0, 0}}, {length - 0.001f, {0, 0, 0}}})
        .Rotate("LeftUpperArm", {{0.0f, {arms, 0, -5}}, {half, {-arms, 0, -5}}})
        .Rotate("RightUpperArm", {{0.0f, {-arms, 0, 5}}, {half, {arms, 0, 5}}})
        .Rotate("LeftLowerArm", {{0.0f, {-arms * 0.5f, 0, 0}}})
        .Rotate("RightLowerArm", {{0.0f, {-arms * 0.5f, 0, 0}}})
        .Rotate("Spine", {{0.0f, {lean, 0, 0}}})
        .Move("Hips",
              {{0.0f, {0, 0, 0}}, {quarter, {0, bob, 0}}, {half, {0, 0, 0}}, {half + quarter, {0, bob, 0}}})
        .Share();
}

// The arm stays raised until 0.3, strikes by 0.4 and has the last 0.1 to go back up, while the
// spine tips from -4 to 12 degrees into the blow. The length equals the 0.5 spacing of the knocks
// in MakeBuildingAudio; change them together. Tracks with a single key hold the left arm and leg
// braced.
std::shared_ptr<const AnimationClip> BuildClip() {
    // Two hammer blows a second, in time with the building sound.
    return ClipBuilder("Build")
        .Loop()
        .Length(0.5f)
        .Rotate("RightUpperArm", {{0.0f, {-150, 0, 10}}, {0.3f, {-150, 0, 10}}, {0.4f, {-40, 0, 10}}})
        .Rotate("RightLowerArm", {{0.0f, {-20, 0, 0}}, {0.4f, {-10, 0, 0}}})
        .Rotate("Spine", {{0.0f, {-4, 0, 0}}, {0.4f, {12, 0, 0}}})
        .Rotate("LeftUpperArm", {{0.0f, {-30, 0, -10}}})
        .Rotate("LeftUpperLeg", {{0.0f, {-15, 0, 0}}})
        .Rotate("LeftLowerLeg", {{0.0f, {15, 0, 0}}})
        .Share();
}

// Not looped, and the last key is at 0.9, so the fallen pose is complete before the clip ends. The
// hips tip 10 degrees forward, then swing to -88, taking the whole body along as the root bone.
// Sinking 0.34 leaves them at 0.46 - 0.34 = 0.12, just over half the chest's 0.2 depth, so the
// back lies near the ground.
std::shared_ptr<const AnimationClip> DieClip() {
    // Falls onto his back and stays there.
    return ClipBuilder("Die")
        .Length(1.0f)
        .Rotate("Hips", {{0.0f, {0, 0, 0}}, {0.25f, {10, 0, 0}}, {0.8f, {-88, 0, 0}}})
        .Move("Hips", {{0.0f, {0, 0, 0}}, {0.25f, {0, -0.05f, 0}}, {0.8f, {0, -0.34f, 0}}})
        .Rotate("LeftUpperArm", {{0.0f, {0, 0, 0}}, {0.8f, {0, 0, -80}}})
        .Rotate("RightUpperArm", {{0.0f, {0, 0, 0}}, {0.8f, {0, 0, 80}}})
        .Rotate("LeftUpperLeg", {{0.0f, {0, 0, 0}}, {0.8f, {-10, 0, -12}}})
        .Rotate("RightUpperLeg", {{0.0f, {0, 0, 0}}, {0.8f, {-20, 0, 12}}})
        .Rotate("Head", {{0.0f, {0, 0, 0}}, {0.9f, {-10, 25, 0}}})
        .Share();
}

// The jump peaks at 0.2 and lands at 0.4, which leaves 0.3 on the ground before the next one.
// Thighs go 20 degrees forward and knees bend 40 back, tucking the feet in the air.
std::shared_ptr<const AnimationClip> WinClip() {
    // Jumps for joy with both arms up.
    return ClipBuilder("Win")
        .Loop()
        .Length(0.7f)
        .Rotate("LeftUpperArm", {{0.0f, {-10, 0, -150}}, {0.35f, {-10, 0, -170}}})
        .Rotate("RightUpperArm", {{0.0f, {-10, 0, 150}}, {0.35f, {-10, 0, 170}}})
        .Move("Hips", {{0.0f, {0, 0, 0}}, {0.2f, {0, 0.16f, 0}}, {0.4f, {0, 0, 0}}})
        .Rotate("LeftUpperLeg", {{0.0f, {0, 0, 0}}, {0.2f, {-20, 0, 0}}, {0.4f, {0, 0, 0}}})
        .Rotate("RightUpperLeg", {{0.0f, {0, 0, 0}}, {0.2f, {-20, 0, 0}}, {0.4f, {0, 0, 0}}})
        .Rotate("LeftLowerLeg", {{0.0f, {0, 0, 0}}, {0.2f, {40, 0, 0}}, {0.4f, {0, 0, 0}}})
        .Rotate("RightLowerLeg", {{0.0f, {0, 0, 0}}, {0.2f, {40, 0, 0}}, {0.4f, {0, 0, 0}}})
        .Share();
}

// Running stands before walking, so it wins when both flags are set; with no flag set the idle
// clip plays. A run cycle of 0.42 against 0.6 makes each step 0.21 instead of 0.30.
std::unique_ptr<AnimatorController> MakeController() {
    auto controller = std::make_unique<AnimatorController>("Player/Farmers/Animation");
    // Rules in priority order: dying and winning override whatever else is still set.
    controller->Idle(IdleClip())
        .Flag(std::string(AnimationFlags::IsDying), DieClip())
        .Flag(std::string(AnimationFlags::IsWinning), WinClip())
        .Flag(std::string(AnimationFlags::IsBuilding), BuildClip())
        .Flag(std::string(AnimationFlags::IsRunning), StrideClip("Run", 0.42f, 45.0f, 50.0f, 12.0f, 0.04f))
        .Flag(std::string(AnimationFlags::IsWalking), StrideClip("Walk", 0.6f, 28.0f, 24.0f, 3.0f, 0.02f))
        .CrossFade(0.12f);
    return controller;
}

} // namespace

// The loop's bound must match the two colour tables. Each lambda captures its variant by value,
// because it may run after the loop variable is gone.
void RegisterFarmerBodies() {
    for (int variant = 0; variant < 9; ++variant) {
        RegisterMesh(MeshPath(variant), [variant] { return MakeBody(variant); });
        Resources::RegisterTemplate("Player/Farmers/Farmer" + std::to_string(variant),
                                    [variant] { return BuildBody(variant); });
    }
    // One controller serves all nine bodies, which works because their clips name bones of the
    // same skeleton.
    Resources::Register<AnimatorController>("Player/Farmers/Animation", [] { return MakeController(); });
}

} // namespace content::player
