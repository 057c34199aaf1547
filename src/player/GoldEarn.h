#pragma once

#include "player/RisingIcon.h"

// The coin that rises over a barn when it sells a grown animal.
class GoldEarn final : public RisingIcon {
public:
    GoldEarn() : RisingIcon("GoldEarn") {}
};
