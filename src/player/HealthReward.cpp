/*
 * Searches upwards from the collider's object for the farmer; a touch without one changes nothing.
 */
#include "player/HealthReward.h"

#include "platform/scene/SceneObject.h"
#include "player/Player.h"

void HealthReward::GetReward(SceneObject* playerMaterial) {
    if (Player* farmer =
            playerMaterial != nullptr ? playerMaterial->GetComponentInParent<Player>() : nullptr) {
        farmer->HealthUpdate(Health);
    }
}
