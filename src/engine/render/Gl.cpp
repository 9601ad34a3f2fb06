#include "engine/render/Gl.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"

namespace eng::gl {

namespace {

// The compiler's or linker's log of a shader or program.
template <class GetIv, class GetLog>
std::string infoLog(GLuint id, GetIv getIv, GetLog getLog) {
    GLint length = 0;
    getIv(id, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    getLog(id, length, nullptr, log.data());
    return log;
}

GLuint compile(GLenum stage, const char* header, const char* source, const char* what) {
    const GLuint s = glCreateShader(stage);
    // The header goes first because #version must precede everything but comments and blanks; null
    // lengths mean both strings end in a zero byte.
    const char* parts[2] = {header, source};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        logError("shader '{}' ({}) does not compile: {}", what,
                 stage == GL_VERTEX_SHADER ? "vertex" : "fragment",
                 infoLog(s, glGetShaderiv, glGetShaderInfoLog));
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GLuint buildProgram(const char* vertex, const char* fragment, const char* what) {
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertexHeader, vertex, what);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentHeader, fragment, what);
    // Both stages are compiled before this test, so one run logs the errors of both.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Attached shaders are only marked here; GL frees them together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        logError("shader '{}' does not link: {}", what,
                 infoLog(p, glGetProgramiv, glGetProgramInfoLog));
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

void vertexAttribute(GLuint index, GLint components, GLenum type, bool normalized, GLsizei stride,
                     std::size_t offset) {
    glEnableVertexAttribArray(index);
    // GL records the buffer bound to GL_ARRAY_BUFFER now; with one bound, the pointer is a byte
    // offset.
    glVertexAttribPointer(index, components, type, normalized ? GL_TRUE : GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset));
}

void beginSampleCount(GLuint& query) {
#if defined(__ANDROID__) || defined(HOOPS_GLES)
    (void)query;
#else
    if (!query) glGenQueries(1, &query);
    glBeginQuery(GL_SAMPLES_PASSED, query);
#endif
}

long long endSampleCount(GLuint query) {
#if defined(__ANDROID__) || defined(HOOPS_GLES)
    (void)query;
    return 0;
#else
    glEndQuery(GL_SAMPLES_PASSED);
    GLint64 n = 0;
    glGetQueryObjecti64v(query, GL_QUERY_RESULT, &n);
    return static_cast<long long>(n);
#endif
}

}  // namespace eng::gl
