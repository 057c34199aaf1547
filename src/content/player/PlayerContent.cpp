/*
 * Gives the player's content one entry point that runs its registration steps in order.
 */
#include "content/player/PlayerContent.h"

namespace content::player {

void RegisterPlayerContent() {
    RegisterPlayerTemplate();
    RegisterFarmerBodies();
    RegisterFarmerItems();
    RegisterFarmerAudio();
    RegisterRewardContent();
}

} // namespace content::player
