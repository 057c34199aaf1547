#pragma once

#include "player/RisingIcon.h"

// The crossed-out barn that rises where a sixth barn was refused.
class FullBarn final : public RisingIcon {
public:
    FullBarn() : RisingIcon("FullBarn") {}
};
