#pragma once

#include "core/Maths.h"
#include "platform/ui/Text.h"

#include <string>

class SceneObject;
class Image;
class Button;
class Canvas;

// Small builders for interface content: every element gets a RectTransform placed at one anchor
// point of its parent (corners (0,0) and (1,1), centre (0.5,0.5)) with its pivot at that same point,
// an offset from it and a size, in reference pixels (1920 x 1080). Panels are rounded; touch targets
// are at least 96 pixels; labels use sizes that stay readable on a phone.
namespace content::ui {

// Shared look of the game's screens.
namespace Palette {
inline constexpr Color Cream = Color::FromHex(0xFFF7E6);
inline constexpr Color Ink = Color::FromHex(0x3B2A1E);
inline constexpr Color Wood = Color::FromHex(0x8A5A33);
inline constexpr Color WoodDark = Color::FromHex(0x5E3B1F);
inline constexpr Color Leaf = Color::FromHex(0x61D318);
inline constexpr Color Berry = Color::FromHex(0xEF5251);
inline constexpr Color Sun = Color::FromHex(0xFBC12C);
inline constexpr Color Sky = Color::FromHex(0x3A86C8);
inline constexpr Color Shade = Color{0.0f, 0.0f, 0.0f, 0.45f}; // dims the world behind a pause layer
inline constexpr Color Slot = Color{0.0f, 0.0f, 0.0f, 0.35f};  // the empty part of a bar
} // namespace Palette

inline constexpr Vec2 TopLeft{0.0f, 1.0f};
inline constexpr Vec2 Top{0.5f, 1.0f};
inline constexpr Vec2 TopRight{1.0f, 1.0f};
inline constexpr Vec2 Left{0.0f, 0.5f};
inline constexpr Vec2 Centre{0.5f, 0.5f};
inline constexpr Vec2 Right{1.0f, 0.5f};
inline constexpr Vec2 BottomLeft{0.0f, 0.0f};
inline constexpr Vec2 Bottom{0.5f, 0.0f};
inline constexpr Vec2 BottomRight{1.0f, 0.0f};

// A screen canvas laid out at 1920 x 1080.
Canvas* ScreenCanvas(SceneObject* object, int sortOrder = 0);

// An element without a picture (a group, a page).
SceneObject* Element(SceneObject* parent, const std::string& name, Vec2 anchor, Vec2 offset, Vec2 size);
// An element that fills its parent, inset by `inset`.
SceneObject* Filler(SceneObject* parent, const std::string& name, float inset = 0.0f);

// A picture on an element: a slice of "Material/UISource" (-1: a plain rounded rectangle).
Image* AddImage(SceneObject* element, const Color& color, int slice = -1, float cornerRadius = 0.0f);

// A rounded panel.
SceneObject* Panel(SceneObject* parent, const std::string& name, Vec2 anchor, Vec2 offset, Vec2 size,
                   const Color& color, float cornerRadius = 28.0f);
// An icon from the sprite sheet.
SceneObject* Icon(SceneObject* parent, const std::string& name, int slice, Vec2 anchor, Vec2 offset,
                  Vec2 size, const Color& tint = Color{1, 1, 1, 1});
// A text label; it does not take taps.
Text* Label(SceneObject* parent, const std::string& name, const std::string& text, int fontSize,
            const Color& color, Vec2 anchor, Vec2 offset, Vec2 size, Text::Align align = Text::Align::Centre);
// Gives a light label a dark rim, so that it reads over any land, by day and by night.
Text* Outlined(Text* label);
// A button with a rounded face (or a sprite face) and, when `text` is not empty, a label "Text".
Button* MakeButton(SceneObject* parent, const std::string& name, Vec2 anchor, Vec2 offset, Vec2 size,
                   const Color& face, const std::string& text = {}, int fontSize = 44,
                   const Color& textColor = Palette::Ink, int slice = -1);
// A bar: a background element `backgroundName` with the fill image `barName` inside it, filled from
// the left. Returns the fill's object.
SceneObject* Bar(SceneObject* parent, const std::string& backgroundName, const std::string& barName,
                 Vec2 anchor, Vec2 offset, Vec2 size, const Color& fill);

} // namespace content::ui
