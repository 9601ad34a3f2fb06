// OpenGL through libepoxy, written to the subset GLES 3.0 shares with GL 3.3 core, so the same
// shaders run on desktops, phones and in a browser (WebGL 2): only the version line differs.
// A browser has its GLES 3 functions from the page's WebGL context.
#pragma once

#include <cstddef>

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#ifndef HOOPS_GLES
#define HOOPS_GLES 1
#endif
#else
#include <epoxy/gl.h>
#endif

namespace eng::gl {

#if defined(__ANDROID__) || defined(HOOPS_GLES)
// Floats are high precision in both stages: a uniform both stages declare must have the same
// precision in each, or the program does not link (a vertex shader's floats are high precision
// by default, a fragment shader has no default).
inline constexpr const char* kVertexHeader = "#version 300 es\n";
inline constexpr const char* kFragmentHeader =
    "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
inline constexpr const char* kVertexHeader = "#version 330 core\n";
inline constexpr const char* kFragmentHeader = "#version 330 core\n";
#endif

#if defined(__ANDROID__) || defined(HOOPS_GLES)
// GLES counts no samples a draw passes (the fragment counts are the desktop's), has no 32-bit
// integer depth, and lays a window's pixels out red first.
inline constexpr bool kCountsSamples = false;
inline constexpr GLenum kDepth32 = GL_NONE;
inline constexpr GLenum kWindowPixelOrder = GL_RGBA;
#else
inline constexpr bool kCountsSamples = true;
inline constexpr GLenum kDepth32 = GL_DEPTH_COMPONENT32;
inline constexpr GLenum kWindowPixelOrder = GL_BGRA;
#endif
// The samples that pass between the two calls, on the query object (made at the first call).
void beginSampleCount(GLuint& query);
long long endSampleCount(GLuint query);

// Compiles and links a program from sources without their version line; 0, with the
// compiler's log naming `what`, when that fails.
GLuint buildProgram(const char* vertex, const char* fragment, const char* what);

// Enables attribute `index` of the bound vertex array, read from the bound buffer.
void vertexAttribute(GLuint index, GLint components, GLenum type, bool normalized, GLsizei stride,
                     std::size_t offset);

}  // namespace eng::gl
