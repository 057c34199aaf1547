#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a windowed back end asks of the current GL context around its frames.
namespace gl {

// The context's version and renderer, for the log: "OpenGL ES 3.2 Mesa 22.3.6 (llvmpipe ...)".
std::string ContextDescription();

// The frame drawn so far, `width` x `height` pixels, as opaque RGBA rows from the top down.
void ReadFrame(int width, int height, std::vector<std::uint8_t>& rgba);

// Returns once the GL has carried out every call made before.
void Finish();

} // namespace gl
