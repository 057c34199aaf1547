#pragma once

#include "platform/animation/Skeletons.h"

#include <string_view>

// The bone names of the animal skeleton, one set for every animal so that a body of one kind can
// take the mesh of another (the shop's tame preview does). Four-legged animals leave the wings bare;
// birds stand on the back legs and leave the front legs bare. Left is -x, forward +z, up +y.
//
//   Body ─┬─ Neck ── Head
//         ├─ Tail
//         ├─ FrontLeftLeg, FrontRightLeg, BackLeftLeg, BackRightLeg   (at the shoulders and hips)
//         └─ LeftWing, RightWing                                     (at the sides)
namespace AnimalBones {
inline constexpr std::string_view Body = "Body";
inline constexpr std::string_view Neck = "Neck";
inline constexpr std::string_view Head = "Head";
inline constexpr std::string_view Tail = "Tail";
inline constexpr std::string_view FrontLeftLeg = "FrontLeftLeg";
inline constexpr std::string_view FrontRightLeg = "FrontRightLeg";
inline constexpr std::string_view BackLeftLeg = "BackLeftLeg";
inline constexpr std::string_view BackRightLeg = "BackRightLeg";
inline constexpr std::string_view LeftWing = "LeftWing";
inline constexpr std::string_view RightWing = "RightWing";
} // namespace AnimalBones

// The animal skeleton's proportions, in world units.
struct AnimalProportions {
    float legLength = 0.25f;  // from the body's centre line down to the ground
    float bodyLength = 0.5f;  // from the hips to the shoulders along z
    float bodyWidth = 0.25f;  // between the left and right legs
    float neckRise = 0.15f;   // the head above the shoulders
    float headForward = 0.1f; // the head in front of the shoulders
};
Skeleton AnimalSkeleton(const AnimalProportions& proportions = {});
