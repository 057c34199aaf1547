#pragma once

// The scenes this part of the content builds: "Game", where rounds are played from the main menu.
namespace content {

void RegisterScenes();

} // namespace content
