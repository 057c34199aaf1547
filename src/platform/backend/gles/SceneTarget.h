#pragma once

#include <GLES3/gl3.h>

// Where the 3D scene is drawn: straight into the window at full scale, or into a framebuffer of a
// fraction of its size that is then stretched over the window, so the interface drawn afterwards stays
// at the window's own resolution. The framebuffer is made on first use and again when the size changes.
//
// The stretch is one textured rectangle with a shader of a single filtered lookup. A framebuffer blit
// does the same work through the driver's general path: on a software rasteriser it cost two fifths
// more, and it is the largest single pass of a scaled frame (every pixel of the window).
class SceneTarget {
public:
    SceneTarget() = default;
    ~SceneTarget();
    SceneTarget(const SceneTarget&) = delete;
    SceneTarget& operator=(const SceneTarget&) = delete;

    // Chooses the target for a window of `width` x `height` pixels drawn at `scale` (clamped to
    // 0.25..1); false when the framebuffer cannot be made (the scene then goes to the window).
    bool Prepare(int width, int height, float scale);
    // Binds it for drawing, with its viewport.
    void Bind() const;
    // Stretches the scene over the window and leaves the window bound with its full viewport; its
    // depth buffer holds nothing of use (whatever draws with depth afterwards clears it first). Leaves
    // blending, depth and face culling off, and no program, vertex array or texture bound.
    // Nothing to do at full scale.
    void Present() const;

    GLuint Framebuffer() const { return scaled ? framebuffer : 0; }
    int Width() const { return scaled ? sceneWidth : windowWidth; }
    int Height() const { return scaled ? sceneHeight : windowHeight; }
    bool IsScaled() const { return scaled; }

private:
    void Release();

    GLuint framebuffer = 0;
    GLuint color = 0; // a texture, read by the stretch
    GLuint stretchProgram = 0;
    GLuint emptyVertexArray = 0; // the rectangle's corners come from the vertex index
    GLuint depth = 0;
    int madeWidth = 0;
    int madeHeight = 0;
    int sceneWidth = 0;
    int sceneHeight = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    bool scaled = false;
};
