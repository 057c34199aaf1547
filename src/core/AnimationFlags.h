/*
 * Gives the animation parameters one shared spelling, so code that sets a flag need not repeat the
 * string, and groups those of the characters for loops.
 */
#pragma once

#include <array>
#include <string_view>

// Boolean parameters of the characters' animation controllers.
namespace AnimationFlags {

inline constexpr std::string_view IsWalking = "IsWalking";
inline constexpr std::string_view IsRunning = "IsRunning";
inline constexpr std::string_view IsAttacking = "IsAttacking";
inline constexpr std::string_view IsBuilding = "IsBuilding";
inline constexpr std::string_view IsDying = "IsDying";
inline constexpr std::string_view IsWinning = "IsWinning";

// A gate's leaf.
inline constexpr std::string_view IsForwardOpening = "IsForwardOpening";
inline constexpr std::string_view IsBackwardOpening = "IsBackwardOpening";

// The gate flags are left out on purpose of this list. Its size is fixed: a seventh name won't
// compile until the 6 is raised.
inline constexpr std::array<std::string_view, 6> Character = {IsWalking,  IsRunning, IsAttacking,
                                                              IsBuilding, IsDying,   IsWinning};

} // namespace AnimationFlags
