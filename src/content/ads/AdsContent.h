#pragma once

// The house reel: the full-screen interface the game's own rewarded video plays in, and the tips
// it shows.
namespace content {

void RegisterAds();

} // namespace content
