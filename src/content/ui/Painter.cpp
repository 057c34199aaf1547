/*
 * Paints flat shapes into one rectangle of a texture by describing each as a signed distance,
 * negative inside and positive outside. A shape method passes its bounding box and distance
 * function to Fill, which turns the distance at each pixel's centre into a coverage from 0 to 1
 * and hands that to Blend, or to Cut when erasing. The texture is held by reference, so it must
 * outlive the painter and already have its pixels allocated. The region is not compared with the
 * texture's size, so the caller must choose one that fits.
 */
#include "content/ui/Painter.h"

#include <algorithm>
#include <cmath>

namespace content::ui {

namespace {

// Measures to the nearest point of the segment, ends included. With a (0, 0), b (10, 0) and p (13,
// 4), t is 1.3 clamped to 1, so the result is 5, measured from b.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float lengthSquared = glm::dot(ab, ab);
    // Equal ends would divide by zero; t is then 0 and the distance is measured from a.
    const float t = lengthSquared > 0.0f ? std::clamp(glm::dot(p - a, ab) / lengthSquared, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

std::uint8_t ToByte(float channel) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}

} // namespace

Painter::Painter(Texture& target, int x, int y, int w, int h)
    : texture(target), x0(x), y0(y), width(w), height(h) {}

void Painter::Clear() {
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            const std::size_t at =
                (static_cast<std::size_t>(y0 + py) * static_cast<std::size_t>(texture.width) +
                 static_cast<std::size_t>(x0 + px)) *
                4;
            std::fill_n(texture.rgba.begin() + static_cast<std::ptrdiff_t>(at), 4, std::uint8_t{0});
        }
    }
}

void Painter::Blend(int px, int py, const Color& color, float coverage) {
    if (px < 0 || py < 0 || px >= width || py >= height || coverage <= 0.0f) {
        return;
    }
    const std::size_t at = (static_cast<std::size_t>(y0 + py) * static_cast<std::size_t>(texture.width) +
                            static_cast<std::size_t>(x0 + px)) *
                           4;
    std::uint8_t* pixel = &texture.rgba[at];
    // "Over" in straight alpha: the icon keeps clean edges on any background it is drawn over.
    const float srcA = std::clamp(color.a * coverage, 0.0f, 1.0f);
    const float dstA = static_cast<float>(pixel[3]) / 255.0f;
    const float outA = srcA + dstA * (1.0f - srcA);
    // Source and destination are both transparent here, and the division below needs outA above
    // zero.
    if (outA <= 0.0f) {
        return;
    }
    const float src[3] = {color.r, color.g, color.b};
    for (int c = 0; c < 3; ++c) {
        const float dst = static_cast<float>(pixel[c]) / 255.0f;
        // Divided by outA because the channels are stored unmultiplied: half-covered opaque white
        // over opaque black gives 0.5 / 1, stored as 128.
        pixel[c] = ToByte((src[c] * srcA + dst * dstA * (1.0f - srcA)) / outA);
    }
    pixel[3] = ToByte(outA);
}

// Lowers alpha and leaves the colour bytes. Where alpha reaches 0 a later Blend ignores them, as
// it weights them by dstA.
void Painter::Cut(int px, int py, float coverage) {
    if (px < 0 || py < 0 || px >= width || py >= height || coverage <= 0.0f) {
        return;
    }
    const std::size_t at = (static_cast<std::size_t>(y0 + py) * static_cast<std::size_t>(texture.width) +
                            static_cast<std::size_t>(x0 + px)) *
                           4;
    texture.rgba[at + 3] = ToByte(static_cast<float>(texture.rgba[at + 3]) / 255.0f * (1.0f - coverage));
}

template <class Distance>
void Painter::Fill(Vec2 min, Vec2 max, const Color& color, Distance distance, bool erase) {
    // One pixel wider than the box for the soft edge, then clipped to the region. A box well
    // outside it leaves an empty range and the loops do nothing.
    const int left = std::max(0, static_cast<int>(std::floor(min.x)) - 1);
    const int bottom = std::max(0, static_cast<int>(std::floor(min.y)) - 1);
    const int right = std::min(width - 1, static_cast<int>(std::ceil(max.x)) + 1);
    const int top = std::min(height - 1, static_cast<int>(std::ceil(max.y)) + 1);
    for (int py = bottom; py <= top; ++py) {
        for (int px = left; px <= right; ++px) {
            const Vec2 centre(static_cast<float>(px) + 0.5f, static_cast<float>(py) + 0.5f);
            // A pixel is covered by how far inside the edge its centre lies, over one pixel of width.
            const float coverage = std::clamp(0.5f - distance(centre), 0.0f, 1.0f);
            if (erase) {
                Cut(px, py, coverage);
            } else {
                Blend(px, py, color, coverage);
            }
        }
    }
}

void Painter::Circle(Vec2 centre, float radius, const Color& color) {
    Fill(centre - Vec2(radius), centre + Vec2(radius), color,
         [&](Vec2 p) { return glm::length(p - centre) - radius; });
}

void Painter::Ring(Vec2 centre, float radius, float thickness, const Color& color) {
    const float outer = radius + thickness * 0.5f;
    Fill(centre - Vec2(outer), centre + Vec2(outer), color,
         [&](Vec2 p) { return std::abs(glm::length(p - centre) - radius) - thickness * 0.5f; });
}

void Painter::RoundRect(Vec2 min, Vec2 max, float radius, const Color& color) {
    const Vec2 centre = (min + max) * 0.5f;
    const Vec2 half = (max - min) * 0.5f;
    // Held to half the shorter side, beyond which the corner arcs would overlap.
    const float r = std::min({radius, half.x, half.y});
    Fill(min, max, color, [&](Vec2 p) {
        // Mirrors the point into one quadrant and measures from the centre of the corner arc. The
        // first term below counts beyond that centre, the second before it: with half sides of 60
        // and r 26, the middle of the shape gives q -34 and a distance of -34 - 26 = -60.
        const Vec2 q = glm::abs(p - centre) - half + Vec2(r);
        return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
    });
}

void Painter::EraseRect(Vec2 min, Vec2 max) {
    const Vec2 centre = (min + max) * 0.5f;
    const Vec2 half = (max - min) * 0.5f;
    Fill(
        min, max, Colors::Clear,
        [&](Vec2 p) {
            const Vec2 q = glm::abs(p - centre) - half;
            return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f);
        },
        true);
}

void Painter::EraseCircle(Vec2 centre, float radius) {
    Fill(
        centre - Vec2(radius), centre + Vec2(radius), Colors::Clear,
        [&](Vec2 p) { return glm::length(p - centre) - radius; }, true);
}

void Painter::Capsule(Vec2 a, Vec2 b, float thickness, const Color& color) {
    const float half = thickness * 0.5f;
    Fill(glm::min(a, b) - Vec2(half), glm::max(a, b) + Vec2(half), color,
         [&](Vec2 p) { return SegmentDistance(p, a, b) - half; });
}

void Painter::Polygon(const std::vector<Vec2>& corners, const Color& color) {
    if (corners.size() < 3) {
        return;
    }
    Vec2 min = corners.front();
    Vec2 max = corners.front();
    for (const Vec2& c : corners) {
        min = glm::min(min, c);
        max = glm::max(max, c);
    }
    Fill(min, max, color, [&](Vec2 p) {
        float nearest = 1e9f;
        bool inside = false;
        // Starting j at the last corner includes the closing edge. A level edge fails the first
        // test below, which also keeps its zero height out of the division.
        for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            const Vec2 a = corners[i];
            const Vec2 b = corners[j];
            nearest = std::min(nearest, SegmentDistance(p, a, b));
            // Crossing number: each edge the horizontal ray to the right crosses flips the side.
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
                inside = !inside;
            }
        }
        return inside ? -nearest : nearest;
    });
}

} // namespace content::ui
