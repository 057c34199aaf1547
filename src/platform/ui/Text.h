#pragma once

#include "core/Maths.h"
#include "platform/scene/Component.h"
#include "platform/ui/UiDrawList.h"

#include <string>
#include <vector>

// A text label drawn inside its element's rectangle. "\n" in the text starts a new line; lines are
// not wrapped. The renderer draws it in DejaVu Sans.
class Text final : public Component {
public:
    using Align = UiDrawItem::Align;
    using VerticalAlign = UiDrawItem::VerticalAlign;

    std::string text;
    int fontSize = 32; // canvas units
    Color color = Color::FromBytes(50, 50, 50);
    Align align = Align::Centre;
    VerticalAlign verticalAlign = VerticalAlign::Middle;
    // A rim round every glyph, so the label reads over any background; none while transparent.
    Color outlineColor = Color{0.0f, 0.0f, 0.0f, 0.0f};
    // Labels let taps through to what lies under them (the button they sit on) unless set.
    bool raycastTarget = false;

    // The text split at "\n" (an empty text is one empty line).
    std::vector<std::string> Lines() const;
    // About the size the text takes, in canvas units. The renderer owns the real glyph metrics; this
    // is for laying out around a label.
    Vec2 PreferredSize() const;

    // Average advance of DejaVu Sans and its line spacing, in font sizes.
    static constexpr float AverageAdvance = 0.58f;
    static constexpr float LineSpacing = 1.17f;
};
