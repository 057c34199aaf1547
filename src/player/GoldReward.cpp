/*
 * Pays the farmer on pickup: the barns' gold is summed, weighed against the round number, and the
 * new total, not the gain, goes to GoldUpdate.
 */
#include "player/GoldReward.h"

#include "core/Maths.h"
#include "platform/scene/SceneObject.h"
#include "player/Player.h"
#include "round/Gameplay.h"

#include <algorithm>

// Barns are the farmer's own constructions; until the game has them his list stays empty and the
// round number alone sets the gold.
#if __has_include("constructions/Barn.h")
#include "constructions/Barn.h"
#define WILDACRE_PLAYER_HAS_BARNS 1
#endif

int GoldReward::Amount(int round, long long barnsEarnGold) {
    // Doubles keep the products from overflowing before the clamp. Round 4 with barns earning 10
    // in all gives max(24, 30), so 30.
    const double byRound = static_cast<double>(round) * 6.0;
    const double byBarns = static_cast<double>(barnsEarnGold) * 3.0;
    return Maths::SaturatingToInt(std::max(byRound, byBarns));
}

long long GoldReward::BarnsEarnGold([[maybe_unused]] const Player& farmer) {
    long long sum = 0;
#ifdef WILDACRE_PLAYER_HAS_BARNS
    for (const Ref<Barn>& barn : farmer.barns) {
        if (barn) {
            sum += barn->earnGold;
        }
    }
#endif
    return sum;
}

void GoldReward::GetReward(SceneObject* playerMaterial) {
    Player* farmer = playerMaterial != nullptr ? playerMaterial->GetComponentInParent<Player>() : nullptr;
    if (farmer == nullptr) {
        return;
    }
    // Without a round controller the pickup pays as in round 1, at least 6 gold.
    const int round = RoundController() != nullptr ? RoundController()->round : 1;
    // The addition is in double too, so a total beyond int range saturates.
    const double gold = static_cast<double>(farmer->currentGold) + Amount(round, BarnsEarnGold(*farmer));
    farmer->GoldUpdate(Maths::SaturatingToInt(gold));
}
