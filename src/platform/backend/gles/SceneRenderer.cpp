// The scene renderer. Its parts, in this order (each under a "// --- " heading):
//   shaders    the GLSL sources, small maths helpers, the renderer made and its programs built
//   meshes     GPU copies of meshes, made on first use; instance matrices
//   gathering  the frame's lights, camera and renderers collected into batches and static chunks
//   shadows    the static and moving shadow layers, re-rendered only where something moved
//   drawing    sky, opaque batches, skinned characters, see-through parts, sprites; Render

#include "platform/backend/gles/SceneRenderer.h"

#include "platform/backend/gles/GlShader.h"
#include "platform/backend/gles/MeshPacking.h"
#include "platform/backend/gles/SceneTarget.h"
#include "platform/backend/gles/StaticChunks.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Log.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <typeinfo>

namespace {

// Leaves out the square root: enough where distances are only compared with each other.
float SquaredDistance(const Vec3& a, const Vec3& b) {
    const Vec3 d = a - b;
    return glm::dot(d, d);
}

// Caps two things that must agree: the bone indices packed into vertices (63 at most, see GpuFor)
// and the number of bones Collect sends for one skinned instance.
constexpr int MaxBones = 64;
// The vertex shader has the same 256 and 3 written out in its texelFetch arithmetic, so this
// number and the shader have to change together. Bone 300 is found in row 1, from texel (300 -
// 256) * 3 = 132 on.
constexpr int BonesPerRow = 256;  // of the bone texture (three texels a bone)
constexpr float ChunkSize = 8.0f; // world units on a side of a chunk of still neighbours
// Counted in frames, so about ten seconds at 60 frames a second. It is used for mesh copies and
// for the motion records of renderers, both swept at the end of Render.
constexpr std::uint64_t ForgetMeshAfterFrames = 600;

// --- shaders -------------------------------------------------------------------------------------

const char* const ModelVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aBone;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
uniform mat4 uViewProjection;
#ifdef SKINNED
// Three rows of each bone's affine matrix, 256 bones to a row of the texture; an instance's first
// bone comes in aModel0.x.
uniform highp sampler2D uBones;
#endif
#ifndef DEPTH_ONLY
uniform mat4 uShadowMatrix;
uniform vec4 uTint;
uniform vec3 uTowardsLight;
uniform vec3 uLightColor;
uniform vec3 uAmbientAbove;
uniform vec3 uAmbientBelow;
uniform float uShadowStrength;
uniform float uUnlit;
uniform float uShadowTexel;
// A face is flat and the light directional, so all but the shadow is the same over the face and is
// worked out here once: the colour under ambient light, and the sunlight it adds where unshadowed
// (w: the depth bias of its shadow lookup, below 0 for none).
flat out vec4 vAmbient;
flat out vec4 vDirect;
out vec3 vShadow;
#endif
void main() {
#ifdef SKINNED
    int bone = int(aModel0.x + 0.5) + int(aBone + 0.5);
    ivec2 at = ivec2((bone % 256) * 3, bone / 256);
    mat4 model = transpose(mat4(texelFetch(uBones, at, 0), texelFetch(uBones, at + ivec2(1, 0), 0),
                                texelFetch(uBones, at + ivec2(2, 0), 0), vec4(0.0, 0.0, 0.0, 1.0)));
#else
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
#endif
    vec4 world = model * vec4(aPosition, 1.0);
    gl_Position = uViewProjection * world;
#ifndef DEPTH_ONLY
    // For rotation times scale the inverse transpose is the matrix itself with each axis divided by
    // its squared scale: far cheaper per vertex than an inverse.
    mat3 linear = mat3(model);
    vec3 squared = vec3(dot(linear[0], linear[0]), dot(linear[1], linear[1]), dot(linear[2], linear[2]));
    vec3 n = normalize(linear * (aNormal / max(squared, vec3(1e-8))));
    vec4 albedo = aColor * uTint;
    if (uUnlit > 0.5) {
        vAmbient = albedo;
        vDirect = vec4(0.0, 0.0, 0.0, -1.0);
    } else {
        float facing = max(dot(n, uTowardsLight), 0.0);
        vAmbient = vec4(albedo.rgb * mix(uAmbientBelow, uAmbientAbove, n.y * 0.5 + 0.5), albedo.a);
        float bias = facing > 0.0 && uShadowStrength > 0.0 ? uShadowTexel * (0.6 + 1.5 * (1.0 - facing)) : -1.0;
        vDirect = vec4(albedo.rgb * uLightColor * facing, bias);
    }
    // The light's projection is orthographic: w stays 1.
    vShadow = (uShadowMatrix * world).xyz;
#endif
}
)";

// The shadow lookup returns the share of compared texels that let the light through. With a
// strength of 0.6 and half of them passing, lit is 1 - 0.6 * 0.5 = 0.7 of the direct light; the
// ambient part stays whole. Points outside the shadow map count as fully lit, and so do faces
// whose bias is negative, which skip the lookup.
const char* const ModelFragment = R"(
#ifdef DEPTH_ONLY
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
#else
flat in vec4 vAmbient;
flat in vec4 vDirect;
in vec3 vShadow;
uniform float uShadowStrength;
uniform highp sampler2DShadow uShadowMap;
out vec4 fragColor;
void main() {
    float lit = 1.0;
    if (vDirect.w >= 0.0) {
        vec3 p = vShadow;
        if (p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0) {
            // One filtered lookup (four compared texels) gives a soft enough edge for low-poly shapes;
            // on a software rasteriser every further tap costs a few milliseconds a frame.
            lit = 1.0 - uShadowStrength * (1.0 - texture(uShadowMap, vec3(p.xy, p.z - vDirect.w)));
        }
    }
    fragColor = vec4(vAmbient.rgb + vDirect.rgb * lit, vAmbient.a);
}
#endif
)";

// Draws one triangle that covers the screen, made from the vertex number alone. Vertices 0, 1 and
// 2 become the corners (-1, -1), (3, -1) and (-1, 3), so the visible square from -1 to 1 lies
// inside it and no vertex buffer is needed.
const char* const SkyVertex = R"(
uniform mat4 uInverseViewProjection;
out vec4 vNear;
out vec4 vFar;
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    // Unprojected points are linear in the screen position before the divide: the fragments get
    // exact view rays from three corners.
    vNear = uInverseViewProjection * vec4(corner, -1.0, 1.0);
    vFar = uInverseViewProjection * vec4(corner, 1.0, 1.0);
    gl_Position = vec4(corner, 1.0, 1.0); // on the far plane: drawn only where nothing else is
}
)";

// The view ray runs from the near point to the far point of the pixel. At or below the horizon the
// colour is uHorizon; it blends to uTop as the ray's y rises and is wholly uTop from 0.65 on,
// about 40 degrees up.
const char* const SkyFragment = R"(
in vec4 vNear;
in vec4 vFar;
uniform vec3 uTop;
uniform vec3 uHorizon;
out vec4 fragColor;
void main() {
    vec3 direction = normalize(vFar.xyz / vFar.w - vNear.xyz / vNear.w);
    float height = smoothstep(0.0, 0.65, direction.y);
    fragColor = vec4(mix(uHorizon, uTop, height), 1.0);
}
)";

// Sprite corners arrive already in world space, turned towards the camera by DrawSprites, so there
// is no model matrix here.
const char* const SpriteVertexSource = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

const char* const SpriteFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    vec4 color = vColor * texture(uTexture, vUv);
    if (color.a < 0.01) {
        discard;
    }
    fragColor = color;
}
)";

// The constructor describes this layout to GL by offsetof and sizeof, with the colour as four
// normalised bytes. A changed field type or count has to be changed there and in the sprite
// shader's inputs too.
struct IconVertex {
    float position[3];
    float uv[2];
    std::uint8_t color[4];
};

// Out-of-range channels are clamped before rounding, so a colour brighter than 1 gives 255 instead
// of wrapping round. 0.5 becomes 128.
std::uint8_t Byte(float channel) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}

Vec3 Rgb(const Color& c) {
    return {c.r, c.g, c.b};
}

// One object for the whole run: batches and chunks are keyed by the material's address, so models
// without a material must all get the same one to be drawn together.
const Material& DefaultMaterial() {
    static const Material material{"Default", Colors::White, false, false};
    return material;
}

// The first three columns are the model's axes after scaling, so the longest of them is the
// largest scale. A bounding radius multiplied by it still encloses a model scaled unevenly: a
// scale of (1, 2, 3) gives 3.
float MaxScale(const Mat4& m) {
    return std::sqrt(std::max({glm::dot(Vec3(m[0]), Vec3(m[0])), glm::dot(Vec3(m[1]), Vec3(m[1])),
                               glm::dot(Vec3(m[2]), Vec3(m[2]))}));
}

// Rejects a ball only when it lies wholly outside one of the planes. A ball near a corner of the
// frustum may pass without being in view, which costs a draw but loses nothing. Plane normals must
// point inwards and have length 1, as ExtractPlanes leaves them.
bool SphereInside(const Vec4* planes, const Vec3& centre, float radius) {
    for (int i = 0; i < 6; ++i) {
        if (glm::dot(Vec3(planes[i]), centre) + planes[i].w < -radius) {
            return false;
        }
    }
    return true;
}

// A point is in view when -w <= x, y, z <= w in clip space; each of those six tests is a sum or
// difference of two rows of the matrix, which gives a world-space plane facing inwards. GLM
// indexes by column first, so a row is gathered across the columns.
void ExtractPlanes(const Mat4& m, Vec4* planes) {
    const Vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const Vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const Vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const Vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
    const Vec4 raw[6] = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
    for (int i = 0; i < 6; ++i) {
        // Dividing by the normal's length turns the plane's value at a point into a distance in
        // world units, which SphereInside compares with a radius. A plane without a normal is left
        // alone, as dividing would give NaN.
        const float length = glm::length(Vec3(raw[i]));
        planes[i] = length > 0.0f ? raw[i] / length : raw[i];
    }
}

// FNV-1a over the matrices' entries, rounded to what a viewer could notice in a shadow.
struct ShadowHasher {
    std::uint64_t value = 1469598103934665603ull;
    void Add(float f) {
        // The step is 1/256: 1.0 and 1.001 both become 256 and hash alike, while 1.01 becomes 259
        // and does not. Smaller movements than that leave a shadow as it was drawn.
        const auto q = static_cast<std::int64_t>(std::llround(static_cast<double>(f) * 256.0));
        value ^= static_cast<std::uint64_t>(q);
        value *= 1099511628211ull;
    }
    // Only the upper three rows are hashed. The matrices passed in are affine (models, and the
    // orthographic light), so their last row holds nothing that differs.
    void Add(const Mat4& m) {
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 3; ++r) {
                Add(m[c][r]);
            }
        }
    }
};

// One material slot of a placed model, from the hash of its mesh and matrix.
std::uint64_t PlacedHash(std::uint64_t placeHash, std::uint32_t firstIndex) {
    // Goes on from the hash of the mesh and matrix, so the slots of one model get different values
    // without hashing the matrix again for each.
    ShadowHasher hash{placeHash};
    hash.Add(static_cast<float>(firstIndex));
    return hash.value;
}

} // namespace

// The slot is filled by Place with the first index of the range drawn, which tells the sub-meshes
// of one mesh apart. Keys that fall together only share a bucket; equality decides.
std::size_t SceneRenderer::BatchKeyHash::operator()(const BatchKey& key) const {
    std::size_t h = std::hash<const void*>()(key.mesh);
    h = h * 31 + std::hash<std::uint32_t>()(key.slot);
    h = h * 31 + std::hash<const void*>()(key.material);
    return h * 2 + (key.inCanvas ? 1 : 0);
}

// The inverse of the camera's placement, followed by a flip of z. The scene looks along +z and GL
// along -z: a point 5 units in front of an unrotated camera comes out at z = -5. The flip also
// mirrors the picture, which is why clockwise faces are set as the front ones.
Mat4 SceneRenderer::ViewFor(const Vec3& position, const Quat& rotation) {
    const Mat4 worldToCamera = glm::mat4_cast(glm::inverse(rotation)) * glm::translate(Mat4(1.0f), -position);
    return glm::scale(Mat4(1.0f), Vec3(1.0f, 1.0f, -1.0f)) * worldToCamera;
}

SceneRenderer::SceneRenderer(GlTextures& sharedTextures) : SceneRenderer(sharedTextures, Settings{}) {}

// Needs a current GL context, since everything here is made on it. The textures are only borrowed
// and must outlive the renderer. The instance buffer has to exist before the first mesh upload,
// because each mesh's vertex array records a pointer into it.
SceneRenderer::SceneRenderer(GlTextures& sharedTextures, Settings chosen)
    : textures(sharedTextures), settings(chosen) {
    litProgram = gl::BuildProgram("lit", ModelVertex, ModelFragment);
    skinnedProgram = gl::BuildProgram("skinned", ModelVertex, ModelFragment, "#define SKINNED 1\n");
    depthProgram = gl::BuildProgram("depth", ModelVertex, ModelFragment, "#define DEPTH_ONLY 1\n");
    skinnedDepthProgram = gl::BuildProgram("skinned depth", ModelVertex, ModelFragment,
                                           "#define SKINNED 1\n#define DEPTH_ONLY 1\n");
    skyProgram = gl::BuildProgram("sky", SkyVertex, SkyFragment);
    spriteProgram = gl::BuildProgram("sprite", SpriteVertexSource, SpriteFragment);
    // Samplers keep fixed texture units for the life of the program: 0 for sprites, 1 for the
    // shadow map, 2 for the bones. Units belong to the program, so they are set once here. A
    // program that failed to build is 0 and is passed over.
    for (GLuint program : {litProgram, skinnedProgram}) {
        if (program != 0) {
            glUseProgram(program);
            glUniform1i(glGetUniformLocation(program, "uShadowMap"), 1);
        }
    }
    for (GLuint program : {skinnedProgram, skinnedDepthProgram}) {
        if (program != 0) {
            glUseProgram(program);
            glUniform1i(glGetUniformLocation(program, "uBones"), 2);
        }
    }
    glGenTextures(1, &boneTexture);
    glBindTexture(GL_TEXTURE_2D, boneTexture);
    // 32-bit float textures cannot be filtered in plain ES 3.0: with linear filters the texture
    // would be incomplete and its fetches useless. Its storage comes later, from UploadBones, once
    // the number of bones is known.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (spriteProgram != 0) {
        glUseProgram(spriteProgram);
        glUniform1i(glGetUniformLocation(spriteProgram, "uTexture"), 0);
    }

    glGenBuffers(1, &instanceBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // Counted in matrices. Collect enlarges the store when a frame needs more, under the same
    // buffer name, so the vertex arrays that point into it stay valid.
    instanceCapacity = 1024;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity * sizeof(Mat4)), nullptr,
                 GL_STREAM_DRAW);
    // The sky reads no vertex data, but a desktop core context still refuses to draw without a
    // vertex array bound.
    glGenVertexArrays(1, &emptyVao);

    glGenVertexArrays(1, &spriteVao);
    glGenBuffers(1, &spriteBuffer);
    glBindVertexArray(spriteVao);
    glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer);
    const auto stride = static_cast<GLsizei>(sizeof(IconVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(IconVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(IconVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(IconVertex, color)));
    glBindVertexArray(0);

    // The shadow maps: depth compared in the lookup, filtered for a soft edge.
    const auto makeShadowMap = [this](GLuint& texture, GLuint& framebuffer) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, settings.shadowMapSize, settings.shadowMapSize,
                     0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Makes a lookup through sampler2DShadow return the result of the depth comparison instead
        // of the depth. With the linear filter above, GL may blend the results of neighbouring
        // texels, which gives the soft edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
        // The framebuffer has depth only; switching off the colour outputs keeps it complete on
        // desktop GL, where draw buffers without an attachment can count against it.
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    };
    // Two maps of one size and format: the still layer holds casters that do not move, and the
    // other starts as a copy of it and gets the moving casters on top. UpdateShadow copies between
    // them, which needs matching depth formats.
    const bool madeMoving = makeShadowMap(shadowTexture, shadowFramebuffer);
    const bool madeStill = makeShadowMap(stillShadowTexture, stillShadowFramebuffer);
    // One layer alone is of no use, so both framebuffers go if either fails. Render takes a
    // shadowFramebuffer of 0 as the sign to work without shadows. The textures stay and are freed
    // in the destructor.
    if (!madeMoving || !madeStill) {
        Log::Warning("the shadow map cannot be drawn into on this GL: no shadows");
        glDeleteFramebuffers(1, &shadowFramebuffer);
        glDeleteFramebuffers(1, &stillShadowFramebuffer);
        shadowFramebuffer = 0;
        stillShadowFramebuffer = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The same GL context must still be current. Names that are 0, from a failed program or a dropped
// framebuffer, are ignored by the delete calls. The shared textures belong to the caller and are
// left alone.
SceneRenderer::~SceneRenderer() {
    for (auto& [mesh, gpu] : meshes) {
        Release(gpu);
    }
    glDeleteTextures(1, &boneTexture);
    glDeleteFramebuffers(1, &shadowFramebuffer);
    glDeleteTextures(1, &shadowTexture);
    glDeleteFramebuffers(1, &stillShadowFramebuffer);
    glDeleteTextures(1, &stillShadowTexture);
    glDeleteBuffers(1, &instanceBuffer);
    glDeleteBuffers(1, &spriteBuffer);
    glDeleteVertexArrays(1, &spriteVao);
    glDeleteVertexArrays(1, &emptyVao);
    for (GLuint program :
         {litProgram, skinnedProgram, depthProgram, skinnedDepthProgram, skyProgram, spriteProgram}) {
        glDeleteProgram(program);
    }
}

// --- meshes --------------------------------------------------------------------------------------

const SceneRenderer::GpuMesh* SceneRenderer::GpuFor(const Mesh* mesh) {
    // Callers take nullptr as nothing to draw, which also covers a chunk in which no member was
    // merged.
    if (mesh == nullptr || mesh->positions.empty() || mesh->indices.empty()) {
        return nullptr;
    }
    // A mesh met for the first time gets an empty entry here, whose vao of 0 leads to the upload
    // below. Release puts an entry back into that same state.
    GpuMesh& gpu = meshes[mesh];
    // A replaced mesh at a reused address has other storage or other sizes: upload it again.
    if (gpu.vao != 0 &&
        (gpu.positions != mesh->positions.data() || gpu.vertexCount != mesh->positions.size() ||
         gpu.indexCount != mesh->indices.size())) {
        Release(gpu);
    }
    if (gpu.vao == 0) {
        const PackedMesh packed = PackForFlatShading(*mesh, MaxBones - 1);
        Upload(packed, gpu.vao, gpu.vbo, gpu.ibo);
        Upload(PackForDepth(packed), gpu.depthVao, gpu.depthVbo, gpu.depthIbo);
        // The source's address and sizes are remembered, not the packed ones: packing changes the
        // vertex count, and the check above compares against the source mesh in later frames.
        gpu.positions = mesh->positions.data();
        gpu.vertexCount = mesh->positions.size();
        gpu.indexCount = mesh->indices.size();
    }
    gpu.lastUsed = frame;
    return &gpu;
}

// Records the whole vertex layout in the vertex array, so that a draw only has to bind it. It is
// used for the full mesh and for the depth-only one, which share the layout although the depth
// shaders leave normal and colour unread.
void SceneRenderer::Upload(const PackedMesh& packed, GLuint& vao, GLuint& vbo, GLuint& ibo) {
    const std::vector<PackedVertex>& vertices = packed.vertices;
    const std::vector<std::uint32_t>& indices = packed.indices;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(PackedVertex)),
                 vertices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(PackedVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(PackedVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(PackedVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(PackedVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(PackedVertex, bone)));
    // A mat4 input takes four attribute slots, one per column, here 4 to 7. The divisor of 1 moves
    // them on once per instance instead of once per vertex. In skinned draws only the first number
    // of the matrix is read.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    for (GLuint i = 0; i < 4; ++i) {
        glEnableVertexAttribArray(4 + i);
        glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4),
                              reinterpret_cast<void*>(static_cast<std::uintptr_t>(i * sizeof(Vec4))));
        glVertexAttribDivisor(4 + i, 1);
    }
    // The index buffer binding is stored in the bound vertex array, unlike the array buffer
    // binding. It has to be made while vao is bound and left in place until the vertex array is
    // unbound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
}

// Resetting the entry makes its vao 0 again, so GpuFor can upload into it afterwards and a second
// Release does no harm.
void SceneRenderer::Release(GpuMesh& gpu) {
    glDeleteVertexArrays(1, &gpu.vao);
    glDeleteBuffers(1, &gpu.vbo);
    glDeleteBuffers(1, &gpu.ibo);
    glDeleteVertexArrays(1, &gpu.depthVao);
    glDeleteBuffers(1, &gpu.depthVbo);
    glDeleteBuffers(1, &gpu.depthIbo);
    gpu = GpuMesh{};
}

// Moves the instance pointers to a batch's first matrix, since ES 3.0 has no draw call that takes
// a first instance. With firstMatrix = 10 the columns start at bytes 640, 656, 672 and 688. The
// vertex array remembers the change, so each draw with instances has to come through here.
void SceneRenderer::BindInstances(const GpuMesh& gpu, std::size_t firstMatrix, bool depthOnly) {
    glBindVertexArray(depthOnly ? gpu.depthVao : gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    for (GLuint i = 0; i < 4; ++i) {
        glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4),
                              reinterpret_cast<void*>(firstMatrix * sizeof(Mat4) + i * sizeof(Vec4)));
    }
}

// --- gathering -----------------------------------------------------------------------------------

void SceneRenderer::Collect(Scene& scene) {
    // The lists of this frame's draws are rebuilt from nothing. The chunks and motion records are
    // kept, because they hold what earlier frames saw and this frame is compared with.
    batchIndex.clear();
    batches.clear();
    skinnedBatches.clear();
    skinnedIndex.clear();
    boneRows.clear();
    seeThrough.clear();
    sprites.clear();
    skinnedCasters.clear();
    // Lowered by each thing found in view, and used to tell how far down a shadow can matter. It
    // is final only after SettleChunks, so the skinned casters wait until then.
    lowestSeen = std::numeric_limits<float>::infinity();

    const bool shadowsWanted = shadowsOn;
    // FitShadow sets this too, but it runs only with shadows on; the light-space tests here need
    // it either way.
    toLight = glm::mat4_cast(glm::inverse(lightRotation));
    const auto inShadowBox = [this](const Vec3& centre, float radius) { return InShadowBox(centre, radius); };
    // Where the moving casters fall on the shadow map, in light space.
    movingLow = Vec2(1e30f);
    // Low above high means an empty area: the first MovesOnMap call replaces both.
    movingHigh = Vec2(-1e30f);
    const auto movesOnMap = [this](const Vec3& centre, float radius) { MovesOnMap(centre, radius); };

    const auto slotsOf = [](const Mesh& mesh) {
        return mesh.subMeshes.empty() ? std::size_t{1} : mesh.subMeshes.size();
    };
    // Cuts a sub-mesh's range to the indices there are and to whole triangles. With 300 indices, a
    // range starting at 290 and asking for 20 becomes 9: only 10 are left, and 10 / 3 * 3 is 9. A
    // range that starts past the end gets a count of 0 and is skipped by the caller.
    const auto rangeOf = [](const Mesh& mesh, std::size_t slot, std::uint32_t& first, std::uint32_t& count) {
        if (mesh.subMeshes.empty()) {
            first = 0;
            count = static_cast<std::uint32_t>(mesh.indices.size() / 3 * 3);
            return;
        }
        const Mesh::SubMesh& sub = mesh.subMeshes[slot];
        const auto total = static_cast<std::uint32_t>(mesh.indices.size() / 3 * 3);
        first = std::min(sub.firstIndex, total);
        count = std::min(sub.indexCount, total - first) / 3 * 3;
    };
    // A model with fewer materials than slots uses its last one for the rest; a missing or null
    // one becomes the default, so the caller gets a usable pointer.
    const auto materialOf = [](const std::vector<const Material*>& materials, std::size_t slot) {
        if (materials.empty()) {
            return &DefaultMaterial();
        }
        const Material* m = materials[std::min(slot, materials.size() - 1)];
        return m != nullptr ? m : &DefaultMaterial();
    };

    worldCanvases.clear();
    anyInCanvas = false;
    // One look at the type of each component (the kinds drawn are final: a type test is exact, and
    // far cheaper than a cast that fails); the world canvases must be known before any model.
    drawn.clear();
    for (Component* component : scene.Components()) {
        if (component == nullptr) {
            continue;
        }
        const std::type_info& type = typeid(*component);
        if (type == typeid(MeshRenderer)) {
            drawn.push_back({component, DrawnKind::Model});
        } else if (type == typeid(SkinnedMeshRenderer)) {
            drawn.push_back({component, DrawnKind::Skinned});
        } else if (type == typeid(SpriteRenderer)) {
            drawn.push_back({component, DrawnKind::Icon});
        } else if (type == typeid(Canvas)) {
            auto* canvas = static_cast<Canvas*>(component);
            // Only canvases that stand in the world and are active count. Models below them are
            // kept apart from the scene and drawn by DrawCanvasModels.
            if (canvas->IsWorld() && canvas->IsActiveAndEnabled()) {
                worldCanvases.push_back(canvas->Object());
            }
        }
    }
    // The search starts at the parent, so a renderer on the canvas's own object does not count as
    // inside it. With no world canvas the walk up the hierarchy is spared.
    const auto insideCanvas = [this](const SceneObject* object) {
        if (worldCanvases.empty()) {
            return false;
        }
        for (const SceneObject* at = object->Parent(); at != nullptr; at = at->Parent()) {
            if (std::find(worldCanvases.begin(), worldCanvases.end(), at) != worldCanvases.end()) {
                return true;
            }
        }
        return false;
    };

    for (const auto& [component, kind] : drawn) {
        if (!component->IsActiveAndEnabled()) {
            continue;
        }
        const SceneObject* object = component->Object();
        if (kind == DrawnKind::Model) {
            auto* renderer = static_cast<MeshRenderer*>(component);
            const GpuMesh* gpu = GpuFor(renderer->mesh);
            if (gpu == nullptr) {
                continue;
            }
            const Mesh& mesh = *renderer->mesh;
            const Mat4& model = object->LocalToWorld();
            // About a second without moving makes a model part of the still shadow layer; a model
            // that has not moved since it came, or not for that long, may join a chunk of its
            // neighbours.
            Motion& seen = motion[renderer];
            // The position storage is compared as well as the mesh's address, so a mesh refilled
            // in place gets its bounds and hash worked out again even though the model stands
            // still.
            const bool placedAsBefore = seen.seenFrame != 0 && seen.model == model && seen.mesh == &mesh &&
                                        seen.positions == mesh.positions.data();
            // Arriving is not moving: a movedFrame of 0 means it has not moved since it came, so a
            // model placed in the scene casts into the still layer from its first frame.
            if (seen.seenFrame == 0) {
                seen.movedFrame = 0;
                seen.firstFrame = frame;
            } else if (seen.model != model) {
                seen.movedFrame = frame;
            }
            if (!placedAsBefore) {
                // Where it stands, worked out again only when it or its mesh changed.
                seen.model = model;
                seen.mesh = &mesh;
                seen.positions = mesh.positions.data();
                seen.centre = Vec3(model * Vec4(mesh.BoundsCentre(), 1.0f));
                // Half the diagonal of the box, enlarged by the largest scale. A box of (2, 2, 1)
                // has a diagonal of 3, so at scale 2 the radius is 3.
                seen.radius = glm::length(mesh.BoundsSize()) * 0.5f * MaxScale(model);
                ShadowHasher hash;
                // Only the low 20 bits of the address are used, because a float holds integers
                // that small exactly.
                hash.Add(static_cast<float>(reinterpret_cast<std::uintptr_t>(&mesh) & 0xFFFFF));
                hash.Add(model);
                seen.placeHash = hash.value;
            }
            seen.seenFrame = frame;
            const Vec3 centre = seen.centre;
            const float radius = seen.radius;
            // A model that last moved in frame 100 counts as moving up to frame 159 and as still
            // from 160 on.
            const bool moving = seen.movedFrame != 0 && frame - seen.movedFrame < 60;
            const bool inCanvas = insideCanvas(object);
            // A model first seen in frame 10 settles in frame 12 at the earliest, so something
            // that is there for a moment does not make a chunk merge again. Moving models and
            // those in a canvas stay out of chunks altogether.
            const bool settled = !moving && !inCanvas && frame - seen.firstFrame >= 2;
            // The tests run from cheap to dear, and the walk up the parents comes only for a model
            // that does hide the point. Parts of the kept object itself stay solid.
            const bool fades = !inCanvas && HidesKeptPoint(model, mesh, centre, radius) && !IsKept(object);
            for (std::size_t slot = 0; slot < slotsOf(mesh); ++slot) {
                const Material* material = materialOf(renderer->materials, slot);
                // The faded copy is see-through, so the slot leaves its chunk and goes to the
                // sorted list through Place.
                if (fades) {
                    material = FadedFor(material);
                }
                std::uint32_t first = 0;
                std::uint32_t count = 0;
                rangeOf(mesh, slot, first, count);
                if (count == 0) {
                    continue;
                }
                Placed placed{gpu,    &mesh,    first,
                              count,  material, model,
                              centre, radius,   renderer->castShadows,
                              moving, inCanvas, PlacedHash(seen.placeHash, first)};
                if (settled && !material->transparent) {
                    // Chunks are squares of 8 units on the ground, split by material because a
                    // chunk is drawn with one tint. Rounding down keeps squares equal across the
                    // origin: x = -3 falls in -1, x = 3 in 0 and x = 19 in 2. Height plays no
                    // part.
                    const ChunkKey key{static_cast<int>(std::floor(centre.x / ChunkSize)),
                                       static_cast<int>(std::floor(centre.z / ChunkSize)), material};
                    std::unique_ptr<Chunk>& chunk = chunks[key];
                    if (chunk == nullptr) {
                        chunk = std::make_unique<Chunk>();
                    }
                    // The first member met in a frame empties the list of the frame before. A
                    // chunk that gets no member keeps its old seenFrame, by which SettleChunks
                    // knows to remove it.
                    if (chunk->seenFrame != frame) {
                        chunk->seenFrame = frame;
                        chunk->members.clear();
                        chunk->signature = 1469598103934665603ull;
                    }
                    // In member order: the same members in another order make another mesh.
                    chunk->signature = (chunk->signature ^ placed.hash) * 1099511628211ull;
                    chunk->members.push_back(placed);
                    continue;
                }
                Place(placed);
            }
        } else if (kind == DrawnKind::Skinned) {
            auto* skinned = static_cast<SkinnedMeshRenderer*>(component);
            const GpuMesh* gpu = GpuFor(skinned->mesh);
            if (gpu == nullptr) {
                continue;
            }
            const Mesh& mesh = *skinned->mesh;
            // The ball is centred on the root bone, since an animated body can walk away from its
            // object. The radius is the whole diagonal plus 1, twice the usual half and more, to
            // leave room for limbs stretched beyond the pose the bounds were measured in.
            const Vec3 centre = skinned->rootBone ? skinned->rootBone->Position() : object->Position();
            const float radius = glm::length(mesh.BoundsSize()) + 1.0f;
            const bool visible = SphereInside(frustum, centre, radius);
            // Whether its shadow can be seen is known once the lowest thing in view is (below).
            const bool casts = shadowsWanted && skinned->castShadows && inShadowBox(centre, radius);
            if (!visible && !casts) {
                ++stats.culled;
                continue;
            }
            // Models of one mesh and one set of materials are drawn together, each instance reading
            // its own bones from the bone texture.
            std::vector<const Material*> materials;
            // Filled for each slot, defaults included, so DrawSkinned can index it by slot without
            // checking.
            for (std::size_t slot = 0; slot < slotsOf(mesh); ++slot) {
                materials.push_back(materialOf(skinned->materials, slot));
            }
            const bool inCanvas = insideCanvas(object);
            anyInCanvas = anyInCanvas || (inCanvas && visible);
            SkinnedBatch* batch = nullptr;
            // Candidates are found by mesh first, then compared by their material lists. Indices
            // are stored instead of pointers because skinnedBatches moves its elements when it
            // grows.
            for (std::size_t index : skinnedIndex[&mesh]) {
                if (skinnedBatches[index].materials == materials &&
                    skinnedBatches[index].inCanvas == inCanvas) {
                    batch = &skinnedBatches[index];
                }
            }
            if (batch == nullptr) {
                skinnedIndex[&mesh].push_back(skinnedBatches.size());
                batch = &skinnedBatches.emplace_back();
                batch->gpu = gpu;
                batch->mesh = &mesh;
                batch->materials = std::move(materials);
                batch->inCanvas = inCanvas;
            }
            // Each bone's matrix carries the mesh from its bind pose to where the bone is now; a bone
            // that is gone leaves its part where the renderer's object is.
            const auto first = static_cast<float>(boneRows.size() / 3);
            const Mat4 fallback = object->LocalToWorld();
            // Counts the longer of the two lists, up to MaxBones. The loop still runs once for a
            // mesh without bones, so its vertices on bone 0 find the object's own matrix.
            const std::size_t boneCount =
                std::min<std::size_t>(std::max(mesh.boneNames.size(), mesh.bindPoses.size()), MaxBones);
            for (std::size_t i = 0; i < std::max<std::size_t>(boneCount, 1); ++i) {
                Mat4 matrix = fallback;
                if (mesh.IsSkinned() && i < skinned->bones.size() && skinned->bones[i]) {
                    matrix = skinned->bones[i]->LocalToWorld();
                    if (i < mesh.bindPoses.size()) {
                        matrix = matrix * mesh.bindPoses[i];
                    }
                }
                // After the transpose the first three columns are the matrix's rows. The fourth
                // row of an affine matrix is (0, 0, 0, 1), which the shader writes itself, so a
                // bone takes three texels instead of four.
                const Mat4 rows = glm::transpose(matrix);
                boneRows.push_back(rows[0]);
                boneRows.push_back(rows[1]);
                boneRows.push_back(rows[2]);
            }
            Mat4 instance(0.0f);
            // A skinned instance needs no matrix of its own: the first number tells the shader
            // where its bones start. If two characters of 20 bones came before, it is 40, and the
            // third one's bone 5 is read as bone 45.
            instance[0][0] = first;
            if (visible) {
                batch->visible.push_back(instance);
                lowestSeen = std::min(lowestSeen, centre.y - radius);
            }
            if (casts) {
                // The batch is kept by its index, as later characters may make the vector grow.
                // The bone range counts rows, three to a bone, which is how UpdateShadow hashes
                // it.
                skinnedCasters.push_back({static_cast<std::size_t>(batch - skinnedBatches.data()), instance,
                                          static_cast<std::size_t>(first) * 3, boneRows.size(), centre,
                                          radius});
            }
        } else {
            auto* icon = static_cast<SpriteRenderer*>(component);
            const Vec3 position = object->Position();
            const Vec3 scale = object->LossyScale();
            const Vec2 size = icon->size * Vec2(std::abs(scale.x), std::abs(scale.y));
            // The larger side serves as radius: half a rectangle's diagonal is at most 0.71 of it,
            // so the ball covers the sprite however it is turned. Sprites with no opacity are
            // dropped here.
            if (icon->color.a <= 0.0f || !SphereInside(frustum, position, std::max(size.x, size.y))) {
                continue;
            }
            sprites.push_back(
                {icon->sprite, icon->color, position, size, Maths::Distance(position, cameraPosition)});
        }
    }

    // Has to come before the two steps below: it places chunk members into the batches, which the
    // instance layout needs complete, and it may lower lowestSeen, which the skinned casters are
    // tested against.
    SettleChunks();
    for (const SkinnedCaster& caster : skinnedCasters) {
        if (ShadowReachesView(caster.centre, caster.radius, lowestSeen)) {
            SkinnedBatch& batch = skinnedBatches[caster.batch];
            movesOnMap(caster.centre, caster.radius);
            batch.casters.push_back(caster.instance);
            batch.casterBones.push_back({caster.bonesFrom, caster.bonesTo});
        }
    }

    // One upload for the whole frame: every batch's visible models, then its casters, then the
    // see-through ones.
    instanceData.clear();
    instanceData.push_back(Mat4(1.0f)); // keeps the buffer non-empty for draws that read no instances
    // Nearest first, so that the depth test turns away what they hide before it is shaded.
    const auto nearFirst = [this](const Mat4& a, const Mat4& b) {
        return SquaredDistance(Vec3(a[3]), cameraPosition) < SquaredDistance(Vec3(b[3]), cameraPosition);
    };
    // Each batch's three groups lie one after another, and the draws find them by the firsts noted
    // here. The first batch, with 3 visible models and 2 still casters, gets visibleFirst 1,
    // castersFirst 4 and movingFirst 6; place 0 is the identity.
    for (Batch& batch : batches) {
        if (!batch.inCanvas) {
            std::sort(batch.visible.begin(), batch.visible.end(), nearFirst);
        }
        batch.visibleFirst = instanceData.size();
        instanceData.insert(instanceData.end(), batch.visible.begin(), batch.visible.end());
        batch.castersFirst = instanceData.size();
        instanceData.insert(instanceData.end(), batch.casters.begin(), batch.casters.end());
        batch.movingFirst = instanceData.size();
        instanceData.insert(instanceData.end(), batch.movingCasters.begin(), batch.movingCasters.end());
    }
    for (SkinnedBatch& batch : skinnedBatches) {
        batch.visibleFirst = instanceData.size();
        instanceData.insert(instanceData.end(), batch.visible.begin(), batch.visible.end());
        batch.castersFirst = instanceData.size();
        instanceData.insert(instanceData.end(), batch.casters.begin(), batch.casters.end());
    }
    for (SeeThrough& item : seeThrough) {
        item.first = instanceData.size();
        instanceData.push_back(item.model);
    }
    // The instances refer to bones by number, so both uploads belong to the same Collect. Padding
    // rows are added behind the last bone, which leaves the casters' row ranges valid.
    UploadBones();
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // Half as much again is allowed for, so a slowly growing scene does not need a larger store
    // each frame.
    if (instanceData.size() > instanceCapacity) {
        instanceCapacity = instanceData.size() * 3 / 2;
    }
    // Orphaning the old storage lets the driver keep drawing from it while we fill the new one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity * sizeof(Mat4)), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(instanceData.size() * sizeof(Mat4)),
                    instanceData.data());
}

// True when the model stands between the camera and any of three points along keptOffset. With an
// offset of one unit straight up, they lie 0.3, 1.0 and 1.8 above the base.
bool SceneRenderer::HidesKeptPoint(const Mat4& model, const Mesh& mesh, const Vec3& centre,
                                   float radius) const {
    if (!hasKeptPoint) {
        return false;
    }
    // Three sight lines: to the kept object's lower part, its middle and its top.
    for (const float height : {0.3f, 1.0f, 1.8f}) {
        if (HidesPoint(model, mesh, centre, radius, keptBase + keptOffset * height)) {
            return true;
        }
    }
    return false;
}

bool SceneRenderer::HidesPoint(const Mat4& model, const Mesh& mesh, const Vec3& centre, float radius,
                               const Vec3& point) const {
    // The sight line from the camera to the point, short of the point itself, so that what the
    // farmer stands on or beside never fades.
    const Vec3 line = point - cameraPosition;
    const float length = glm::length(line);
    // With the camera on the point itself there is no direction to divide out, and nothing can
    // stand between.
    if (length < 1e-4f) {
        return false;
    }
    const Vec3 along = line / length;
    const float reach = std::max(0.0f, length - 0.35f);
    // The point of the sight line nearest to the model's centre. If even that is farther away than
    // the radius, the line misses the model, and the matrix inverse below is saved for the few
    // that are close.
    const float t = std::clamp(glm::dot(centre - cameraPosition, along), 0.0f, reach);
    if (glm::length(cameraPosition + along * t - centre) > radius) {
        return false;
    }
    // Near enough: the line against the mesh's box, in the mesh's own frame.
    const Mat4 toLocal = glm::inverse(model);
    const Vec3 from = Vec3(toLocal * Vec4(cameraPosition, 1.0f));
    const Vec3 to = Vec3(toLocal * Vec4(cameraPosition + along * reach, 1.0f));
    const Vec3 boxMin = mesh.BoundsCentre() - mesh.BoundsSize() * 0.5f;
    const Vec3 boxMax = mesh.BoundsCentre() + mesh.BoundsSize() * 0.5f;
    // The line is cut against the box one axis at a time. enter and leave are fractions of the
    // line from the camera (0) to its end (1), and the part inside all slabs so far lies between
    // them. Fractions survive the change into the mesh's frame, so scale and rotation need no
    // further care.
    float enter = 0.0f;
    float leave = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float d = to[axis] - from[axis];
        // The line runs along this pair of faces: it is between them all the way or not at all,
        // and dividing by d would overflow.
        if (std::abs(d) < 1e-7f) {
            if (from[axis] < boxMin[axis] || from[axis] > boxMax[axis]) {
                return false;
            }
            continue;
        }
        float a = (boxMin[axis] - from[axis]) / d;
        float b = (boxMax[axis] - from[axis]) / d;
        if (a > b) {
            std::swap(a, b);
        }
        enter = std::max(enter, a);
        leave = std::min(leave, b);
        // If x is inside from 0.2 to 0.4 and y from 0.5 to 0.9, enter becomes 0.5 and leave 0.4:
        // the line is never within both, so it passes the box.
        if (enter > leave) {
            return false;
        }
    }
    return true;
}

// Walks up from the object, so any part below the kept object counts as kept. With no kept object
// nothing matches, because the walk ends at the null parent.
bool SceneRenderer::IsKept(const SceneObject* object) const {
    for (const SceneObject* at = object; at != nullptr; at = at->Parent()) {
        if (at == keptObject) {
            return true;
        }
    }
    return false;
}

// One copy per material, made when it is first needed and kept, so callers may hold the pointer
// after the call. The opacity is multiplied, not set: an alpha of 0.5 becomes 0.15.
const Material* SceneRenderer::FadedFor(const Material* material) {
    std::unique_ptr<Material>& faded = fadedMaterials[material];
    if (faded == nullptr) {
        faded = std::make_unique<Material>(*material);
        faded->name += " (faded)";
        faded->color.a *= 0.3f;
        faded->transparent = true;
    }
    return faded.get();
}

// Sorts one material slot into the lists it is drawn from: the see-through list, or a batch shared
// by all placements with the same mesh range, material and canvas state. Collect calls it for
// models outside chunks, and SettleChunks for members that were not merged.
void SceneRenderer::Place(const Placed& placed) {
    const bool visible = SphereInside(frustum, placed.centre, placed.radius);
    // What moves is drawn into the shadow map every frame: only where its shadow can be seen. The
    // still layer keeps everything in the box, so that turning the camera does not redraw it.
    const bool casts = shadowsOn && placed.castShadows && InShadowBox(placed.centre, placed.radius) &&
                       (!placed.moving || ShadowReachesView(placed.centre, placed.radius,
                                                            -std::numeric_limits<float>::infinity()));
    // Counted as culled even when it still casts a shadow into the view.
    if (!visible) {
        ++stats.culled;
    }
    if (!visible && !casts) {
        return;
    }
    if (visible) {
        lowestSeen = std::min(lowestSeen, placed.centre.y - placed.radius);
    }
    anyInCanvas = anyInCanvas || (placed.inCanvas && visible);
    // See-through slots are kept one by one, with their distance, because they must be drawn in
    // order. They return before the caster lists and so cast no shadow.
    if (placed.material->transparent) {
        if (visible) {
            seeThrough.push_back({placed.gpu, placed.first, placed.count, placed.material, placed.model,
                                  Maths::Distance(placed.centre, cameraPosition), 0, placed.inCanvas});
        }
        return;
    }
    const BatchKey key{placed.mesh, placed.first, placed.material, placed.inCanvas};
    // The key is entered with the number the new batch is about to get, so one lookup serves both
    // to find a batch and to add it.
    auto [at, added] = batchIndex.try_emplace(key, batches.size());
    if (added) {
        Batch batch;
        batch.gpu = placed.gpu;
        batch.mesh = placed.mesh;
        batch.firstIndex = placed.first;
        batch.indexCount = placed.count;
        batch.material = placed.material;
        batch.inCanvas = placed.inCanvas;
        batches.push_back(std::move(batch));
    }
    Batch& batch = batches[at->second];
    if (visible) {
        batch.visible.push_back(placed.model);
    }
    // Moving and still casters go into different shadow layers. For still ones the hash is kept as
    // well, since UpdateShadow compares the sum of these keys with the last one to see whether the
    // still layer can stay.
    if (casts) {
        if (placed.moving) {
            batch.movingCasters.push_back(placed.model);
            MovesOnMap(placed.centre, placed.radius);
        } else {
            batch.casters.push_back(placed.model);
            batch.casterKeys.push_back(placed.hash);
        }
    }
}

// Tests the ball's extent against the sides of the box and its far end. What lies beyond the far
// end is behind everything that receives a shadow.
bool SceneRenderer::InShadowBox(const Vec3& centre, float radius) const {
    const Vec3 p = Vec3(toLight * Vec4(centre, 1.0f));
    // Light space here is left-handed (z along the rays); the box's z runs the same way.
    return p.x + radius >= lightBoxMin.x && p.x - radius <= lightBoxMax.x && p.y + radius >= lightBoxMin.y &&
           p.y - radius <= lightBoxMax.y && p.z - radius <= lightBoxMax.z;
}

bool SceneRenderer::ShadowReachesView(const Vec3& centre, float radius, float lowest) const {
    // The shadow of a ball runs from it along the rays, down to the lowest point of anything in
    // view (or the far end of the shadow box): a capsule. Outside one side of the view's frustum
    // at both ends, it is outside that side all along, and no pixel on the screen can look up a
    // texel it darkened (the margin covers the filter's reach).
    float toEnd = std::max(0.0f, lightBoxMax.z - Vec3(toLight * Vec4(centre, 1.0f)).z);
    // With the centre at y = 3, a radius of 1, the lowest thing in view at 0 and down = 0.8, the
    // shadow ends after (3 + 1 - 0) / 0.8 = 5 units. For rays almost level, or while the lowest
    // point is not known yet (Place passes minus infinity), only the end of the shadow box limits
    // it.
    const float down = sky.towardsLight.y; // how fast the rays fall
    if (down > 1e-3f && lowest > -std::numeric_limits<float>::infinity()) {
        toEnd = std::min(toEnd, std::max(0.0f, (centre.y + radius - lowest) / down));
    }
    const Vec3 end = centre - sky.towardsLight * toEnd;
    const float reach = radius + shadowTexelWorld * 2.0f;
    for (const Vec4& plane : frustum) {
        const Vec3 normal(plane);
        if (glm::dot(normal, centre) + plane.w < -reach && glm::dot(normal, end) + plane.w < -reach) {
            return false;
        }
    }
    return true;
}

// Widens the area of the shadow map that moving casters touch this frame. UpdateShadow turns it
// into texels and copies and repaints only there, so each caster put into a moving list has to be
// reported here.
void SceneRenderer::MovesOnMap(const Vec3& centre, float radius) {
    const Vec2 p = Vec2(toLight * Vec4(centre, 1.0f));
    movingLow = glm::min(movingLow, p - Vec2(radius));
    movingHigh = glm::max(movingHigh, p + Vec2(radius));
}

void SceneRenderer::SettleChunks() {
    for (auto it = chunks.begin(); it != chunks.end();) {
        // Each chunk seen this frame is merged again if its members changed, then hands the
        // members left unmerged to Place and works out its own visibility.
        Chunk& chunk = *it->second;
        if (chunk.seenFrame != frame) {
            // Nothing is left in it. Its GPU copy goes with it: a later chunk's mesh may come at the
            // same addresses with the same sizes, which would pass for this one.
            if (auto gpu = meshes.find(&chunk.mesh); gpu != meshes.end()) {
                Release(gpu->second);
                meshes.erase(gpu);
            }
            it = chunks.erase(it);
            continue;
        }
        // The signature covers the members' meshes, places and order. While it stays the same the
        // merged mesh is reused, so a scene at rest does no merging at all.
        if (chunk.signature != chunk.builtSignature) {
            std::vector<ChunkPart> parts;
            parts.reserve(chunk.members.size());
            for (const Placed& member : chunk.members) {
                parts.push_back({member.mesh, member.first, member.count, member.model});
            }
            ChunkMesh built = MergeTouching(parts);
            // The new arrays were made while the old ones were still in place, so they lie at
            // another address. That is how GpuFor, called below with the same mesh pointer, knows
            // to upload again.
            chunk.mesh = std::move(built.mesh);
            chunk.merged = std::move(built.merged);
            chunk.downFacesTop = built.downFacesTop;
            chunk.runs = std::move(built.runs);
            chunk.builtSignature = chunk.signature;
            chunk.centre = chunk.mesh.BoundsCentre();
            chunk.radius = glm::length(chunk.mesh.BoundsSize()) * 0.5f;
            chunk.bottom = chunk.centre.y - chunk.mesh.BoundsSize().y * 0.5f;
        }
        // Members that lost no face are drawn as they are.
        chunk.castShadows = false;
        // Merged members are drawn as part of the chunk, and one of them casting a shadow is
        // enough for the whole chunk to cast. An index beyond the flags counts as not merged.
        for (std::size_t i = 0; i < chunk.members.size(); ++i) {
            if (i < chunk.merged.size() && chunk.merged[i]) {
                chunk.castShadows = chunk.castShadows || chunk.members[i].castShadows;
            } else {
                Place(chunk.members[i]);
            }
        }
        // When no member was merged the mesh is empty and this is nullptr, which leaves the chunk
        // neither visible nor casting.
        chunk.gpu = GpuFor(&chunk.mesh);
        chunk.visible = chunk.gpu != nullptr && SphereInside(frustum, chunk.centre, chunk.radius);
        if (chunk.visible) {
            lowestSeen = std::min(lowestSeen, chunk.bottom);
        }
        chunk.casts =
            chunk.gpu != nullptr && shadowsOn && chunk.castShadows && InShadowBox(chunk.centre, chunk.radius);
        ++it;
    }
}

// --- shadows -------------------------------------------------------------------------------------

void SceneRenderer::FitShadow(const Vec3& position, const Quat& rotation, float fov, float aspect,
                              float nearClip) {
    // The part of the ground the camera sees, out to the shadow distance: corner rays stop where they
    // meet the ground (a little below it, for the sides of tiles).
    const float tanHalf = std::tan(fov * 0.5f * Maths::Deg2Rad);
    // Eight points, a near and a far one for each corner of the picture, enclose what the camera
    // can see.
    std::vector<Vec3> points;
    const float ground = -0.5f;
    for (const float sx : {-1.0f, 1.0f}) {
        for (const float sy : {-1.0f, 1.0f}) {
            const Vec3 direction =
                Maths::Normalize(rotation * Vec3(sx * tanHalf * aspect, sy * tanHalf, 1.0f));
            points.push_back(position + direction * nearClip);
            float reach = settings.shadowDistance;
            // Only rays that point down meet the ground. From a height of 9.5 with direction.y =
            // -0.5 the reach is (-0.5 - 9.5) / -0.5 = 20 units, if the shadow distance allows that
            // much.
            if (direction.y < -1e-4f) {
                reach = std::min(reach, (ground - position.y) / direction.y);
            }
            // A camera below the ground level gets a negative reach from the division; the near
            // clip keeps the far point from falling behind the near one.
            points.push_back(position + direction * std::max(reach, nearClip));
        }
    }
    toLight = glm::mat4_cast(glm::inverse(lightRotation));
    Vec3 low(1e30f);
    Vec3 high(-1e30f);
    for (const Vec3& p : points) {
        const Vec3 q = Vec3(toLight * Vec4(p, 1.0f));
        low = glm::min(low, q);
        high = glm::max(high, q);
    }
    // A square box of a size that changes in steps, its centre on whole texels: shadows keep still
    // while the camera pans.
    const float margin = 2.0f;
    float extent = std::max(high.x - low.x, high.y - low.y) + margin * 2.0f;
    // A measured extent of 41.3 becomes 44 and stays so until it passes 44. The texel size changes
    // only with this step, so shadow edges do not crawl as the view turns a little.
    extent = std::ceil(extent / 4.0f) * 4.0f;
    const float texel = extent / static_cast<float>(settings.shadowMapSize);
    shadowTexelWorld = texel;
    Vec2 centre((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f);
    // Moving the box by whole texels makes the same world point fall on the same part of a texel
    // from frame to frame. It also keeps lightViewProjection equal during very small pans, so the
    // still layer need not be drawn again.
    centre = glm::floor(centre / texel) * texel;
    lightBoxMin = Vec3(centre - Vec2(extent * 0.5f), low.z - 40.0f); // casters between the sun and the ground
    lightBoxMax = Vec3(centre + Vec2(extent * 0.5f), high.z + 2.0f);

    const Mat4 lightView = ViewFor(Vec3(0.0f), lightRotation);
    // In the mirrored view the rays run along -z: near and far are the box's z negated.
    const Mat4 lightProjection =
        glm::ortho(lightBoxMin.x, lightBoxMax.x, lightBoxMin.y, lightBoxMax.y, lightBoxMin.z, lightBoxMax.z);
    lightViewProjection = lightProjection * lightView;
}

// Expects its caller to have made the right program current: the lit one for the camera, the depth
// one for the sun. The tint uniforms are set only in the camera's pass.
void SceneRenderer::DrawChunks(bool depthOnly) {
    // Chunks are in world space: their one instance is the identity at the start of the buffer.
    const GLint tint = glGetUniformLocation(litProgram, "uTint");
    const GLint unlit = glGetUniformLocation(litProgram, "uUnlit");
    // The camera's view nearest first (see Collect); the sun's in any order.
    chunkOrder.clear();
    for (const auto& [key, chunk] : chunks) {
        // Sub-mesh 1 holds the faces that look straight down and is indexed further on, so a mesh
        // with fewer than two sub-meshes is left out.
        if ((depthOnly ? chunk->casts : chunk->visible) && chunk->mesh.subMeshes.size() >= 2) {
            chunkOrder.push_back({depthOnly ? 0.0f : SquaredDistance(chunk->centre, cameraPosition),
                                  key.material, chunk.get()});
        }
    }
    if (!depthOnly) {
        std::sort(chunkOrder.begin(), chunkOrder.end(),
                  [](const ChunkDraw& a, const ChunkDraw& b) { return a.distance < b.distance; });
    }
    for (const ChunkDraw& draw : chunkOrder) {
        const Chunk* chunk = draw.chunk;
        if (!depthOnly) {
            const Color& c = draw.material->color;
            glUniform4f(tint, c.r, c.g, c.b, c.a);
            glUniform1f(unlit, draw.material->unlit ? 1.0f : 0.0f);
        }
        // Runs of faces that all turn their backs are left out: the rasteriser would shade their
        // corners only to cull them. The camera is behind a run when it is behind the plane of
        // each face, by a margin for the corners welded a hair off the faces' planes; the sun's
        // map keeps back faces only, so it skips the runs that face the sun. The faces looking
        // straight down are drawn only for a camera below the highest of them.
        const float margin = 0.05f + 0.01f * (std::sqrt(draw.distance) + chunk->radius);
        ranges.clear();
        // Ranges that follow each other directly become one draw: (0, 36) and (36, 12) turn into
        // (0, 48). This works because runs are added in index order, and a skipped run simply
        // leaves a gap that starts a new range.
        const auto add = [this](std::uint32_t first, std::uint32_t count) {
            if (count == 0) {
                return;
            }
            if (!ranges.empty() && ranges.back().first + ranges.back().second == first) {
                ranges.back().second += count;
            } else {
                ranges.push_back({first, count});
            }
        };
        for (const ChunkMesh::FaceRun& run : chunk->runs) {
            const bool turnedAway =
                run.oneWay && (depthOnly ? glm::dot(run.normal, sky.towardsLight) > 0.01f
                                         : glm::dot(cameraPosition, run.normal) < run.nearest - margin);
            if (!turnedAway) {
                add(run.firstIndex, run.indexCount);
            }
        }
        const Mesh::SubMesh& down = chunk->mesh.subMeshes[1];
        if (depthOnly || cameraPosition.y <= chunk->downFacesTop) {
            add(down.firstIndex, down.indexCount);
        }
        if (ranges.empty()) {
            continue;
        }
        BindInstances(*chunk->gpu, 0, depthOnly);
        for (const auto& [first, count] : ranges) {
            // The offset is in bytes, four to an index: first index 36 starts at byte 144.
            glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                                    reinterpret_cast<void*>(static_cast<std::uintptr_t>(first) * 4), 1);
            ++stats.drawCalls;
        }
    }
}

// Expects the target framebuffer, viewport and culling to be set by UpdateShadow. Chunks consist
// of settled models, so they belong to the still pass alone; characters are treated as moving
// whether they walk or not, so they appear only in the moving pass.
void SceneRenderer::DrawCasters(bool moving) {
    glUseProgram(depthProgram);
    glUniformMatrix4fv(glGetUniformLocation(depthProgram, "uViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(lightViewProjection));
    if (!moving) {
        DrawChunks(true);
    }
    for (const Batch& batch : batches) {
        const std::size_t count = moving ? batch.movingCasters.size() : batch.casters.size();
        if (count == 0) {
            continue;
        }
        BindInstances(*batch.gpu, moving ? batch.movingFirst : batch.castersFirst, true);
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(static_cast<std::uintptr_t>(batch.firstIndex) * 4),
                                static_cast<GLsizei>(count));
        ++stats.drawCalls;
    }
    if (!moving) {
        return;
    }
    glUseProgram(skinnedDepthProgram);
    glUniformMatrix4fv(glGetUniformLocation(skinnedDepthProgram, "uViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(lightViewProjection));
    for (const SkinnedBatch& batch : skinnedBatches) {
        DrawSkinned(batch, true);
    }
}

void SceneRenderer::UpdateShadow() {
    // The still casters' key is a sum over them, so it does not depend on the order they came in
    // (models settling into chunks or out of them change the order, not the shadow).
    ShadowHasher light;
    light.Add(lightViewProjection);
    std::uint64_t stillSum = light.value;
    ShadowHasher moving;
    anyMovingCaster = false;
    for (const auto& [key, chunk] : chunks) {
        if (chunk->casts) {
            stillSum += chunk->builtSignature * 0x9E3779B97F4A7C15ull;
        }
    }
    for (const Batch& batch : batches) {
        for (const std::uint64_t key : batch.casterKeys) {
            stillSum += key;
        }
        for (const Mat4& m : batch.movingCasters) {
            moving.Add(m);
            anyMovingCaster = true;
        }
    }
    for (const SkinnedBatch& batch : skinnedBatches) {
        for (const auto& [from, to] : batch.casterBones) {
            anyMovingCaster = true;
            // The bone matrices are hashed instead of the instances, which hold only a bone
            // number. A character whose pose and place stay the same therefore leaves the key as
            // it was, and the map is not drawn again.
            for (std::size_t i = from; i < to; ++i) {
                const Vec4& row = boneRows[i];
                moving.Add(row.x);
                moving.Add(row.y);
                moving.Add(row.z);
                moving.Add(row.w);
            }
        }
    }
    // The sum starts from the light's matrix, so a turned sun or a shifted shadow box counts as a
    // change of the still layer even when no caster moved.
    const bool stillChanged = !shadowValid || stillSum != stillKey;
    // The moving map is built on a copy of the still one, so a change below makes the upper layer
    // out of date too.
    const bool movingChanged = stillChanged || moving.value != movingKey;
    stillKey = stillSum;
    movingKey = moving.value;
    // Both maps can stay if the still layer holds and either nothing moves or everything that
    // could move is where it was. In the first case the scene reads the still map directly, so the
    // other may be out of date.
    if (!stillChanged && !(anyMovingCaster && movingChanged)) {
        return;
    }
    const GLsizei size = settings.shadowMapSize;
    glViewport(0, 0, size, size);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    // Back faces (as the sun sees them) go into the map, so lit faces never shade themselves.
    glCullFace(GL_FRONT);
    if (stillChanged) {
        glBindFramebuffer(GL_FRAMEBUFFER, stillShadowFramebuffer);
        glClear(GL_DEPTH_BUFFER_BIT);
        DrawCasters(false);
    }
    if (anyMovingCaster) {
        // Only the texels the moving casters cover now or covered when last drawn differ from the
        // still layer: copying just those saves a full-map copy a frame.
        const Vec2 toTexels = Vec2(static_cast<float>(size)) / Vec2(lightBoxMax - lightBoxMin);
        // Rounded outwards, with two more texels on each side for the reach of the filter. With a
        // box 40 units wide and a map of 2048 texels, one unit is 51.2 texels.
        const Vec2 low = glm::floor((movingLow - Vec2(lightBoxMin)) * toTexels) - Vec2(2.0f);
        const Vec2 high = glm::ceil((movingHigh - Vec2(lightBoxMin)) * toTexels) + Vec2(2.0f);
        ShadowRect now;
        now.x0 = static_cast<GLint>(std::clamp(low.x, 0.0f, static_cast<float>(size)));
        now.y0 = static_cast<GLint>(std::clamp(low.y, 0.0f, static_cast<float>(size)));
        now.x1 = static_cast<GLint>(std::clamp(high.x, 0.0f, static_cast<float>(size)));
        now.y1 = static_cast<GLint>(std::clamp(high.y, 0.0f, static_cast<float>(size)));
        // The whole map is copied unless the moving layer already rests on the present still
        // layer.
        ShadowRect copy{0, 0, size, size};
        if (!stillChanged && !movingLayerStale) {
            // The area covered last time must be included, or the shadow of something that walked
            // away would stay behind in the map.
            copy = ShadowRect{std::min(now.x0, lastMoving.x0), std::min(now.y0, lastMoving.y0),
                              std::max(now.x1, lastMoving.x1), std::max(now.y1, lastMoving.y1)};
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, stillShadowFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFramebuffer);
        if (copy.x1 > copy.x0 && copy.y1 > copy.y0) {
            glBlitFramebuffer(copy.x0, copy.y0, copy.x1, copy.y1, copy.x0, copy.y0, copy.x1, copy.y1,
                              GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
        DrawCasters(true);
        // Only the area of this frame is remembered, not the copied one: outside it the moving map
        // now equals the still layer.
        lastMoving = now;
        movingLayerStale = false;
    } else if (stillChanged) {
        movingLayerStale = true; // copied whole when something moves again
    }
    // The scene is drawn with back faces culled, so the state is put back here together with the
    // framebuffer.
    glCullFace(GL_BACK);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    shadowValid = true;
    stats.shadowRendered = true;
}

// --- drawing -------------------------------------------------------------------------------------

void SceneRenderer::SetLitUniforms(GLuint program) {
    glUseProgram(program);
    glUniformMatrix4fv(glGetUniformLocation(program, "uViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(viewProjection));
    // Clip coordinates run from -1 to 1, texture coordinates and stored depth from 0 to 1: halving
    // and adding 0.5 takes -1 to 0 and 1 to 1.
    const Mat4 bias = glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
    const Mat4 shadowMatrix = bias * lightViewProjection;
    glUniformMatrix4fv(glGetUniformLocation(program, "uShadowMatrix"), 1, GL_FALSE,
                       glm::value_ptr(shadowMatrix));
    glUniform3fv(glGetUniformLocation(program, "uTowardsLight"), 1, glm::value_ptr(sky.towardsLight));
    glUniform3fv(glGetUniformLocation(program, "uLightColor"), 1, glm::value_ptr(sky.lightColor));
    glUniform3fv(glGetUniformLocation(program, "uAmbientAbove"), 1, glm::value_ptr(sky.ambientAbove));
    glUniform3fv(glGetUniformLocation(program, "uAmbientBelow"), 1, glm::value_ptr(sky.ambientBelow));
    // A strength of 0 makes the vertex shader give a negative bias, and the fragments then skip
    // the lookup. So whatever the shadow texture holds does not matter when there are no shadows.
    glUniform1f(glGetUniformLocation(program, "uShadowStrength"),
                shadowsOn && shadowValid ? sky.shadowStrength : 0.0f);
    // The shader scales the depth bias by this: 0.6 of it for a face turned straight at the sun,
    // up to nearly 2.1 for one the light only grazes, where depth changes most across a texel.
    glUniform1f(glGetUniformLocation(program, "uShadowTexel"),
                1.0f / static_cast<float>(settings.shadowMapSize));
}

void SceneRenderer::UploadBones() {
    if (boneRows.empty()) {
        return;
    }
    // Three rows make a bone, 256 bones a texture row, rounded up: 300 bones need 2 rows.
    const std::size_t bones = boneRows.size() / 3;
    const auto rows = static_cast<GLsizei>((bones + BonesPerRow - 1) / BonesPerRow);
    // Whole rows are sent; the part past the last bone is never read.
    boneRows.resize(static_cast<std::size_t>(rows) * BonesPerRow * 3, Vec4(0.0f));
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, boneTexture);
    // New storage has undefined contents, but everything in use is sent again right below.
    // Doubling the height keeps a growing crowd from remaking the texture each frame.
    if (rows > boneTextureRows) {
        boneTextureRows = std::max<GLsizei>(rows, boneTextureRows * 2);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, BonesPerRow * 3, boneTextureRows, 0, GL_RGBA, GL_FLOAT,
                     nullptr);
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, BonesPerRow * 3, rows, GL_RGBA, GL_FLOAT, boneRows.data());
    // The bone texture stays bound to unit 2 for the draws of the frame. Unit 0 is made active
    // again because other code binds its textures to whichever unit is active.
    glActiveTexture(GL_TEXTURE0);
}

// The matching skinned program must be current already, with its view matrix set: the callers do
// this once for all batches. One draw per slot covers all instances, each finding its own bones
// through its first bone number.
void SceneRenderer::DrawSkinned(const SkinnedBatch& batch, bool depthOnly) {
    const std::size_t count = depthOnly ? batch.casters.size() : batch.visible.size();
    if (count == 0) {
        return;
    }
    const GLuint program = depthOnly ? skinnedDepthProgram : skinnedProgram;
    BindInstances(*batch.gpu, depthOnly ? batch.castersFirst : batch.visibleFirst, depthOnly);
    const Mesh& mesh = *batch.mesh;
    const std::size_t slots = mesh.subMeshes.empty() ? 1 : mesh.subMeshes.size();
    const auto total = static_cast<std::uint32_t>(mesh.indices.size() / 3 * 3);
    for (std::size_t slot = 0; slot < slots; ++slot) {
        std::uint32_t first = 0;
        std::uint32_t indices = total;
        if (!mesh.subMeshes.empty()) {
            first = std::min(mesh.subMeshes[slot].firstIndex, total);
            indices = std::min(mesh.subMeshes[slot].indexCount, total - first) / 3 * 3;
        }
        const Material* material = batch.materials[slot];
        // See-through parts of a character cast no shadow, as with models. Ranges are cut the same
        // way as in Collect, so a slot with no whole triangle left is skipped.
        if (indices == 0 || (depthOnly && material->transparent)) {
            continue;
        }
        if (!depthOnly) {
            const Color& c = material->color;
            glUniform4f(glGetUniformLocation(program, "uTint"), c.r, c.g, c.b, c.a);
            glUniform1f(glGetUniformLocation(program, "uUnlit"), material->unlit ? 1.0f : 0.0f);
        }
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(indices), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(static_cast<std::uintptr_t>(first) * 4),
                                static_cast<GLsizei>(count));
        ++stats.drawCalls;
    }
    if (!depthOnly) {
        stats.skinned += static_cast<int>(count);
    }
}

void SceneRenderer::DrawSky() {
    glEnable(GL_DEPTH_TEST);
    // The sky lies at depth 1, the value the buffer was cleared to. Less-or-equal lets it pass
    // where nothing was drawn; a strict less would reject it everywhere.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    // The covering triangle runs counter-clockwise, which is a back face here, so culling would
    // remove the sky.
    glDisable(GL_CULL_FACE);
    glUseProgram(skyProgram);
    const Mat4 inverse = glm::inverse(viewProjection);
    glUniformMatrix4fv(glGetUniformLocation(skyProgram, "uInverseViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(inverse));
    glUniform3fv(glGetUniformLocation(skyProgram, "uTop"), 1, glm::value_ptr(sky.skyTop));
    glUniform3fv(glGetUniformLocation(skyProgram, "uHorizon"), 1, glm::value_ptr(sky.skyHorizon));
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
}

void SceneRenderer::DrawOpaqueState() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glActiveTexture(GL_TEXTURE1);
    // The combined map is kept up to date only while something moves; otherwise the still layer is
    // the current one. anyMovingCaster is set in UpdateShadow, which therefore runs before any
    // drawing.
    glBindTexture(GL_TEXTURE_2D, anyMovingCaster ? shadowTexture : stillShadowTexture);
    glActiveTexture(GL_TEXTURE0);
}

void SceneRenderer::DrawOpaque() {
    DrawOpaqueState();
    DrawBatches(false);
}

void SceneRenderer::DrawBatches(bool inCanvas) {
    // One flush, after the ground: a software rasteriser then draws the ground (few triangles, most
    // of the pixels) while the models and characters are binned. Each flush starts a new pass over
    // every tile of the screen (its colour and depth read back in) and wakes every drawing thread,
    // so on a busy machine more of them cost more than the overlap saves.
    SetLitUniforms(litProgram);
    const GLint tint = glGetUniformLocation(litProgram, "uTint");
    const GLint unlit = glGetUniformLocation(litProgram, "uUnlit");
    // Models in a canvas do not settle into chunks, so the chunks belong to the scene's pass
    // alone.
    if (!inCanvas && !chunks.empty()) {
        DrawChunks(false);
        glFlush();
    }
    for (const Batch& batch : batches) {
        if (batch.visible.empty() || batch.inCanvas != inCanvas) {
            continue;
        }
        const Color& c = batch.material->color;
        glUniform4f(tint, c.r, c.g, c.b, c.a);
        glUniform1f(unlit, batch.material->unlit ? 1.0f : 0.0f);
        BindInstances(*batch.gpu, batch.visibleFirst);
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(static_cast<std::uintptr_t>(batch.firstIndex) * 4),
                                static_cast<GLsizei>(batch.visible.size()));
        ++stats.drawCalls;
        stats.instances += static_cast<int>(batch.visible.size());
    }
    // Uniforms belong to a program, so the same light and camera values are set again for the
    // skinned one.
    SetLitUniforms(skinnedProgram);
    for (const SkinnedBatch& batch : skinnedBatches) {
        if (batch.inCanvas != inCanvas) {
            continue;
        }
        DrawSkinned(batch, false);
    }
}

// Draws from the lists and matrices the last Render left behind, so it has to follow a Render. It
// sets the GL state it needs itself, since other drawing may have come in between, and returns at
// once when no model in a canvas is in view.
void SceneRenderer::DrawCanvasModels() {
    if (!anyInCanvas) {
        return;
    }
    glFrontFace(GL_CW);
    glDepthMask(GL_TRUE);
    // Makes these models appear over what has been drawn, while they still hide one another
    // properly. The depth mask has to be on first: a clear does nothing to a buffer that is
    // masked.
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    DrawOpaqueState();
    DrawBatches(true);
    DrawSeeThrough(true);
    glBindVertexArray(0);
}

void SceneRenderer::DrawSeeThrough(bool inCanvas) {
    if (seeThrough.empty()) {
        return;
    }
    // Farthest first, because each layer is blended over what is already there. The distance is
    // that of the bounding centre, so the order is by model and not by triangle.
    std::sort(seeThrough.begin(), seeThrough.end(),
              [](const SeeThrough& a, const SeeThrough& b) { return a.distance > b.distance; });
    glEnable(GL_BLEND);
    // Colour is blended by opacity, while the picture's own alpha is kept: the factors zero and
    // one leave the 1 it was cleared to.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    // They are tested against the depth of solid things but write none, so one see-through model
    // does not cut away another behind it.
    glDepthMask(GL_FALSE);
    SetLitUniforms(litProgram);
    const GLint tint = glGetUniformLocation(litProgram, "uTint");
    const GLint unlit = glGetUniformLocation(litProgram, "uUnlit");
    for (const SeeThrough& item : seeThrough) {
        if (item.inCanvas != inCanvas) {
            continue;
        }
        const Color& c = item.material->color;
        glUniform4f(tint, c.r, c.g, c.b, c.a);
        glUniform1f(unlit, item.material->unlit ? 1.0f : 0.0f);
        // Drawn one at a time: grouping them by mesh, as the batches do, would break the order.
        BindInstances(*item.gpu, item.first);
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(item.indexCount), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(static_cast<std::uintptr_t>(item.firstIndex) * 4), 1);
        ++stats.drawCalls;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void SceneRenderer::DrawSprites(const Quat& cameraRotation) {
    if (sprites.empty()) {
        return;
    }
    // Sprites at equal distance keep the order of their components, so overlapping ones do not
    // flicker between frames.
    std::stable_sort(sprites.begin(), sprites.end(),
                     [](const SpriteDraw& a, const SpriteDraw& b) { return a.distance > b.distance; });
    // The quads are spanned by the camera's own right and up, so each sprite faces the screen
    // however its object is turned.
    const Vec3 right = cameraRotation * Maths::Right;
    const Vec3 up = cameraRotation * Maths::Up;
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glUseProgram(spriteProgram);
    glUniformMatrix4fv(glGetUniformLocation(spriteProgram, "uViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(viewProjection));
    glBindVertexArray(spriteVao);
    glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer);
    std::vector<IconVertex> vertices;
    GLuint current = 0;
    // Quads are collected while the texture stays the same and drawn together. It uses whatever
    // texture is bound, so it has to run before the next one is bound.
    const auto flush = [&] {
        if (vertices.empty()) {
            return;
        }
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(IconVertex)),
                     vertices.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
        ++stats.drawCalls;
        vertices.clear();
    };
    for (const SpriteDraw& icon : sprites) {
        const Texture* texture = icon.sprite != nullptr ? icon.sprite->texture : nullptr;
        // May upload a texture while quads for the previous one still wait; GlTextures puts the
        // binding back, so the flush below draws them with the right one.
        const GLuint name = textures.For(texture);
        if (name != current) {
            flush();
            current = name;
            glBindTexture(GL_TEXTURE_2D, name);
        }
        Vec2 uvMin(0.0f);
        Vec2 uvMax(1.0f);
        if (texture != nullptr && texture->width > 0 && texture->height > 0) {
            const Vec2 size(static_cast<float>(texture->width), static_cast<float>(texture->height));
            // The sprite's rectangle is in texture pixels: in a texture 128 wide, x = 32 with a
            // width of 32 gives 0.25 to 0.5. Without a usable texture the white pixel is drawn
            // with the full 0 to 1 range.
            uvMin = Vec2(static_cast<float>(icon.sprite->x), static_cast<float>(icon.sprite->y)) / size;
            uvMax = Vec2(static_cast<float>(icon.sprite->x + icon.sprite->width),
                         static_cast<float>(icon.sprite->y + icon.sprite->height)) /
                    size;
        }
        const Vec3 r = right * (icon.size.x * 0.5f);
        const Vec3 u = up * (icon.size.y * 0.5f);
        const std::uint8_t color[4] = {Byte(icon.color.r), Byte(icon.color.g), Byte(icon.color.b),
                                       Byte(icon.color.a)};
        const auto corner = [&](const Vec3& p, float s, float t) {
            IconVertex v{};
            v.position[0] = p.x;
            v.position[1] = p.y;
            v.position[2] = p.z;
            v.uv[0] = s;
            v.uv[1] = t;
            std::memcpy(v.color, color, 4);
            return v;
        };
        const IconVertex a = corner(icon.position - r - u, uvMin.x, uvMin.y);
        const IconVertex b = corner(icon.position + r - u, uvMax.x, uvMin.y);
        const IconVertex c = corner(icon.position + r + u, uvMax.x, uvMax.y);
        const IconVertex d = corner(icon.position - r + u, uvMin.x, uvMax.y);
        // Two triangles sharing the diagonal from a to c, as no index buffer is used.
        vertices.insert(vertices.end(), {a, b, c, a, c, d});
    }
    // The last group has no change of texture after it to send it off.
    flush();
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
}

// The order is fixed by what each step needs: the camera and sun come first, FitShadow makes the
// box Collect tests casters against, Collect fills the lists UpdateShadow and the draws read, and
// the shadow map must be finished before anything solid looks it up.
void SceneRenderer::Render(Scene& scene, int width, int height) {
    ++frame;
    stats = Stats{};
    // Clockwise faces are the front ones (see the header).
    glFrontFace(GL_CW);
    // A minimised window can report a size of 0, which would divide by zero in the aspect.
    width = std::max(width, 1);
    height = std::max(height, 1);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);

    // The camera: the first active one; without one, a view from above the origin.
    Vec3 position(0.0f, 10.0f, -10.0f);
    Quat rotation = Maths::Euler(45.0f, 0.0f, 0.0f);
    float fov = 40.0f;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    Color background = Color::FromHex(0x8EC9F0);
    if (const Camera* camera = scene.FindComponent<Camera>()) {
        position = camera->Object()->Position();
        rotation = camera->Object()->Rotation();
        // Keeps the projection usable: at 0 or 180 degrees its tangent is zero or endless. The
        // clip planes below are limited for the same reason, with near above 0 and far at least
        // twice as far.
        fov = std::clamp(camera->VerticalFieldOfView(aspect), 1.0f, 170.0f);
        nearClip = std::max(camera->nearClip, 0.001f);
        farClip = std::max(camera->farClip, nearClip * 2.0f);
        background = camera->background;
        hasKeptPoint = camera->keepInView && camera->keepInView->ActiveInHierarchy();
        keptObject = hasKeptPoint ? camera->keepInView.Get() : nullptr;
        if (hasKeptPoint) {
            keptBase = camera->keepInView->Position();
            keptOffset = camera->keepInViewOffset;
        }
    } else {
        // Cleared, so that a point kept from an earlier frame's camera does not go on fading
        // models.
        hasKeptPoint = false;
        keptObject = nullptr;
    }
    cameraPosition = position;
    view = ViewFor(position, rotation);
    projection = glm::perspective(fov * Maths::Deg2Rad, aspect, nearClip, farClip);
    viewProjection = projection * view;
    ExtractPlanes(viewProjection, frustum);

    // The sun: its rays run along its forward.
    Vec3 sunForward = Maths::Normalize(Vec3(-0.35f, -1.0f, 0.45f));
    Vec3 sunColor(1.0f);
    float intensity = 1.0f;
    bool sunShadows = true;
    if (const Light* light = scene.FindComponent<Light>()) {
        sunForward = light->Object()->Forward();
        sunColor = Rgb(light->color);
        intensity = light->intensity;
        sunShadows = light->shadows;
    }
    sky = SkyFor(sunForward, sunColor, intensity, Rgb(background));
    // Any of the three turns shadows off for the whole frame: the light's own setting, a GL that
    // cannot draw the map, or a sky without shadow strength.
    shadowsOn = sunShadows && shadowFramebuffer != 0 && sky.shadowStrength > 0.0f;
    // The up direction must not run along the view direction, or there is no sideways axis to
    // build the rotation from. With the sun nearly overhead, forward is used instead.
    lightRotation = Maths::LookRotation(-sky.towardsLight,
                                        std::abs(sky.towardsLight.y) > 0.99f ? Maths::Forward : Maths::Up);
    if (shadowsOn) {
        FitShadow(position, rotation, fov, aspect, nearClip);
    }

    Collect(scene);
    if (shadowsOn) {
        UpdateShadow();
    }

    // With a target set, the scene goes there and the target's Bind takes the place of the
    // framebuffer and viewport calls.
    if (target != nullptr) {
        target->Bind();
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
    }
    // A clear obeys the depth mask, and earlier drawing may have left it off.
    glDepthMask(GL_TRUE);
    glClearColor(sky.skyHorizon.x, sky.skyHorizon.y, sky.skyHorizon.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Opaque models first, then the sky only where they left the far plane: on a software
    // rasteriser the hidden sky would cost as much as the land.
    DrawOpaque();
    DrawSky();
    // Blended things come after the sky: they write no depth, so a sky drawn later would paint
    // over them.
    DrawSeeThrough(false);
    DrawSprites(rotation);
    glBindVertexArray(0);

    textures.EndFrame();
    // Records of renderers that are gone or inactive are dropped after the same wait as meshes.
    // One that returns later counts as new and has to settle again.
    std::erase_if(
        motion, [this](const auto& entry) { return frame - entry.second.seenFrame > ForgetMeshAfterFrames; });
    for (auto it = meshes.begin(); it != meshes.end();) {
        // Anything used this frame has a lastUsed equal to frame, so the copies the batches still
        // point at stay alive for DrawCanvasModels.
        if (frame - it->second.lastUsed > ForgetMeshAfterFrames) {
            Release(it->second);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
}
