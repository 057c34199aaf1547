#pragma once

#include "core/Maths.h"
#include "platform/backend/gles/FontAtlas.h"
#include "platform/backend/gles/GlTextures.h"
#include "platform/ui/UiDrawList.h"

#include <GLES3/gl3.h>

#include <string>
#include <vector>

// Draws the interface: images (sprite, fill, colour, rounded corners) and text, screen canvases in
// pixels over everything and world canvases placed in the world, over it (an in-world menu is never
// hidden in the ground or behind a tree).
class UiRenderer {
public:
    UiRenderer(GlTextures& textures, const std::string& fontPath);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    bool IsReady() const { return ready; }
    enum class Pass { World, Screen };
    // Draws the list's world canvases or its screen canvases; `viewProjection` places world canvases.
    void Draw(const UiDrawList& list, Pass pass, int width, int height, const Mat4& viewProjection);

    FontAtlas& Font() { return font; }

private:
    struct Vertex {
        float x, y;
        float u, v;
        std::uint8_t color[4];
        float localX, localY, halfWidth, halfHeight; // position from the rectangle's centre
        float radius, mode;                          // corner radius; 0 image, 1 text
    };

    void AddImage(const UiDrawItem& item);
    void AddText(const UiDrawItem& item);
    // The quads of a label's glyphs (mode 1) or of their rim (mode 2), lines from `top` down.
    void AddGlyphs(const UiDrawItem& item, const std::vector<std::string>& lines, float top, float mode);
    // One quad of `item`; `picture` when it shows a texture (glyphs always do), not just its colour.
    void Quad(const Vec2& min, const Vec2& max, const Vec2& uvMin, const Vec2& uvMax, const UiDrawItem& item,
              float mode, bool picture);
    void Flush();
    void UseTexture(GLuint texture, const UiDrawItem& item);

    GlTextures& textures;
    FontAtlas font;
    // Programs by what they draw (see the fragment shader); a run of quads of one kind is one draw.
    static constexpr std::size_t TextShader = 0;
    static constexpr std::size_t RoundedPictureShader = 1;
    static constexpr std::size_t RoundedShader = 2;
    static constexpr std::size_t PictureShader = 3;
    static constexpr std::size_t ColourShader = 4;
    static constexpr std::size_t ShaderCount = 5;
    struct Shader {
        GLuint program = 0;
        GLint transformLocation = -1;
    };
    Shader shaders[ShaderCount];
    bool ready = false;
    std::size_t pendingShader = ColourShader; // of the quads waiting in `vertices`
    std::size_t usedShader = ColourShader;    // the program in use
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint atlas = 0;
    GLuint boundTexture = 0;
    std::vector<Vertex> vertices;
    int screenWidth = 0;
    int screenHeight = 0;
    bool inWorld = false;
    Vec2 clipMin{0.0f};
    Vec2 clipMax{0.0f};
};
