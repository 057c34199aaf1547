#pragma once

// Registers every scene, template, model, material, sprite, animation controller and sound clip of
// the game with the resource store and the scene manager. Called once per engine, before the first
// scene loads.
namespace content {

void RegisterAll();

} // namespace content
