/*
 * Turns GLSL sources without a version line into linked programs. BuildProgram puts the header for
 * the current kind of context and the caller's defines before each source, compiles both stages
 * and links them. The kind is one flag for the whole process, read at each build, so SetDesktop
 * has to come before the first BuildProgram on a desktop context.
 */
#include "platform/backend/gles/GlShader.h"

#include "platform/scene/Log.h"

#include <vector>

namespace gl {

namespace {

bool desktop = false;

std::string Header() {
    return desktop ? "#version 330 core\n"
                   : "#version 300 es\nprecision highp float;\nprecision highp int;\n";
}

GLuint Compile(const std::string& name, GLenum kind, const std::string& source) {
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_FALSE) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // At least one zeroed byte is kept, so an empty log still reads as an empty string.
        std::vector<char> log(static_cast<std::size_t>(length > 1 ? length : 1));
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        Log::Error("shader " + name + (kind == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") +
                   " does not compile: " + log.data());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

void SetDesktop(bool value) {
    desktop = value;
}
bool IsDesktop() {
    return desktop;
}

GLuint BuildProgram(const std::string& name, const std::string& vertex, const std::string& fragment,
                    const std::string& defines) {
    // GLSL wants the version line first, and the defines must precede the #ifdefs they steer.
    GLuint vs = Compile(name, GL_VERTEX_SHADER, Header() + defines + vertex);
    GLuint fs = Compile(name, GL_FRAGMENT_SHADER, Header() + defines + fragment);
    if (vs == 0 || fs == 0) {
        // Deleting shader 0 is ignored, so this frees whichever stage did compile.
        glDeleteShader(vs);
        glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // An attached shader is only marked here; it goes when its program does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_FALSE) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<std::size_t>(length > 1 ? length : 1));
        glGetProgramInfoLog(program, length, nullptr, log.data());
        Log::Error("shader " + name + " does not link: " + log.data());
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace gl
