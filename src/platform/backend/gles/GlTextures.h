#pragma once

#include "platform/scene/Assets.h"

#include <GLES3/gl3.h>

#include <cstdint>
#include <unordered_map>

// GPU copies of the game's textures, made on first use. A texture whose pixels were replaced (new
// size or storage) is uploaded again; one left unused for a while is dropped, since the resource
// store may free it and reuse its address.
class GlTextures {
public:
    GlTextures();
    ~GlTextures();
    GlTextures(const GlTextures&) = delete;
    GlTextures& operator=(const GlTextures&) = delete;

    GLuint For(const Texture* texture); // a white pixel for nullptr or an empty texture
    GLuint White() const { return white; }
    // Call once a frame: forgets textures not drawn for a few seconds.
    void EndFrame();

private:
    struct Entry {
        GLuint name = 0;
        const std::uint8_t* data = nullptr;
        int width = 0;
        int height = 0;
        std::uint64_t lastUsed = 0;
    };
    std::unordered_map<const Texture*, Entry> entries;
    GLuint white = 0;
    std::uint64_t frame = 0;
};
