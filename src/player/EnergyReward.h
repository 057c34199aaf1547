/*
 * Supplies only a kind name and a gift; lifetime, trigger and rise are the base class's.
 */
#pragma once

#include "player/GameReward.h"

// Energy: 20 points, never above full.
class EnergyReward final : public GameReward {
public:
    static constexpr int Energy = 20;

    std::string Kind() const override { return "Energy"; }

protected:
    void GetReward(SceneObject* playerMaterial) override;
};
