/*
 * Answers three questions about the current GL context: which one it is, what has been drawn so
 * far, and when its work is done. Each function acts on the context current on the calling thread,
 * and ReadFrame on the framebuffer bound for reading.
 */
#include "platform/backend/gles/GlFrame.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstddef>

namespace gl {

std::string ContextDescription() {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string(version != nullptr ? version : "?") + " (" + (renderer != nullptr ? renderer : "?") +
           ")";
}

void ReadFrame(int width, int height, std::vector<std::uint8_t>& rgba) {
    rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    // Rows are read back to back, as the stride arithmetic below expects.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> rows(rgba.size());
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL reads bottom-up; pictures run top-down. The picture is opaque whatever alpha says.
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        // With a height of 3, picture row 0 is copied from GL row 2 and row 2 from GL row 0.
        const std::size_t from = static_cast<std::size_t>(height - 1 - y) * stride;
        std::copy(rows.begin() + static_cast<std::ptrdiff_t>(from),
                  rows.begin() + static_cast<std::ptrdiff_t>(from + stride),
                  rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * stride));
    }
    for (std::size_t i = 3; i < rgba.size(); i += 4) {
        rgba[i] = 255;
    }
}

void Finish() {
    glFinish();
}

} // namespace gl
