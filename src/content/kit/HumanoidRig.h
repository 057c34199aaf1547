#pragma once

#include "platform/animation/Skeletons.h"

#include <string_view>
#include <vector>

// The humanoid rig the farmer ships with: his body, every item he wears and his clips name these
// bones. Left is -x, forward +z, up +y; the farmer stands at his origin, about 1.06 units tall.
//
//   Hips ── Spine ── Chest ─┬─ Neck ── Head
//     │                     ├─ LeftUpperArm ── LeftLowerArm ── LeftHand
//     │                     └─ RightUpperArm ── RightLowerArm ── RightHand
//     ├─ LeftUpperLeg ── LeftLowerLeg ── LeftFoot
//     └─ RightUpperLeg ── RightLowerLeg ── RightFoot
//
// Each bone sits at its joint (a leg bone at the hip, a lower leg at the knee), so parts hang from
// it. Bones carry no rest rotation: a part is modelled where it shows and follows its bone rigidly.
namespace HumanoidBones {
inline constexpr std::string_view Hips = "Hips";
inline constexpr std::string_view Spine = "Spine";
inline constexpr std::string_view Chest = "Chest";
inline constexpr std::string_view Neck = "Neck";
inline constexpr std::string_view Head = "Head";
inline constexpr std::string_view LeftUpperArm = "LeftUpperArm";
inline constexpr std::string_view LeftLowerArm = "LeftLowerArm";
inline constexpr std::string_view LeftHand = "LeftHand";
inline constexpr std::string_view RightUpperArm = "RightUpperArm";
inline constexpr std::string_view RightLowerArm = "RightLowerArm";
inline constexpr std::string_view RightHand = "RightHand";
inline constexpr std::string_view LeftUpperLeg = "LeftUpperLeg";
inline constexpr std::string_view LeftLowerLeg = "LeftLowerLeg";
inline constexpr std::string_view LeftFoot = "LeftFoot";
inline constexpr std::string_view RightUpperLeg = "RightUpperLeg";
inline constexpr std::string_view RightLowerLeg = "RightLowerLeg";
inline constexpr std::string_view RightFoot = "RightFoot";
} // namespace HumanoidBones

// The farmer's skeleton (hips at 0.46, the head bone at 0.84), parents before children.
const Skeleton& HumanoidSkeleton();

// Where each of its bones stands in the model at rest, in the skeleton's order: the positions the
// rig is drawn up in (adding up the bones' parent-relative ones can differ in the last bit).
const std::vector<Vec3>& HumanoidModelPositions();
