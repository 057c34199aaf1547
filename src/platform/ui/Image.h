#pragma once

#include "core/Maths.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Component.h"

#include <string_view>

// A picture filling its element's rectangle: a sprite (or a plain colour when there is none),
// tinted by `color`. Health and energy bars show a part of it, filled from the left.
class Image final : public Component {
public:
    const Sprite* sprite = nullptr;
    Color color = Colors::White;
    // The fraction shown, from the left edge: 1 the whole image, 0 nothing.
    float fillAmount = 1.0f;
    // Rounded corners, in canvas units (0: square).
    float cornerRadius = 0.0f;
    // Whether the image takes taps (a transparent image over an area makes a tap target).
    bool raycastTarget = true;

    // Slice `number` of the sprite sheet at `sheetPath`; none, with a content error in the log, when
    // the sheet or the slice is missing.
    static const Sprite* FromSheet(std::string_view sheetPath, int number);
};
