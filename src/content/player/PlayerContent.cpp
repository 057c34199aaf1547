#include "content/player/PlayerContent.h"

namespace content::player {

void RegisterPlayerContent() {
    RegisterPlayerTemplate();
    RegisterFarmerBodies();
    RegisterFarmerItems();
    RegisterFarmerAudio();
}

} // namespace content::player
