/*
 * Looks for the farmer from the touching object upwards; if none is found, nothing is given.
 */
#include "player/EnergyReward.h"

#include "platform/scene/SceneObject.h"
#include "player/Player.h"

void EnergyReward::GetReward(SceneObject* playerMaterial) {
    if (Player* farmer =
            playerMaterial != nullptr ? playerMaterial->GetComponentInParent<Player>() : nullptr) {
        farmer->EnergyUpdate(Energy);
    }
}
