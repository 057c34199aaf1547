/*
 * Names the kind and sets the gift's size; the base class decides when it is given.
 */
#pragma once

#include "player/GameReward.h"

// Health: 10 points, never above full.
class HealthReward final : public GameReward {
public:
    static constexpr int Health = 10;

    std::string Kind() const override { return "Health"; }

protected:
    void GetReward(SceneObject* playerMaterial) override;
};
