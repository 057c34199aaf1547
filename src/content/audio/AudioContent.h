#pragma once

// The sounds of the round and the menu: music loops and the sun's morning and night ambience.
//
//   "Material/MorningAudio"  birdsong over a soft swell (the sun's morning sound)
//   "Material/NightAudio"    crickets, an owl and a night breeze
//   "Material/GameMusic"     the loop that plays while a round runs
//   "Material/MenuMusic"     the calmer loop of the main menu and the result screen
namespace content {

void RegisterAudio();

} // namespace content
