#pragma once

#include <string_view>

struct Color;

// The round's map: the template "Map" with its containers and its water, the six land tiles
// "StaticObjects/Lands/<kind>", their trees "StaticObjects/Trees/<kind>Tree" and the spawn marker
// "StaticObjects/EmptyObject".
namespace content {

void RegisterMap();

// The colour of a land kind's top face ("Grass" -> #6DBE45), and of its tree's crown; white for a
// kind the map does not know. The map tool's picture uses the same colours as the game.
Color LandColor(std::string_view kind);
Color TreeColor(std::string_view kind);
Color WaterColor();

// The height of the water surface in the map's cells: a little below the ground tiles' tops.
inline constexpr float WaterLevel = 0.8f;

} // namespace content
