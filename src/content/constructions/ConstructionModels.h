#pragma once

#include "platform/scene/Assets.h"

#include <array>
#include <string_view>

namespace content {

// A barn's home for its animals: one look per breed. The kind's default breed has a plain home, the
// shop breed a finer one of the same shape (gilded trim, a weathervane, richer colours).
struct BarnLook {
    std::string_view breed;
    std::string_view kind;
    bool fine;
};

inline constexpr std::array<BarnLook, 20> BarnLooks = {{
    {"Chicken", "Chicken", false}, {"VillageChicken", "Chicken", true},
    {"Duck", "Duck", false},       {"MallardDuck", "Duck", true},
    {"Turkey", "Turkey", false},   {"RoyalPalmTurkey", "Turkey", true},
    {"Rabbit", "Rabbit", false},   {"PolishRabbit", "Rabbit", true},
    {"Sheep", "Sheep", false},     {"BlackSheep", "Sheep", true},
    {"Pig", "Pig", false},         {"WildPig", "Pig", true},
    {"Ostrich", "Ostrich", false}, {"MasaiOstrich", "Ostrich", true},
    {"Buffalo", "Buffalo", false}, {"AlbinoBuffalo", "Buffalo", true},
    {"Cow", "Cow", false},         {"DairyCow", "Cow", true},
    {"Bison", "Bison", false},     {"OrangeBison", "Bison", true},
}};

// The barn structure of a breed: it fits a tile, its door faces +z (where its animals come out).
Mesh BarnModel(const BarnLook& look);
// A tower of level 1 (a wooden lookout), 2 (a stone tower) or 3 (a dark keep with a gilded crown).
Mesh TowerModel(int level);
// The shot of a tower of that level: a stone, an iron ball, a burning gold bolt.
Mesh MissileModel(int level);

} // namespace content
