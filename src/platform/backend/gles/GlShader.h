#pragma once

#include <GLES3/gl3.h>

#include <string>

// Shaders are written once in GLSL "300 es". On a desktop GL 3.3 context (used only where no ES
// context can be had) the version line is swapped for the desktop one: the language is the same.
namespace gl {

void SetDesktop(bool desktop);
bool IsDesktop();

// Compiles and links; on failure logs the compiler's words and returns 0.
GLuint BuildProgram(const std::string& name, const std::string& vertex, const std::string& fragment,
                    const std::string& defines = "");

} // namespace gl
