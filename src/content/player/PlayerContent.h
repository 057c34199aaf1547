#pragma once

#include <string>
#include <vector>

// The farmer's content: the "Player/Player" template with its camera rig, heads-up display and
// world interface; the nine skin variants of the body "Player/Farmers/Farmer0" to "Farmer8" and
// their animation controller "Player/Farmers/Animation"; every equipment item
// "Player/Items/<part>/<name>"; the farmer's sounds "Player/Farmers/...Audio"; the field pickups
// "Player/Reward/<kind>Reward" and the barn icons "Construction/Barn/GoldEarn" and "FullBarn".
namespace content::player {

void RegisterPlayerContent();

void RegisterPlayerTemplate();
void RegisterFarmerBodies();
void RegisterFarmerItems();
void RegisterFarmerAudio();
void RegisterRewardContent();

// The resource path of every equipment item, in catalogue order.
std::vector<std::string> ItemPaths();

} // namespace content::player
