#pragma once

class SceneObject;

namespace content {

// Walls, gates, their levels, the shared construction materials and the dust puff.
void RegisterConstructions();

// Fills the farmer's in-world defence menu ("DefenseBackground" of the world interface) with its
// slots and their menu items: a wall and a gate.
void BuildDefenseMenu(SceneObject* defenseBackground);

} // namespace content
