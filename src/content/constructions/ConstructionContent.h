#pragma once

class SceneObject;

namespace content {

// Walls, gates, their levels, the shared construction materials and the dust puff.
void RegisterConstructions();

// Fills the farmer's in-world defence menu ("DefenseBackground" of the world interface) with its
// slots and their menu items: a wall, a gate and a tower.
void BuildDefenseMenu(SceneObject* defenseBackground);

// Barns of every breed, towers of every level with their detection volume, missiles and sounds.
void RegisterBarnsAndTowers();

// Fills the farmer's in-world barn menu ("BarnBackground" of the world interface): one slot per tame
// kind, cheapest first, paged three at a time.
void BuildBarnMenu(SceneObject* barnBackground);

} // namespace content
