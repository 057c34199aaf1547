#pragma once

#include "core/Maths.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Plain resource data that content builds and the renderer, physics, animation and audio read.

// A triangle mesh. Flat-shaded low-poly models keep one normal per face corner. Skinned meshes bind
// each vertex rigidly to one bone, named so clothing can be rebound to a body by bone name.
struct Mesh {
    struct SubMesh {
        std::uint32_t firstIndex = 0;
        std::uint32_t indexCount = 0;
    };

    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Color> colors; // per vertex, multiplied by the material's colour
    std::vector<std::uint32_t> indices;
    std::vector<SubMesh> subMeshes; // one per material slot; empty means one slot over all indices

    // Skinning: bone index per vertex, the bones' names and their bind poses (world-to-bone at bind).
    std::vector<std::uint16_t> boneIndices;
    std::vector<std::string> boneNames;
    std::vector<Mat4> bindPoses;

    Vec3 boundsMin{0.0f};
    Vec3 boundsMax{0.0f};

    bool IsSkinned() const { return !boneIndices.empty(); }
    void RecalculateBounds();
    Vec3 BoundsCentre() const { return (boundsMin + boundsMax) * 0.5f; }
    Vec3 BoundsSize() const { return boundsMax - boundsMin; }
};

struct Material {
    std::string name;
    Color color = Colors::White;
    bool transparent = false;
    bool unlit = false;
};

// An RGBA8 image, rows from the bottom up.
struct Texture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// A rectangle of a texture. Slices of a sprite sheet keep their numbers.
struct Sprite {
    std::string name;
    const Texture* texture = nullptr;
    // Pixel rectangle within the texture.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int slice = 0; // number within its sheet
};

// All the sprites of one sheet, in slice order.
struct SpriteSheet {
    std::string name;
    std::vector<const Sprite*> sprites;
    const Sprite* Slice(int number) const;
};

// A sound, mono or stereo floats at a sample rate.
//
// A clip may be made by a synthesiser on first use: it then knows its length in frames at once
// (`pendingFrames`), and `synthesise` makes the samples the first time Samples() is asked. A session
// with the silent device only keeps time, so it never pays for sounds nobody hears.
struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    int channels = 1;
    mutable std::vector<float> samples; // interleaved; empty until a pending clip is synthesised
    std::size_t pendingFrames = 0;
    mutable std::function<std::vector<float>()> synthesise;

    float Length() const;
    // The samples, synthesised now when the clip was still pending.
    const std::vector<float>& Samples() const;
    bool IsSynthesised() const { return !synthesise; }
};
