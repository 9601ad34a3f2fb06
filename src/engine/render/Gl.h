// OpenGL through libepoxy, written to the subset GLES 3.0 shares with GL 3.3 core, so the same
// shaders run on desktops and phones: only the version line differs.
#pragma once

#include <cstddef>

#include <epoxy/gl.h>

namespace eng::gl {

#if defined(__ANDROID__) || defined(HOOPS_GLES)
inline constexpr const char* kVertexHeader = "#version 300 es\n";
inline constexpr const char* kFragmentHeader = "#version 300 es\nprecision mediump float;\n";
#else
inline constexpr const char* kVertexHeader = "#version 330 core\n";
inline constexpr const char* kFragmentHeader = "#version 330 core\n";
#endif

// Compiles and links a program from sources without their version line; 0, with the
// compiler's log naming `what`, when that fails.
GLuint buildProgram(const char* vertex, const char* fragment, const char* what);

// Enables attribute `index` of the bound vertex array, read from the bound buffer.
void vertexAttribute(GLuint index, GLint components, GLenum type, bool normalized, GLsizei stride,
                     std::size_t offset);

}  // namespace eng::gl
