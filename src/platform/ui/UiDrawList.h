#pragma once

#include "core/Maths.h"
#include "platform/scene/Assets.h"

#include <string>
#include <vector>

class Scene;

// What the interface asks the renderer to draw this frame, in screen pixels with the origin at the
// bottom-left, back to front. The interface toolkit lays it out; a back end only draws it.
struct UiDrawItem {
    enum class Kind { Image, Text };
    enum class Align { Left, Centre, Right };
    enum class VerticalAlign { Top, Middle, Bottom };

    Kind kind = Kind::Image;
    // The item's rectangle on the screen.
    Vec2 min{0.0f};
    Vec2 max{0.0f};
    Color color = Colors::White;
    // Clip rectangle (a scroll view's viewport); the whole screen when clipMin == clipMax.
    Vec2 clipMin{0.0f};
    Vec2 clipMax{0.0f};

    // Images: a sprite (nullptr: a plain coloured rectangle), the horizontal fill fraction from the
    // left (0..1), and the corner radius in pixels for rounded panels.
    const Sprite* sprite = nullptr;
    float fill = 1.0f;
    float cornerRadius = 0.0f;

    // A turn of the rectangle about its centre, degrees counterclockwise on the screen (0 for almost
    // every element; the title screen's loading images turn).
    float rotation = 0.0f;

    // Text: lines split at "\n", the font size in screen pixels, alignment inside the rectangle.
    std::string text;
    float fontSize = 32.0f;
    Align align = Align::Centre;
    VerticalAlign verticalAlign = VerticalAlign::Middle;
    // Text: the rim drawn round the glyphs (none while transparent).
    Color outlineColor{0.0f, 0.0f, 0.0f, 0.0f};
};

// Screen canvases are laid out into the screen; world canvases are placed in the 3D world and the
// renderer draws their items on a plane (the item's rectangle is then in the canvas's own pixels,
// with `canvasToWorld` mapping them into the world).
struct UiDrawBatch {
    bool inWorld = false;
    Mat4 canvasToWorld{1.0f};
    std::vector<UiDrawItem> items;
};

struct UiDrawList {
    std::vector<UiDrawBatch> batches; // world canvases first, then screen canvases in sort order
};

// Lays out every enabled canvas of the scene for a screen of this size: world canvases first, then
// the screen canvases by sort order, then an open dropdown list over everything. Text sizes are in
// screen pixels (canvas units for world canvases); the renderer measures the glyphs.
UiDrawList BuildUiDrawList(Scene& scene, int screenWidth, int screenHeight);
