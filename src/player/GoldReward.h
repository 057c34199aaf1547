#pragma once

#include "player/GameReward.h"

class Player;

// Gold: the larger of 6 per round number and three sales of every barn the farmer owns.
class GoldReward final : public GameReward {
public:
    std::string Kind() const override { return "Gold"; }

    // What a gold pickup pays in `round` to a farmer whose barns earn `barnsEarnGold` per sale in
    // all; it saturates instead of wrapping in absurdly late rounds.
    static int Amount(int round, long long barnsEarnGold);
    // The gold of one sale at every barn of the farmer's `barns` list.
    static long long BarnsEarnGold(const Player& farmer);

protected:
    void GetReward(SceneObject* playerMaterial) override;
};
