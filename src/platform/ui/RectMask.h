#pragma once

#include "platform/scene/Component.h"

// Clips everything below its element to the element's rectangle, for drawing and for taps: cards
// scrolled out of a window are neither seen nor pressed.
class RectMask final : public Component {};
