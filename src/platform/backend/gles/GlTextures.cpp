#include "platform/backend/gles/GlTextures.h"

namespace {

constexpr std::uint64_t ForgetAfterFrames = 600;

// Fills texture `name` (a new one when 0) and returns it. Uploads leave the texture binding as they
// found it: a caller may have quads queued for the texture bound now, drawn only after it has asked
// for the next one.
GLuint Upload(GLuint name, int width, int height, const std::uint8_t* rgba) {
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    if (name == 0) {
        glGenTextures(1, &name);
    }
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return name;
}

} // namespace

GlTextures::GlTextures() {
    const std::uint8_t pixel[4] = {255, 255, 255, 255};
    white = Upload(0, 1, 1, pixel);
}

GlTextures::~GlTextures() {
    for (auto& [texture, entry] : entries) {
        glDeleteTextures(1, &entry.name);
    }
    glDeleteTextures(1, &white);
}

GLuint GlTextures::For(const Texture* texture) {
    if (texture == nullptr || texture->width <= 0 || texture->height <= 0 ||
        texture->rgba.size() <
            static_cast<std::size_t>(texture->width) * static_cast<std::size_t>(texture->height) * 4) {
        return white;
    }
    Entry& entry = entries[texture];
    if (entry.name == 0 || entry.data != texture->rgba.data() || entry.width != texture->width ||
        entry.height != texture->height) {
        // Rows are stored bottom-up, as GL reads them. New pixels go into the same texture name, so a
        // binding of it stays valid.
        entry.name = Upload(entry.name, texture->width, texture->height, texture->rgba.data());
        entry.data = texture->rgba.data();
        entry.width = texture->width;
        entry.height = texture->height;
    }
    entry.lastUsed = frame;
    return entry.name;
}

void GlTextures::EndFrame() {
    ++frame;
    for (auto it = entries.begin(); it != entries.end();) {
        if (frame - it->second.lastUsed > ForgetAfterFrames) {
            glDeleteTextures(1, &it->second.name);
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}
