/*
 * Draws the scene at a fraction of the window's size and stretches the result over the window.
 * Prepare fixes the sizes and the scaled flag for a frame, Bind directs drawing by them, and
 * Present samples the colour texture once the scene is drawn, so the calls go in that order. At
 * full scale, or when Prepare fails, Bind picks the window itself and Present returns at once.
 */
#include "platform/backend/gles/SceneTarget.h"

#include "platform/backend/gles/GlShader.h"

#include <algorithm>
#include <cmath>

namespace {

// Two triangles over the whole window, corners from the vertex index: (0,0) (1,0) (1,1), (0,0) (1,1)
// (0,1). A rectangle rather than one oversized triangle: the rasteriser clips nothing.
const char* const StretchVertex = R"(
out vec2 vUv;
void main() {
    int i = gl_VertexID;
    vec2 corner = vec2(float(i == 1 || i == 2 || i == 4), float(i == 2 || i >= 4));
    vUv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const StretchFragment = R"(
uniform sampler2D uScene;
in vec2 vUv;
out vec4 fragColor;
void main() {
    fragColor = texture(uScene, vUv);
}
)";

} // namespace

// Needs the GL context still current. Names that were never made are 0, which the delete calls
// ignore.
SceneTarget::~SceneTarget() {
    Release();
    glDeleteProgram(stretchProgram);
    glDeleteVertexArrays(1, &emptyVertexArray);
}

// Zeroing the names makes a second call harmless and forces the next scaled Prepare to build anew.
void SceneTarget::Release() {
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &color);
    glDeleteRenderbuffers(1, &depth);
    framebuffer = color = depth = 0;
    madeWidth = madeHeight = 0;
}

bool SceneTarget::Prepare(int width, int height, float scale) {
    windowWidth = std::max(width, 1);
    windowHeight = std::max(height, 1);
    scale = std::clamp(scale, 0.25f, 1.0f);
    // Rounded to the nearest pixel and kept to at least 1: 1280 x 720 at 0.5 gives 640 x 360.
    sceneWidth = std::max(1, static_cast<int>(std::lround(static_cast<float>(windowWidth) * scale)));
    sceneHeight = std::max(1, static_cast<int>(std::lround(static_cast<float>(windowHeight) * scale)));
    // Judged on the rounded sizes: 100 x 100 at 0.999 rounds back to 100 x 100 and draws straight
    // into the window.
    scaled = sceneWidth < windowWidth || sceneHeight < windowHeight;
    if (!scaled) {
        return true;
    }
    // A framebuffer kept through a spell at full scale is reused here if its size still fits.
    if (framebuffer != 0 && madeWidth == sceneWidth && madeHeight == sceneHeight) {
        return true;
    }
    if (stretchProgram == 0) {
        stretchProgram = gl::BuildProgram("stretch", StretchVertex, StretchFragment);
        if (stretchProgram == 0) {
            scaled = false;
            return false;
        }
        // The sampler's unit stays with the program, so setting it once is enough; it must match
        // the unit Present activates.
        glUseProgram(stretchProgram);
        glUniform1i(glGetUniformLocation(stretchProgram, "uScene"), 0);
        glUseProgram(0);
        glGenVertexArrays(1, &emptyVertexArray);
    }
    // glTexStorage2D fixes a texture's size for good, so a new size needs new objects.
    Release();
    glGenFramebuffers(1, &framebuffer);
    glGenTextures(1, &color);
    glGenRenderbuffers(1, &depth);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, sceneWidth, sceneHeight);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Without clamping, linear filtering at the border would blend in texels from the opposite
    // edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, sceneWidth, sceneHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        Release();
        scaled = false;
        return false;
    }
    madeWidth = sceneWidth;
    madeHeight = sceneHeight;
    return true;
}

void SceneTarget::Bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer());
    glViewport(0, 0, Width(), Height());
}

void SceneTarget::Present() const {
    if (!scaled) {
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, windowWidth, windowHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glUseProgram(stretchProgram);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, color);
    glBindVertexArray(emptyVertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    // glClear obeys the depth mask too, so later depth clears would do nothing if it stayed off.
    glDepthMask(GL_TRUE);
    // The window's depth buffer is left as it is: the interface draws without it, and the models in
    // world canvases clear it before they draw. Clearing it here would cost a pass over the whole
    // screen for nothing.
}
