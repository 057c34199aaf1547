#pragma once

#include "core/Maths.h"
#include "platform/backend/gles/GlTextures.h"
#include "platform/backend/gles/MeshPacking.h"
#include "platform/backend/gles/Sky.h"
#include "platform/backend/gles/StaticChunks.h"
#include "platform/scene/Assets.h"

#include <GLES3/gl3.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class Component;
class Scene;
class SceneObject;
class SceneTarget;

// Draws the 3D world of a scene with OpenGL ES 3.0 into the bound framebuffer: the sky, static
// models instanced by mesh and material, skinned models from their bones, the sun's shadow, see-
// through models and camera-facing icons.
//
// The world is left-handed (z forward) and GL's view space right-handed, so the view mirrors z; a
// face wound clockwise seen from outside then stays clockwise on the screen, and that is the front.
class SceneRenderer {
public:
    struct Settings {
        int shadowMapSize = 1024;
        float shadowDistance = 45.0f; // world units from the camera that get shadows
    };
    struct Stats {
        int drawCalls = 0;
        int instances = 0;
        int skinned = 0;
        int culled = 0;
        bool shadowRendered = false;
    };

    explicit SceneRenderer(GlTextures& textures);
    SceneRenderer(GlTextures& textures, Settings settings);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    bool IsReady() const { return litProgram != 0 && skinnedProgram != 0; }
    // Draws the scene for a screen of `width` x `height`: into the window, or into `target` when one
    // is set (it may be a fraction of the screen's size; the view is the same).
    void Render(Scene& scene, int width, int height);
    void SetTarget(const SceneTarget* sceneTarget) { target = sceneTarget; }
    // Models inside world canvases (the items of an in-world menu) are left out of Render: the
    // canvases are drawn over the world, never hidden in the ground, and these models then over
    // them, on a cleared depth buffer. Call after the world canvases' pass of the frame.
    void DrawCanvasModels();

    const Stats& LastStats() const { return stats; }
    const Mat4& ViewProjection() const { return viewProjection; }
    const SkyLight& LastSky() const { return sky; }

    // The view and projection the renderer uses for a camera placed at `cameraWorld` (no scale).
    static Mat4 ViewFor(const Vec3& position, const Quat& rotation);

private:
    struct GpuMesh {
        GLuint vao = 0;
        GLuint vbo = 0;
        GLuint ibo = 0;
        // The same triangles from one vertex a place, for the shadow map (MeshPacking.h).
        GLuint depthVao = 0;
        GLuint depthVbo = 0;
        GLuint depthIbo = 0;
        const void* positions = nullptr;
        std::size_t vertexCount = 0;
        std::size_t indexCount = 0;
        std::uint64_t lastUsed = 0;
    };
    struct Batch {
        const GpuMesh* gpu = nullptr;
        const Mesh* mesh = nullptr;
        std::uint32_t firstIndex = 0;
        std::uint32_t indexCount = 0;
        const Material* material = nullptr;
        bool inCanvas = false;                 // drawn by DrawCanvasModels
        std::vector<Mat4> visible;             // in the camera's view
        std::vector<Mat4> casters;             // in the shadow's box, standing still
        std::vector<std::uint64_t> casterKeys; // PlacedHash of each, for the still layer's key
        std::vector<Mat4> movingCasters;       // in the shadow's box, moved within the last second or so
        std::size_t visibleFirst = 0;          // where they sit in the frame's instance buffer
        std::size_t castersFirst = 0;
        std::size_t movingFirst = 0;
    };
    struct Motion {
        Mat4 model{1.0f};
        std::uint64_t movedFrame = 0;
        std::uint64_t seenFrame = 0;
        std::uint64_t firstFrame = 0;
        // Kept from the frame `model` was last new: its bounds in the world and its hash.
        const Mesh* mesh = nullptr;
        const void* positions = nullptr;
        Vec3 centre{0.0f};
        float radius = 0.0f;
        std::uint64_t placeHash = 0;
    };
    // One material slot of a static model where it stands this frame.
    struct Placed {
        const GpuMesh* gpu = nullptr;
        const Mesh* mesh = nullptr;
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        const Material* material = nullptr;
        Mat4 model{1.0f};
        Vec3 centre{0.0f};
        float radius = 0.0f;
        bool castShadows = true;
        bool moving = false;
        bool inCanvas = false;
        std::uint64_t hash = 0; // of the mesh, the slot and the matrix
    };
    // Still models of one material whose centres lie in one square of the ground, merged where they
    // touch (StaticChunks.h) and rebuilt when any of them changes.
    struct Chunk {
        std::vector<Placed> members; // this frame's
        std::uint64_t signature = 0; // of the members
        std::uint64_t builtSignature = 0;
        std::uint64_t seenFrame = 0;
        Mesh mesh;
        std::vector<bool> merged;
        float downFacesTop = -1e30f;
        std::vector<ChunkMesh::FaceRun> runs;
        Vec3 centre{0.0f};
        float radius = 0.0f;
        float bottom = 0.0f; // of its mesh's box
        const GpuMesh* gpu = nullptr;
        bool castShadows = false;
        bool visible = false;
        bool casts = false;
    };
    struct ChunkKey {
        int x;
        int z;
        const Material* material;
        bool operator==(const ChunkKey&) const = default;
    };
    struct ChunkKeyHash {
        std::size_t operator()(const ChunkKey& key) const {
            return std::hash<const void*>()(key.material) ^ (static_cast<std::size_t>(key.x) * 73856093u) ^
                   (static_cast<std::size_t>(key.z) * 19349663u);
        }
    };
    // Skinned models of one mesh and set of materials: one instanced draw per material slot. An
    // instance's matrix carries only where its bones start in the bone texture.
    struct SkinnedBatch {
        const GpuMesh* gpu = nullptr;
        const Mesh* mesh = nullptr;
        std::vector<const Material*> materials;
        bool inCanvas = false;
        std::vector<Mat4> visible;
        std::vector<Mat4> casters;
        std::vector<std::pair<std::size_t, std::size_t>> casterBones; // rows of boneRows, for the hash
        std::size_t visibleFirst = 0;
        std::size_t castersFirst = 0;
    };
    struct SeeThrough {
        const GpuMesh* gpu = nullptr;
        std::uint32_t firstIndex = 0;
        std::uint32_t indexCount = 0;
        const Material* material = nullptr;
        Mat4 model{1.0f};
        float distance = 0.0f;
        std::size_t first = 0;
        bool inCanvas = false;
    };
    struct SpriteDraw {
        const Sprite* sprite = nullptr;
        Color color;
        Vec3 position{0.0f};
        Vec2 size{1.0f};
        float distance = 0.0f;
    };

    const GpuMesh* GpuFor(const Mesh* mesh);
    void Upload(const PackedMesh& packed, GLuint& vao, GLuint& vbo, GLuint& ibo);
    static void Release(GpuMesh& gpu);
    void Collect(Scene& scene);
    void Place(const Placed& placed); // into the frame's batches
    bool InShadowBox(const Vec3& centre, float radius) const;
    // Can the shadow of this ball fall on anything in view? `lowest`: the lowest point of what is
    // in view (minus infinity: unknown yet).
    bool ShadowReachesView(const Vec3& centre, float radius, float lowest) const;
    void MovesOnMap(const Vec3& centre, float radius);
    void SettleChunks();
    void DrawChunks(bool depthOnly);
    void FitShadow(const Vec3& cameraPosition, const Quat& cameraRotation, float fov, float aspect,
                   float nearClip);
    // The shadow map is kept in two layers: what stands still (tiles, trees, buildings) is drawn
    // only when it changes, and what moves is drawn each frame over a copy of it.
    void UpdateShadow();
    void DrawCasters(bool moving);
    void DrawSky();
    void DrawOpaqueState();
    void DrawOpaque();
    void DrawBatches(bool inCanvas);
    void DrawSeeThrough(bool inCanvas);
    void DrawSprites(const Quat& cameraRotation);
    void SetLitUniforms(GLuint program);
    // `depthOnly`: the mesh's copy for the shadow map.
    void BindInstances(const GpuMesh& gpu, std::size_t firstMatrix, bool depthOnly = false);
    void UploadBones();
    void DrawSkinned(const SkinnedBatch& batch, bool depthOnly);

    GlTextures& textures;
    Settings settings;
    const SceneTarget* target = nullptr;
    GLuint litProgram = 0;
    GLuint skinnedProgram = 0;
    GLuint depthProgram = 0;
    GLuint skinnedDepthProgram = 0;
    GLuint skyProgram = 0;
    GLuint spriteProgram = 0;
    GLuint instanceBuffer = 0;
    std::size_t instanceCapacity = 0;
    GLuint emptyVao = 0;
    GLuint spriteVao = 0;
    GLuint spriteBuffer = 0;
    GLuint shadowTexture = 0; // the one sampled when anything moves
    GLuint shadowFramebuffer = 0;
    GLuint stillShadowTexture = 0; // casters standing still
    GLuint stillShadowFramebuffer = 0;
    bool anyMovingCaster = false;
    // Texels of the shadow map, [x0, x1) by [y0, y1).
    struct ShadowRect {
        GLint x0 = 0;
        GLint y0 = 0;
        GLint x1 = 0;
        GLint y1 = 0;
    };
    Vec2 movingLow{0.0f}; // the moving casters' extent in light space this frame
    Vec2 movingHigh{0.0f};
    ShadowRect lastMoving;        // where moving casters were drawn into the moving layer last
    bool movingLayerStale = true; // the moving layer no longer holds the still one outside lastMoving
    std::unordered_map<const void*, Motion> motion;

    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::uint64_t frame = 0;

    struct BatchKey {
        const Mesh* mesh;
        std::uint32_t slot;
        const Material* material;
        bool inCanvas;
        bool operator==(const BatchKey&) const = default;
    };
    struct BatchKeyHash {
        std::size_t operator()(const BatchKey& key) const;
    };
    std::unordered_map<BatchKey, std::size_t, BatchKeyHash> batchIndex;
    std::vector<Batch> batches;
    std::vector<SkinnedBatch> skinnedBatches;
    std::unordered_map<const Mesh*, std::vector<std::size_t>> skinnedIndex;
    std::vector<Vec4> boneRows; // three rows of each bone's affine matrix, every skinned model's
    GLuint boneTexture = 0;
    GLsizei boneTextureRows = 0;
    // A skinned model in the shadow's box, kept if its shadow can fall in view.
    struct SkinnedCaster {
        std::size_t batch = 0;
        Mat4 instance{0.0f};
        std::size_t bonesFrom = 0; // rows of boneRows
        std::size_t bonesTo = 0;
        Vec3 centre{0.0f};
        float radius = 0.0f;
    };
    std::vector<SkinnedCaster> skinnedCasters;
    float lowestSeen = 0.0f; // the lowest point of anything in view this frame
    std::vector<SeeThrough> seeThrough;
    std::vector<SpriteDraw> sprites;
    std::unordered_map<ChunkKey, std::unique_ptr<Chunk>, ChunkKeyHash> chunks;
    struct ChunkDraw {
        float distance = 0.0f; // squared, from the camera
        const Material* material = nullptr;
        const Chunk* chunk = nullptr;
    };
    std::vector<ChunkDraw> chunkOrder;                           // this pass's chunks in drawing order
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges; // of indices, of one chunk's draw
    Mat4 toLight{1.0f};
    enum class DrawnKind { Model, Skinned, Icon };
    std::vector<std::pair<Component*, DrawnKind>> drawn; // this frame's renderers, in scene order
    std::vector<const SceneObject*> worldCanvases;
    bool anyInCanvas = false;
    std::vector<Mat4> instanceData;

    Mat4 view{1.0f};
    Mat4 projection{1.0f};
    Mat4 viewProjection{1.0f};
    Vec3 cameraPosition{0.0f};
    // The point the camera keeps in view, and the faded copies of materials of what stands before it.
    bool hasKeptPoint = false;
    Vec3 keptBase{0.0f};                     // the kept object's position
    Vec3 keptOffset{0.0f};                   // from there to its middle
    const SceneObject* keptObject = nullptr; // it and what it carries never fade
    std::unordered_map<const Material*, std::unique_ptr<Material>> fadedMaterials;
    bool HidesKeptPoint(const Mat4& model, const Mesh& mesh, const Vec3& centre, float radius) const;
    bool HidesPoint(const Mat4& model, const Mesh& mesh, const Vec3& centre, float radius,
                    const Vec3& point) const;
    const Material* FadedFor(const Material* material);
    bool IsKept(const SceneObject* object) const;
    Vec4 frustum[6];
    SkyLight sky;
    bool shadowsOn = false;
    Mat4 lightViewProjection{1.0f};
    Vec3 lightBoxMin{0.0f};
    Vec3 lightBoxMax{0.0f};
    float shadowTexelWorld = 0.0f; // world units a shadow-map texel covers
    Quat lightRotation = Maths::Identity;
    std::uint64_t stillKey = 0;
    std::uint64_t movingKey = 0;
    bool shadowValid = false;
    Stats stats;
};
