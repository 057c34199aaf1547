/*
 * Turns a list of interface items into triangles and draws them with OpenGL ES. Draw picks the
 * canvases of one pass, sets the blend state and transform, and hands their items to AddImage or
 * AddText, which append quads to `vertices` through Quad. Quads wait there until Flush sends them,
 * so neighbours that share a program, texture and clip go out in one draw call. Whatever changes
 * one of those three has to flush first, or the waiting quads would be drawn with the new state.
 * Items are drawn in list order, later ones over earlier ones.
 */
#include "platform/backend/gles/UiRenderer.h"

#include "platform/backend/gles/GlShader.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// The attribute locations are the indices the constructor passes to glVertexAttribPointer, so the
// two change together. aShape is interpolated to give a pixel its own place in the rectangle;
// vExtra is flat because radius and mode are the same at all corners of a quad.
const char* const VertexSource = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec2 aExtra;
uniform mat4 uTransform;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
flat out vec2 vExtra;
void main() {
    vUv = aUv;
    vColor = aColor;
    vShape = aShape;
    vExtra = aExtra;
    gl_Position = uTransform * vec4(aPosition, 0.0, 1.0);
}
)";

// One source, five programs: text, and images with or without rounded corners, with a picture or of
// a colour alone. A software rasteriser runs both sides of a branch for every pixel, so a single
// program would pay for two lookups, the distance field and the rounded outline on every pixel of
// the interface; most panels are plain colour and need no lookup at all.
const char* const FragmentSource = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
flat in vec2 vExtra;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    vec4 color = vColor;
#ifdef TEXT
    // The glyph's distance field, its outline at 160/255, kept sharp at any size; a rim (mode 2)
    // reaches about 2.5 baked pixels further out.
    float field = texture(uTexture, vUv).r;
    float soft = max(fwidth(field) * 0.7, 0.004);
    float edge = vExtra.y > 1.5 ? 0.36 : 0.6275;
    color.a *= smoothstep(edge - soft, edge + soft, field);
#else
#ifdef PICTURE
    color *= texture(uTexture, vUv);
#endif
#ifdef ROUNDED
    float radius = vExtra.x;
    vec2 q = abs(vShape.xy) - vShape.zw + radius;
    float outside = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
    float soft = max(fwidth(outside), 0.0001);
    color.a *= clamp(0.5 - outside / soft, 0.0, 1.0);
#endif
#endif
    if (color.a <= 0.0) {
        discard;
    }
    fragColor = color;
}
)";

// In the order of UiRenderer's shader numbers.
constexpr const char* ShaderDefines[] = {"#define TEXT\n", "#define ROUNDED\n#define PICTURE\n",
                                         "#define ROUNDED\n", "#define PICTURE\n", ""};
// Indexed together with ShaderDefines, so both keep the same order.
constexpr const char* ShaderNames[] = {"interface text", "interface rounded picture", "interface rounded",
                                       "interface picture", "interface colour"};

// Clamping comes before the cast because a byte would wrap: 1.2 would become 306 and end as 50.
// Rounding takes 0.5 to 128.
std::uint8_t Byte(float channel) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}

// Lines break only at "\n": labels are laid out by the interface, which never wraps them.
std::vector<std::string> SplitLines(const std::string& text) {
    // The result has at least one line, even for an empty text; AddText relies on this when it
    // subtracts 1 from the line count.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return lines;
        }
        // After a trailing "\n" the start equals the text's length, which substr accepts: "ab\n"
        // gives "ab" and an empty line.
        start = end + 1;
    }
}

} // namespace

// If a program fails to build, `ready` stays false and Draw returns at once. The buffers and the
// atlas are then not created; their names stay 0, which the deletes in the destructor ignore.
UiRenderer::UiRenderer(GlTextures& sharedTextures, const std::string& fontPath) : textures(sharedTextures) {
    font.Load(fontPath);
    for (std::size_t i = 0; i < ShaderCount; ++i) {
        Shader& shader = shaders[i];
        shader.program = gl::BuildProgram(ShaderNames[i], VertexSource, FragmentSource, ShaderDefines[i]);
        if (shader.program == 0) {
            return;
        }
        shader.transformLocation = glGetUniformLocation(shader.program, "uTransform");
        glUseProgram(shader.program);
        // The sampler reads unit 0, the unit Draw makes active. A program that does not sample has
        // no active uTexture, and glUniform1i ignores the location -1 it gets.
        glUniform1i(glGetUniformLocation(shader.program, "uTexture"), 0);
    }
    ready = true;

    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    // The vertex array records the layout below together with `vbo`, so Draw has to bind just the
    // array.
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    // GL_TRUE scales the bytes to 0..1, so 255 arrives in the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, color)));
    glEnableVertexAttribArray(3);
    // Four floats from localX on take in localY, halfWidth and halfHeight, and the two from radius
    // below take in mode: these fields must stay adjacent and in this order in Vertex.
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, localX)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, radius)));
    glBindVertexArray(0);

    glGenTextures(1, &atlas);
    glBindTexture(GL_TEXTURE_2D, atlas);
    // The atlas has no mipmaps, and the default minifying filter needs them; without this line the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The atlas has one byte per pixel. With the default alignment of 4, a row length not
    // divisible by 4 would be read with padding that is not there.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::AtlasSize, FontAtlas::AtlasSize, 0, GL_RED,
                 GL_UNSIGNED_BYTE, font.Pixels().data());
    // The answer is dropped: the whole atlas has just been uploaded, so changes up to here need no
    // second upload.
    font.TakeDirty();
}

// The GL context must still be current here.
UiRenderer::~UiRenderer() {
    glDeleteTextures(1, &atlas);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    for (const Shader& shader : shaders) {
        glDeleteProgram(shader.program);
    }
}

void UiRenderer::Draw(const UiDrawList& list, Pass pass, int width, int height, const Mat4& viewProjection) {
    const bool world = pass == Pass::World;
    // A pass without canvases returns before it touches any GL state.
    if (!ready || std::none_of(list.batches.begin(), list.batches.end(),
                               [world](const UiDrawBatch& batch) { return batch.inWorld == world; })) {
        return;
    }
    screenWidth = width;
    screenHeight = height;
    glBindVertexArray(vao);
    glEnable(GL_BLEND);
    // Colour blends over; alpha keeps the picture opaque, so screenshots stay solid.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // With culling on, a world canvas seen from behind could vanish.
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE0);
    // Maps pixels to clip space with the origin at the bottom left and y up: at a width of 800, x
    // = 600 lands on 0.5. glScissor counts from the same corner, so clips need no flip.
    const Mat4 screen =
        glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1.0f, 1.0f);

    for (const UiDrawBatch& batch : list.batches) {
        if (batch.inWorld != world) {
            continue;
        }
        inWorld = batch.inWorld;
        const Mat4 transform = inWorld ? viewProjection * batch.canvasToWorld : screen;
        // Uniforms belong to a program, so the transform is set in all of them now and Flush can
        // switch programs without setting it again.
        for (const Shader& shader : shaders) {
            glUseProgram(shader.program);
            glUniformMatrix4fv(shader.transformLocation, 1, GL_FALSE, glm::value_ptr(transform));
        }
        usedShader = ShaderCount - 1; // the last one the loop put in use
        // Forgets the last canvas's texture, so the first item binds its own again. The equal clip
        // corners below stand for no clip, in step with the scissor test being switched off.
        boundTexture = 0;
        clipMin = clipMax = Vec2(0.0f);
        glDisable(GL_SCISSOR_TEST);
        for (const UiDrawItem& item : batch.items) {
            if (item.kind == UiDrawItem::Kind::Text) {
                AddText(item);
            } else {
                AddImage(item);
            }
        }
        // The next canvas may have another transform, so this one's quads must be drawn before the
        // uniforms change.
        Flush();
    }
    // Leaves depth testing and writing on and blending off, whatever they were before the pass.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

// Called before an item's quads are added, so that they join a run with their own texture and
// clip.
void UiRenderer::UseTexture(GLuint texture, const UiDrawItem& item) {
    // Scroll views clip their items; only screen canvases have a clip in pixels.
    const bool clipChanged = !inWorld && (item.clipMin != clipMin || item.clipMax != clipMax);
    if (texture != boundTexture || clipChanged) {
        // The waiting quads belong to the old texture and clip, so they are drawn before either
        // changes.
        Flush();
        boundTexture = texture;
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    if (clipChanged) {
        clipMin = item.clipMin;
        clipMax = item.clipMax;
        // Equal corners mean the item is not clipped, rather than clipped to nothing.
        if (clipMin == clipMax) {
            glDisable(GL_SCISSOR_TEST);
        } else {
            glEnable(GL_SCISSOR_TEST);
            // The clip's corners may come in either order: min finds the lower left one and abs
            // the size. A clip from (110, 60) to (10, 20) gives x 10, y 20, width 100 and height
            // 40.
            const int x = static_cast<int>(std::floor(std::min(clipMin.x, clipMax.x)));
            const int y = static_cast<int>(std::floor(std::min(clipMin.y, clipMax.y)));
            const int w = static_cast<int>(std::ceil(std::abs(clipMax.x - clipMin.x)));
            const int h = static_cast<int>(std::ceil(std::abs(clipMax.y - clipMin.y)));
            glScissor(x, y, w, h);
        }
    }
}

void UiRenderer::Quad(const Vec2& min, const Vec2& max, const Vec2& uvMin, const Vec2& uvMax,
                      const UiDrawItem& item, float mode, bool picture) {
    // Centre and half size come from the whole item, not from `min` and `max`. A partly filled
    // image therefore keeps its full outline, and the glyphs of a turned label turn together about
    // the label's centre.
    const Vec2 centre = (item.min + item.max) * 0.5f;
    const Vec2 half = glm::abs(item.max - item.min) * 0.5f;
    // A radius stops at half the shorter side: 30 on a 100 by 40 panel becomes 20, which makes the
    // short ends half circles.
    const float radius = std::min({item.cornerRadius, half.x, half.y});
    const std::uint8_t color[4] = {Byte(item.color.r), Byte(item.color.g), Byte(item.color.b),
                                   Byte(item.color.a)};
    // A turned element turns about its centre; the rounded outline is measured in its own unturned
    // frame, so only the corners' places change.
    const float turn = item.rotation * Maths::Deg2Rad;
    const float cosine = std::cos(turn);
    const float sine = std::sin(turn);
    auto corner = [&](float x, float y, float u, float v) {
        Vertex vertex{};
        const float dx = x - centre.x;
        const float dy = y - centre.y;
        // A positive rotation turns counter-clockwise with y up: at 90 degrees, a corner 10 to the
        // right of the centre moves to 10 above it.
        vertex.x = centre.x + dx * cosine - dy * sine;
        vertex.y = centre.y + dx * sine + dy * cosine;
        vertex.u = u;
        vertex.v = v;
        std::copy(color, color + 4, vertex.color);
        vertex.localX = x - centre.x;
        vertex.localY = y - centre.y;
        // The fragment shader measures its distance to the outline from these. With half sizes 50
        // and 20 and radius 20, the centre gives -20, well inside, while the corner (50, 20) gives
        // about 28.3 - 20 = 8.3 and is cut away.
        vertex.halfWidth = half.x;
        vertex.halfHeight = half.y;
        vertex.radius = mode > 0.5f ? 0.0f : std::max(radius, 0.0f);
        vertex.mode = mode;
        return vertex;
    };
    std::size_t shader = TextShader;
    // Modes 1 and 2 are both text and share one program, which tells them apart by vExtra.y.
    if (mode <= 0.5f) {
        shader = radius > 0.0f ? (picture ? RoundedPictureShader : RoundedShader)
                               : (picture ? PictureShader : ColourShader);
    }
    // Flush draws with pendingShader, so it has to run before the new number is stored.
    if (shader != pendingShader) {
        Flush();
        pendingShader = shader;
    }
    const Vertex a = corner(min.x, min.y, uvMin.x, uvMin.y);
    const Vertex b = corner(max.x, min.y, uvMax.x, uvMin.y);
    const Vertex c = corner(max.x, max.y, uvMax.x, uvMax.y);
    const Vertex d = corner(min.x, max.y, uvMin.x, uvMax.y);
    // Two triangles share the diagonal from a to c; there is no index buffer, so a quad takes six
    // vertices.
    vertices.insert(vertices.end(), {a, b, c, a, c, d});
}

void UiRenderer::AddImage(const UiDrawItem& item) {
    if (item.color.a <= 0.0f) {
        return;
    }
    const float fill = std::clamp(item.fill, 0.0f, 1.0f);
    if (fill <= 0.0f) {
        return;
    }
    // Without a sprite, or with a texture of no size, the whole 0..1 range is used, which also
    // avoids a division by zero.
    Vec2 uvMin(0.0f);
    Vec2 uvMax(1.0f);
    const Texture* texture = item.sprite != nullptr ? item.sprite->texture : nullptr;
    if (texture != nullptr && texture->width > 0 && texture->height > 0) {
        const Sprite& s = *item.sprite;
        const Vec2 size(static_cast<float>(texture->width), static_cast<float>(texture->height));
        // Sprite pixels become texture coordinates: x 32 and width 32 in a texture 128 wide give u
        // from 0.25 to 0.5.
        uvMin = Vec2(static_cast<float>(s.x), static_cast<float>(s.y)) / size;
        uvMax = Vec2(static_cast<float>(s.x + s.width), static_cast<float>(s.y + s.height)) / size;
    }
    const GLuint name = textures.For(texture);
    UseTexture(name, item);
    // A horizontal fill keeps the left part of the picture; the rounded outline stays the whole one.
    Vec2 max = item.max;
    // Position and u shrink by the same share, so the picture is cut and not squeezed. With a fill
    // of 0.25, an item from 0 to 200 ends at 50, and u from 0.25 to 0.5 ends at 0.3125.
    max.x = item.min.x + (item.max.x - item.min.x) * fill;
    Vec2 uvFilledMax = uvMax;
    uvFilledMax.x = uvMin.x + (uvMax.x - uvMin.x) * fill;
    // When the lookup gives the white texture, `picture` is false and Quad takes a program that
    // does not sample.
    Quad(item.min, max, uvMin, uvFilledMax, item, 0.0f, name != textures.White());
}

void UiRenderer::AddText(const UiDrawItem& item) {
    if (item.text.empty() || item.color.a <= 0.0f || !font.IsLoaded() || item.fontSize <= 0.0f) {
        return;
    }
    const float size = item.fontSize;
    // Font measures are in baked pixels; this brings them to the label's size.
    const float factor = size / FontAtlas::BakedSize;
    const std::vector<std::string> lines = SplitLines(item.text);
    const float lineHeight = (font.Ascent() - font.Descent() + font.LineGap()) * factor;
    // The gap counts between lines but not after the last. With ascent 30, descent -8, gap 2 and
    // factor 1, a line step is 40 and three lines are 38 + 80 = 118 high.
    const float textHeight =
        (font.Ascent() - font.Descent()) * factor + lineHeight * static_cast<float>(lines.size() - 1);
    float top = item.max.y;
    // `top` is the upper edge of the block of lines, with y up: 118 high in the middle of a box
    // from 0 to 200, it is 100 + 59 = 159.
    switch (item.verticalAlign) {
    case UiDrawItem::VerticalAlign::Top:
        top = item.max.y;
        break;
    case UiDrawItem::VerticalAlign::Middle:
        top = (item.min.y + item.max.y) * 0.5f + textHeight * 0.5f;
        break;
    case UiDrawItem::VerticalAlign::Bottom:
        top = item.min.y + textHeight;
        break;
    }
    // Glyphs are made before the quads, so the atlas is complete when it is uploaded.
    for (const std::string& line : lines) {
        for (std::uint32_t c : FontAtlas::DecodeUtf8(line)) {
            font.GlyphFor(c);
        }
    }
    if (font.TakeDirty()) {
        // Quads still waiting need the texture bound for them, so they are drawn before the atlas
        // takes its place.
        Flush();
        glBindTexture(GL_TEXTURE_2D, atlas);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, FontAtlas::AtlasSize, FontAtlas::AtlasSize, GL_RED,
                        GL_UNSIGNED_BYTE, font.Pixels().data());
        // The binding was changed behind UseTexture's back; 0 makes the call below bind and record
        // the atlas itself.
        boundTexture = 0;
    }
    UseTexture(atlas, item);
    // The rim first, under the glyphs.
    if (item.outlineColor.a > 0.0f) {
        UiDrawItem rim = item;
        rim.color = item.outlineColor;
        // The rim fades with its label: an outline alpha of 0.8 on a label at 0.5 gives 0.4.
        rim.color.a *= item.color.a;
        AddGlyphs(rim, lines, top, 2.0f);
    }
    AddGlyphs(item, lines, top, 1.0f);
}

void UiRenderer::AddGlyphs(const UiDrawItem& item, const std::vector<std::string>& lines, float top,
                           float mode) {
    const float size = item.fontSize;
    const float factor = size / FontAtlas::BakedSize;
    const float lineHeight = (font.Ascent() - font.Descent() + font.LineGap()) * factor;
    const float atlasSize = static_cast<float>(FontAtlas::AtlasSize);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Baselines step down from the top by whole lines: top 159, ascent 30 and a step of 40
        // give 129, 89 and 49.
        const float baseline = top - font.Ascent() * factor - lineHeight * static_cast<float>(i);
        // LineWidth is given the label's size, so its result is not scaled by `factor` again.
        const float lineWidth = font.LineWidth(lines[i], size);
        float pen = item.min.x;
        if (item.align == UiDrawItem::Align::Centre) {
            pen = (item.min.x + item.max.x - lineWidth) * 0.5f;
        } else if (item.align == UiDrawItem::Align::Right) {
            pen = item.max.x - lineWidth;
        }
        std::uint32_t previous = 0;
        for (std::uint32_t c : FontAtlas::DecodeUtf8(lines[i])) {
            // 0 means no character came before, so kerning starts with the second one. It moves
            // the pen before the glyph is placed.
            if (previous != 0) {
                pen += font.Kerning(previous, c) * factor;
            }
            const FontAtlas::Glyph& glyph = font.GlyphFor(c);
            // A glyph without width gets no quad but still advances the pen.
            if (glyph.width > 0) {
                const Vec2 min(pen + glyph.offsetX * factor, baseline + glyph.offsetY * factor);
                const Vec2 max =
                    min + Vec2(static_cast<float>(glyph.width), static_cast<float>(glyph.height)) * factor;
                // Atlas rows run top-down: the glyph's top row is its smallest v.
                const Vec2 uvMin(static_cast<float>(glyph.x) / atlasSize,
                                 static_cast<float>(glyph.y + glyph.height) / atlasSize);
                const Vec2 uvMax(static_cast<float>(glyph.x + glyph.width) / atlasSize,
                                 static_cast<float>(glyph.y) / atlasSize);
                Quad(min, max, uvMin, uvMax, item, mode, true);
            }
            pen += glyph.advance * factor;
            previous = c;
        }
    }
}

void UiRenderer::Flush() {
    if (vertices.empty()) {
        return;
    }
    // Programs are switched here, when quads are really drawn, so a change of kind with nothing
    // waiting costs no GL call.
    if (pendingShader != usedShader) {
        usedShader = pendingShader;
        glUseProgram(shaders[usedShader].program);
    }
    // The vertex array does not hold the GL_ARRAY_BUFFER binding, so it is set again before the
    // upload.
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
    // clear keeps the capacity, so later runs reuse the memory.
    vertices.clear();
}
