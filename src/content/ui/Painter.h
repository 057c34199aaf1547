#pragma once

#include "core/Maths.h"
#include "platform/scene/Assets.h"

#include <vector>

namespace content::ui {

// Draws anti-aliased flat shapes into a region of an RGBA8 texture, for icons and panels made as
// code. Coordinates are pixels of the region with the origin at its bottom-left (the texture's rows
// run from the bottom up, like the screen). Every shape is a signed distance, so edges are smooth
// at any size and overlapping shapes composite with "over".
class Painter {
public:
    Painter(Texture& texture, int x, int y, int width, int height);

    int Width() const { return width; }
    int Height() const { return height; }

    void Circle(Vec2 centre, float radius, const Color& color);
    void Ring(Vec2 centre, float radius, float thickness, const Color& color);
    void RoundRect(Vec2 min, Vec2 max, float radius, const Color& color);
    // A line of the given thickness with round ends.
    void Capsule(Vec2 a, Vec2 b, float thickness, const Color& color);
    // Any simple polygon (convex or not), corners in order.
    void Polygon(const std::vector<Vec2>& corners, const Color& color);
    // Cuts a rectangle out of what is painted (destination-out), for arcs and notches.
    void EraseRect(Vec2 min, Vec2 max);
    void EraseCircle(Vec2 centre, float radius);
    // Clears the region to transparent.
    void Clear();

private:
    template <class Distance>
    void Fill(Vec2 min, Vec2 max, const Color& color, Distance distance, bool erase = false);
    void Blend(int px, int py, const Color& color, float coverage);
    void Cut(int px, int py, float coverage);

    Texture& texture;
    int x0;
    int y0;
    int width;
    int height;
};

} // namespace content::ui
