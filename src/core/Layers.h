#pragma once

// Physics layers. Wild and tame animals are told apart only by their layer.
namespace Layers {

inline constexpr int Default = 0; // scenery; colliders of it at height exactly 1 hide things from animals
inline constexpr int IgnoreRaycast = 2; // never hit by ray casts
inline constexpr int WildAnimal = 8;
inline constexpr int TameAnimal = 9;
inline constexpr int Farmer = 10;
inline constexpr int Construction = 11;

inline constexpr int Count = 32;

} // namespace Layers
