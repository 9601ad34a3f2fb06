#include "engine/render/Renderer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Gl.h"
#include "engine/render/GlPainter2D.h"
#include "engine/render/GlTextures.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"

namespace eng {

void Renderer::setCountFragments(bool on) {
    // Only a desktop GL counts the samples a draw passes.
    counting_ = on && gl::kCountsSamples;
}

namespace {

static_assert(sizeof(Vertex3D) == 32, "Vertex3D is uploaded as it is: 3 + 3 + 2 floats");

// Both stages are built with TEXTURED, LIT, SPECULAR and FACETED defined as the kind needs.
// A faceted mesh (every triangle's corners share its normal: a box, a plane) drawn one-sided
// gets its ambient and diffuse light once a vertex: on a flat face they are the same at every
// pixel, so working them out per pixel only costs.
const char* kMeshVertex = R"(
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
#if FACETED
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
flat out vec3 vFaceNormal;
flat out vec3 vFaceLight;
flat out float vFaceDiffuse;
#endif
void main() {
    vec4 world = uModel * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv;
#if FACETED
    vec3 n = normalize(vNormal);
    float diffuse = max(dot(n, -uLightDir), 0.0);
    vFaceNormal = n;
    vFaceDiffuse = diffuse;
    vFaceLight = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5) + uLightColor * diffuse;
#endif
    gl_Position = uViewProj * world;
}
)";

// Built once for each kind of material that is drawn: a software rasteriser runs both sides
// of a branch on a uniform, so a shader that only tests at run time pays for the texture read
// and the highlight on every pixel.
const char* kMeshFragment = R"(
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCameraPos;
uniform float uSpecular;
uniform float uShininess;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
#if FACETED
flat in vec3 vFaceNormal;
flat in vec3 vFaceLight;
flat in float vFaceDiffuse;
#endif
out vec4 fragColor;
void main() {
    vec4 base = uColor;
#if TEXTURED
    base *= texture(uTexture, vUv);
#endif
#if !LIT
    fragColor = base;
#else
#if FACETED
    vec3 n = vFaceNormal;
    float diffuse = vFaceDiffuse;
    vec3 color = base.rgb * vFaceLight;
#else
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float diffuse = max(dot(n, -uLightDir), 0.0);
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    vec3 color = base.rgb * (ambient + uLightColor * diffuse);
#endif
#if SPECULAR
    if (diffuse > 0.0) {
        vec3 h = normalize(-uLightDir + normalize(uCameraPos - vWorld));
        color += uLightColor * uSpecular * pow(max(dot(n, h), 0.0), uShininess);
    }
#endif
    fragColor = vec4(color, base.a);
#endif
}
)";

// One triangle that covers the screen, from the vertex id alone, on the far plane: drawn after
// the opaque meshes, the depth test leaves only the pixels they did not cover.
const char* kSkyVertex = R"(
uniform float uFlip;
out float vHeight;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vHeight = p.y * 0.5 + 0.5;
    gl_Position = vec4(p.x, p.y * uFlip, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(
uniform vec4 uBottom;
uniform vec4 uTop;
in float vHeight;
out vec4 fragColor;
void main() {
    fragColor = mix(uBottom, uTop, clamp(vHeight, 0.0, 1.0));
}
)";

// The six planes of the view volume from the view-projection matrix (each as a, b, c, d with
// the inside where a x + b y + c z + d >= 0).
std::array<glm::vec4, 6> frustumPlanes(const glm::mat4& m) {
    const glm::vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const glm::vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const glm::vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
    return {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
}

// Whether a sphere reaches into the view volume: a mesh wholly outside writes no pixel, but a
// software renderer would still transform and clip every one of its triangles.
bool inView(const std::array<glm::vec4, 6>& planes, const glm::vec3& centre, float radius) {
    for (const glm::vec4& p : planes)
        if (glm::dot(glm::vec3(p), centre) + p.w < -radius * glm::length(glm::vec3(p)))
            return false;
    return true;
}

}  // namespace

struct DrawItem {
    MeshRenderer* renderer;
    glm::mat4 model;
    float depth;  // along the camera's forward, for the back-to-front order
};

namespace {

void setColor(int location, const Color& c) {
    glUniform4f(location, c.r, c.g, c.b, c.a);
}
void setRgb(int location, const Color& c, float k = 1.0f) {
    glUniform3f(location, c.r * k, c.g * k, c.b * k);
}

// A mesh as it was drawn: as long as nothing of it changes it draws the same pixels. Its mesh
// and texture are held weakly, and compared as objects, so one made anew where a gone one lay
// is not taken for it.
struct Pose {
    glm::mat4 model;
    std::weak_ptr<const Mesh> mesh;
    std::uint64_t revision;
    Material look;  // without its texture, which `texture` stands for
    std::weak_ptr<const Texture> texture;

    explicit Pose(const DrawItem& item)
        : model(item.model),
          mesh(item.renderer->mesh),
          revision(item.renderer->mesh->revision()),
          look(*item.renderer->material),
          texture(look.texture) {
        look.texture = nullptr;
    }
    bool same(const DrawItem& item) const {
        const Material& m = *item.renderer->material;
        return model == item.model && mesh.lock() == item.renderer->mesh &&
               revision == item.renderer->mesh->revision() && texture.lock() == m.texture &&
               m.color == look.color && m.lit == look.lit && m.transparent == look.transparent &&
               m.doubleSided == look.doubleSided && m.specular == look.specular &&
               m.shininess == look.shininess && m.repeat == look.repeat && m.order == look.order;
    }
};

// A mesh counts as standing still once it has looked the same for this many frames: a ball at
// the top of its arc or a pennant turning back stops for a frame, and each change of what the
// backdrop holds costs a frame drawn in full.
constexpr int kStillFrames = 8;

}  // namespace

// On a software rasteriser every pixel of the court is shaded again each frame, though most of
// it (the floor, the walls, the hoop) looks the same as in the last one. The opaque meshes that
// stand still and the sky are kept drawn, colour and depth, in a framebuffer of their own; a
// frame copies them in and draws only what moves over them, then the transparent meshes: the
// depth test leaves the same pixels as drawing everything would. The backdrop is drawn again
// when a mesh in it changes or leaves, a mesh joins it, or the camera, the light or the sky
// change.
// It is drawn upside down (clip y turned over, front faces the other way round) and copied
// turned back: its rows then run as the window's do, which are stored top row first, so that
// every pixel is rasterised exactly as in the window (drawn upright, edges and interpolation
// come out a level or two apart here and there), and the copy is a copy of memory on Mesa.
namespace {

// The window's depth buffer as a renderbuffer format (Mesa's llvmpipe under X gives 32 bits),
// or none when it has none of these.
GLenum windowDepthFormat() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    auto query = [](GLenum attachment, GLenum what) {
        GLint v = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, what, &v);
        return v;
    };
    if (query(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE) == GL_NONE) return GL_NONE;
    const int depth = query(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE);
    const bool floating = query(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE) == GL_FLOAT;
    const int stencil = query(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE) == GL_NONE
                            ? 0
                            : query(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE);
    struct Format {
        int depth, stencil;
        bool floating;
        GLenum format;
    };
    for (const Format& f :
         {Format{16, 0, false, GL_DEPTH_COMPONENT16}, Format{24, 0, false, GL_DEPTH_COMPONENT24},
          Format{24, 8, false, GL_DEPTH24_STENCIL8}, Format{32, 0, false, gl::kDepth32},
          Format{32, 0, true, GL_DEPTH_COMPONENT32F}, Format{32, 8, true, GL_DEPTH32F_STENCIL8}})
        if (f.depth == depth && f.stencil == stencil && f.floating == floating) return f.format;
    return GL_NONE;
}

}  // namespace

struct Renderer::Backdrop {
    unsigned fbo = 0, color = 0, depth = 0;
    int w = 0, h = 0;
    bool valid = false;
    bool failed = false;       // the GL would not copy it: drawn in full from then on
    std::vector<float> scene;  // the camera, light and sky it was drawn with
    std::vector<std::pair<const MeshRenderer*, Pose>> held;  // in drawing order
    // Each opaque mesh of the last frame: how it looked, for how many frames it has, and the
    // last frame it was drawn in.
    struct Seen {
        Pose pose;
        int frames;
        std::uint64_t frame;
    };
    std::unordered_map<const MeshRenderer*, Seen> seen;
    std::uint64_t frame = 0;
    // The camera, light and sky of the last frame, and for how many frames they have been the
    // same: while the camera moves (following a throw) the backdrop would be drawn anew every
    // frame, a copy for nothing.
    std::vector<float> lastScene;
    int sceneFrames = 0;

    ~Backdrop() { release(); }
    void release() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color) glDeleteTextures(1, &color);
        if (depth) glDeleteRenderbuffers(1, &depth);
        fbo = color = depth = 0;
        valid = false;
    }
    // A framebuffer of the window's size whose depth buffer is like the window's, so that it
    // copies exactly; false when there is none to be had.
    bool make(int width, int height) {
        if (fbo && w == width && h == height) return true;
        release();
        const GLenum depthFormat = windowDepthFormat();
        if (depthFormat == GL_NONE) return false;
        w = width;
        h = height;
        glGenFramebuffers(1, &fbo);
        // Laid out blue, green, red as a window's pixels are (asked for with pixels in that
        // order), so that copying between them needs no conversion, and so no shader.
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, gl::kWindowPixelOrder, GL_UNSIGNED_BYTE,
                     nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        glFramebufferRenderbuffer(
            GL_FRAMEBUFFER,
            depthFormat == GL_DEPTH24_STENCIL8 || depthFormat == GL_DEPTH32F_STENCIL8
                ? GL_DEPTH_STENCIL_ATTACHMENT
                : GL_DEPTH_ATTACHMENT,
            GL_RENDERBUFFER, depth);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) release();
        return complete;
    }
    // Copies the backdrop, colour and depth, into the window's framebuffer, turned the right
    // way up; false if the GL refused.
    bool copyOut() const {
        while (glGetError() != GL_NO_ERROR) {
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, h, w, 0, 0, 0, w, h, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return glGetError() == GL_NO_ERROR;
    }
    // Splits this frame's opaque meshes, in their drawing order, into those that stand still
    // and the rest.
    void sort(const std::vector<DrawItem>& opaque, std::vector<const DrawItem*>& still,
              std::vector<const DrawItem*>& moving) {
        ++frame;
        for (const DrawItem& item : opaque) {
            auto it = seen.find(item.renderer);
            if (it == seen.end()) {
                it = seen.emplace(item.renderer, Seen{Pose(item), 0, frame}).first;
            } else if (it->second.pose.same(item)) {
                ++it->second.frames;
            } else {
                it->second.pose = Pose(item);
                it->second.frames = 0;
            }
            it->second.frame = frame;
            (it->second.frames >= kStillFrames ? still : moving).push_back(&item);
        }
        std::erase_if(seen, [&](const auto& e) { return e.second.frame != frame; });
    }
    // Whether the backdrop holds exactly `still`, drawn with `key`.
    bool holds(const std::vector<const DrawItem*>& still, const std::vector<float>& key) const {
        if (!valid || key != scene || still.size() != held.size()) return false;
        for (std::size_t i = 0; i < still.size(); ++i)
            if (held[i].first != still[i]->renderer || !held[i].second.same(*still[i]))
                return false;
        return true;
    }
};

void Renderer::setKeepBackdrop(bool on) {
    if (!on)
        backdrop_.reset();
    else if (!backdrop_)
        backdrop_ = std::make_unique<Backdrop>();
}

Renderer::Renderer(Engine& engine, GlTextures& textures, GlPainter2D& painter)
    : engine_(engine), textures_(textures), painter_(painter) {
    glGenVertexArrays(1, &emptyVao_);
}

void Renderer::buildWarmMesh() {
    if (warmVao_) return;
    // Three vertices on one point, laid out as every mesh is: a triangle of no area, which
    // the GL sets up for (compiling what the state needs) and which covers no pixel.
    const Vertex3D vertices[3] = {};
    const std::uint32_t indices[3] = {0, 1, 2};
    glGenVertexArrays(1, &warmVao_);
    glGenBuffers(1, &warmVbo_);
    glGenBuffers(1, &warmIbo_);
    glBindVertexArray(warmVao_);
    glBindBuffer(GL_ARRAY_BUFFER, warmVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, warmIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
    gl::vertexAttribute(0, 3, GL_FLOAT, false, sizeof(Vertex3D), offsetof(Vertex3D, position));
    gl::vertexAttribute(1, 3, GL_FLOAT, false, sizeof(Vertex3D), offsetof(Vertex3D, normal));
    gl::vertexAttribute(2, 2, GL_FLOAT, false, sizeof(Vertex3D), offsetof(Vertex3D, uv));
    glBindVertexArray(0);
}

Renderer::~Renderer() {
    if (query_) glDeleteQueries(1, &query_);
    for (auto& [key, g] : meshes_) release(g);
    glDeleteVertexArrays(1, &emptyVao_);
    if (warmVao_) {
        glDeleteVertexArrays(1, &warmVao_);
        glDeleteBuffers(1, &warmVbo_);
        glDeleteBuffers(1, &warmIbo_);
    }
    for (const MeshProgram& p : programs_)
        if (p.id) glDeleteProgram(p.id);
    if (skyProgram_) glDeleteProgram(skyProgram_);
}

int Renderer::programKind(const Material& m, bool faceted) {
    const bool lit = m.lit;
    return (m.texture ? 1 : 0) | (lit ? 2 : 0) | (lit && m.specular > 0.0f ? 4 : 0) |
           (lit && faceted && !m.doubleSided ? 8 : 0);
}

Renderer::MeshProgram& Renderer::program(int kind) {
    MeshProgram& p = programs_[static_cast<std::size_t>(kind)];
    if (p.built) return p;
    p.built = true;
    const std::string defines = fmt::format(
        "#define TEXTURED {}\n#define LIT {}\n#define SPECULAR {}\n#define FACETED {}\n",
        kind & 1 ? 1 : 0, kind & 2 ? 1 : 0, kind & 4 ? 1 : 0, kind & 8 ? 1 : 0);
    p.id = gl::buildProgram((defines + kMeshVertex).c_str(), (defines + kMeshFragment).c_str(),
                            "mesh");
    auto at = [&](const char* name) { return glGetUniformLocation(p.id, name); };
    p.u = {at("uViewProj"),  at("uModel"),      at("uNormalMatrix"), at("uColor"),
           at("uLightDir"),  at("uLightColor"), at("uSkyAmbient"),   at("uGroundAmbient"),
           at("uCameraPos"), at("uSpecular"),   at("uShininess")};
    glUseProgram(p.id);
    glUniform1i(at("uTexture"), 0);
    return p;
}

void Renderer::release(GpuMesh& g) {
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ibo);
    glDeleteVertexArrays(1, &g.vao);
    g = {};
}

Renderer::GpuMesh* Renderer::upload(const std::shared_ptr<Mesh>& mesh) {
    GpuMesh& g = meshes_[mesh.get()];
    // An entry whose mesh died is stale even if a new mesh took its address.
    if (g.vao && g.mesh.lock() != mesh) release(g);
    if (!g.vao) {
        g.mesh = mesh;
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        gl::vertexAttribute(0, 3, GL_FLOAT, false, sizeof(Vertex3D), offsetof(Vertex3D, position));
        gl::vertexAttribute(1, 3, GL_FLOAT, false, sizeof(Vertex3D), offsetof(Vertex3D, normal));
        gl::vertexAttribute(2, 2, GL_FLOAT, false, sizeof(Vertex3D), offsetof(Vertex3D, uv));
    } else {
        glBindVertexArray(g.vao);
    }
    if (g.revision != mesh->revision()) {
        // A net that moves every frame streams; a mesh that never changes stays put.
        const GLenum usage = g.revision == ~std::uint64_t{0} ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW;
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mesh->vertices.size() * sizeof(Vertex3D)),
                     mesh->vertices.data(), usage);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(std::uint32_t)),
                     mesh->indices.data(), usage);
        g.count = static_cast<int>(mesh->indices.size());
        g.revision = mesh->revision();
        g.faceted = faceted(*mesh);
    }
    return &g;
}

bool Renderer::faceted(const Mesh& mesh) {
    if (mesh.topology() != Mesh::Topology::Triangles) return false;
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const glm::vec3& n = mesh.vertices[mesh.indices[i]].normal;
        if (n != mesh.vertices[mesh.indices[i + 1]].normal ||
            n != mesh.vertices[mesh.indices[i + 2]].normal)
            return false;
    }
    return true;
}

Camera* Renderer::mainCamera() const {
    Camera* any = nullptr;
    for (const auto& o : engine_.objects()) {
        if (!o->activeInHierarchy() || o->destroyPending()) continue;
        auto* c = o->getComponent<Camera>();
        if (!c || !c->isActiveAndEnabled()) continue;
        if (o->tag() == kMainCameraTag) return c;
        if (!any) any = c;
    }
    return any;
}

template <class F>
void Renderer::counted(const std::string& what, F draw) {
    if (!counting_) {
        draw();
        return;
    }
    gl::beginSampleCount(query_);
    draw();
    counts_.push_back({what, gl::endSampleCount(query_)});
}

void Renderer::buildSky() {
    if (skyBuilt_) return;
    skyBuilt_ = true;
    skyProgram_ = gl::buildProgram(kSkyVertex, kSkyFragment, "sky");
    skyBottom_ = glGetUniformLocation(skyProgram_, "uBottom");
    skyTop_ = glGetUniformLocation(skyProgram_, "uTop");
    skyFlip_ = glGetUniformLocation(skyProgram_, "uFlip");
}

bool Renderer::buildAhead(double budgetMs) {
    if (compilerReleased_) return false;
    const auto start = std::chrono::steady_clock::now();
    auto spent = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                   .count() >= budgetMs;
    };
    // Every kind a material can make: a highlight needs light, and so does light a vertex.
    for (int kind : {0, 1, 2, 3, 6, 7, 10, 11, 14, 15})
        if (!programs_[kind].built) {
            program(kind);
            if (spent()) return true;
        }
    if (!skyBuilt_) {
        buildSky();
        return true;
    }
    compilerReleased_ = true;
    glReleaseShaderCompiler();
#ifdef __GLIBC__
    // What the compiler held lies in small blocks amid others; the pages they leave go back.
    malloc_trim(0);
#endif
    return true;
}

Renderer::MeshProgram& Renderer::bindMaterial(const Material& m, bool faceted) {
    if (m.doubleSided)
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);
    const int kind = programKind(m, faceted);
    MeshProgram& p = program(kind);
    if (kind != currentProgram_) glUseProgram(p.id);
    currentProgram_ = kind;
    if (m.texture)
        textures_.bind(*m.texture, m.repeat ? GlTextures::Wrap::Repeat : GlTextures::Wrap::Clamp);
    return p;
}

void Renderer::beginMeshState() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Front faces wind clockwise in the left-handed world (see Mesh.h).
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    currentProgram_ = -1;
}

void Renderer::endMeshState() {
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

void Renderer::warm(const Material& m, bool faceted) {
    buildWarmMesh();
    glDisable(GL_SCISSOR_TEST);
    beginMeshState();
    // As the 3D pass draws the opaque and then the transparent.
    if (m.transparent) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    bindMaterial(m, faceted);
    glBindVertexArray(warmVao_);
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
    endMeshState();
}

void Renderer::warmSky() {
    beginMeshState();
    glDepthMask(GL_FALSE);
    // The sky covers the screen: an empty scissor box keeps every pixel as it is.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 0, 0);
    drawSky({}, {}, false);
    glDisable(GL_SCISSOR_TEST);
    endMeshState();
}

void Renderer::drawSky(const Color& bottom, const Color& top, bool upsideDown) {
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    buildSky();
    glUseProgram(skyProgram_);
    currentProgram_ = -1;
    setColor(skyBottom_, bottom);
    setColor(skyTop_, top);
    glUniform1f(skyFlip_, upsideDown ? -1.0f : 1.0f);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

namespace {

// The meshes of active objects that the camera sees, split into the opaque and the transparent.
void collectVisible(const std::vector<std::unique_ptr<GameObject>>& objects, const glm::mat4& view,
                    const glm::mat4& viewProj, std::vector<DrawItem>& opaque,
                    std::vector<DrawItem>& transparent) {
    const std::array<glm::vec4, 6> planes = frustumPlanes(viewProj);
    for (const auto& o : objects) {
        if (!o->activeInHierarchy() || o->destroyPending()) continue;
        for (const auto& c : o->components()) {
            auto* r = dynamic_cast<MeshRenderer*>(c.get());
            if (!r || !r->enabled() || !r->mesh || !r->material || r->mesh->indices.empty())
                continue;
            DrawItem item{r, o->transform().worldMatrix(), 0};
            const Mesh::Bounds b = r->mesh->bounds();
            const float scale = std::max({glm::length(glm::vec3(item.model[0])),
                                          glm::length(glm::vec3(item.model[1])),
                                          glm::length(glm::vec3(item.model[2]))});
            if (!inView(planes, glm::vec3(item.model * glm::vec4(b.centre, 1.0f)),
                        b.radius * scale))
                continue;
            item.depth = (view * item.model[3]).z;
            (r->material->transparent ? transparent : opaque).push_back(item);
        }
    }
}

// Nearest first among the opaque (after their order), so that the depth test skips the shading
// of what they hide (the wall behind the board); the transparent need back to front.
void sortForDrawing(std::vector<DrawItem>& opaque, std::vector<DrawItem>& transparent) {
    std::sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        const int oa = a.renderer->material->order, ob = b.renderer->material->order;
        return oa != ob ? oa < ob : a.depth < b.depth;
    });
    std::stable_sort(transparent.begin(), transparent.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
}

}  // namespace

// One frame of the 3D pass as seen through the main camera: what it draws and how it is lit.
struct Renderer::Frame {
    Camera& camera;
    int w, h;
    glm::mat4 viewProj;
    std::vector<DrawItem> opaque, transparent;
    glm::vec3 lightDir;
    Color lightColor;
    float intensity;
    Color skyAmbient, groundAmbient;
    glm::vec3 eye;
    // Clip y turned over, for the backdrop.
    glm::mat4 upsideDown;
    const glm::mat4* targetViewProj;  // viewProj into the window, upsideDown into the backdrop
};

void Renderer::render3D() {
    const int w = engine_.screenWidth(), h = engine_.screenHeight();
    releaseGoneMeshes();
    if (Camera* camera = startFrame(w, h)) drawMeshes(*camera, w, h);
    painter_.beginFrame(w, h);
}

void Renderer::releaseGoneMeshes() {
    textures_.sweep();
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.mesh.expired()) {
            release(it->second);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

Camera* Renderer::startFrame(int w, int h) {
    glViewport(0, 0, w, h);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    drawn_ = 0;
    counts_.clear();
    Camera* camera = mainCamera();
    const Color clear = camera ? camera->clearColor : Color{0, 0, 0, 1};
    glClearColor(clear.r, clear.g, clear.b, 1);
    if (!camera) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return camera;
}

Renderer::Frame Renderer::frameThrough(Camera& camera, int w, int h) const {
    const glm::mat4 view = camera.view();
    const glm::mat4 viewProj =
        camera.projection(static_cast<float>(w) / static_cast<float>(h)) * view;
    std::vector<DrawItem> opaque, transparent;
    collectVisible(engine_.objects(), view, viewProj, opaque, transparent);
    sortForDrawing(opaque, transparent);

    Light* light = engine_.findComponent<Light>();
    const Light fallback;
    const glm::vec3 lightDir = light ? light->gameObject().transform().forward()
                                     : glm::normalize(glm::vec3(-0.3f, -1.0f, 0.5f));
    const Light& lit = light ? *light : fallback;
    return Frame{camera,
                 w,
                 h,
                 viewProj,
                 std::move(opaque),
                 std::move(transparent),
                 lightDir,
                 lit.color,
                 lit.intensity,
                 lit.skyAmbient,
                 lit.groundAmbient,
                 camera.gameObject().transform().position(),
                 glm::scale(glm::mat4(1.0f), {1.0f, -1.0f, 1.0f}) * viewProj,
                 nullptr};
}

void Renderer::drawMeshes(Camera& camera, int w, int h) {
    Frame f = frameThrough(camera, w, h);
    f.targetViewProj = &f.viewProj;
    // The frame's uniforms reach each program the first time the frame uses it.
    for (MeshProgram& p : programs_) p.frame = false;
    beginMeshState();
    std::vector<const DrawItem*> moving;
    if (copyBackdrop(f, moving)) {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        for (const DrawItem* item : moving) drawItem(f, *item);
    } else {
        std::vector<const DrawItem*> all;
        for (const DrawItem& item : f.opaque) all.push_back(&item);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawn_ = 0;
        drawOpaqueAndSky(f, all, false);
    }
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const DrawItem& item : f.transparent) drawItem(f, item);
    endMeshState();
}

const Renderer::MeshUniforms& Renderer::useForFrame(const Frame& f, const Material& m,
                                                    bool faceted) {
    MeshProgram& p = bindMaterial(m, faceted);
    if (!p.frame) {
        p.frame = true;
        glUniformMatrix4fv(p.u.viewProj, 1, GL_FALSE, glm::value_ptr(*f.targetViewProj));
        glUniform3f(p.u.lightDir, f.lightDir.x, f.lightDir.y, f.lightDir.z);
        setRgb(p.u.lightColor, f.lightColor, f.intensity);
        setRgb(p.u.sky, f.skyAmbient);
        setRgb(p.u.ground, f.groundAmbient);
        glUniform3f(p.u.cameraPos, f.eye.x, f.eye.y, f.eye.z);
    }
    return p.u;
}

void Renderer::drawItem(const Frame& f, const DrawItem& item) {
    const Material& m = *item.renderer->material;
    GpuMesh* g = upload(item.renderer->mesh);
    const MeshUniforms& u = useForFrame(f, m, g->faceted);
    glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(item.model));
    const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(item.model));
    glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
    setColor(u.color, m.color);
    glUniform1f(u.specular, m.specular);
    glUniform1f(u.shininess, m.shininess);
    const GLenum mode =
        item.renderer->mesh->topology() == Mesh::Topology::Lines ? GL_LINES : GL_TRIANGLES;
    counted(item.renderer->gameObject().name(),
            [&] { glDrawElements(mode, g->count, GL_UNSIGNED_INT, nullptr); });
    ++drawn_;
}

void Renderer::drawOpaqueAndSky(const Frame& f, const std::vector<const DrawItem*>& items,
                                bool upside) {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    for (const DrawItem* item : items) drawItem(f, *item);
    if (f.camera.skyColor) {
        glDepthMask(GL_FALSE);
        counted("sky", [&] { drawSky(f.camera.clearColor, *f.camera.skyColor, upside); });
    }
}

void Renderer::drawInto(Frame& f, bool backdrop) {
    glBindFramebuffer(GL_FRAMEBUFFER, backdrop ? backdrop_->fbo : 0);
    glFrontFace(backdrop ? GL_CCW : GL_CW);
    f.targetViewProj = backdrop ? &f.upsideDown : &f.viewProj;
    for (MeshProgram& p : programs_) p.frame = false;
}

std::vector<float> Renderer::backdropKey(const Frame& f) {
    const Color sky = f.camera.skyColor ? *f.camera.skyColor : Color{0, 0, 0, -1};
    const Color& clear = f.camera.clearColor;
    std::vector<float> key(glm::value_ptr(f.viewProj), glm::value_ptr(f.viewProj) + 16);
    key.insert(key.end(), {f.eye.x, f.eye.y, f.eye.z, f.lightDir.x, f.lightDir.y, f.lightDir.z,
                           f.intensity, static_cast<float>(f.w), static_cast<float>(f.h)});
    for (const Color* c : {&f.lightColor, &f.skyAmbient, &f.groundAmbient, &clear, &sky})
        key.insert(key.end(), {c->r, c->g, c->b, c->a});
    return key;
}

bool Renderer::copyBackdrop(Frame& f, std::vector<const DrawItem*>& moving) {
    if (!backdrop_ || backdrop_->failed || counting_) return false;
    std::vector<const DrawItem*> still;
    backdrop_->sort(f.opaque, still, moving);
    // Everything besides the meshes that the backdrop's pixels depend on.
    std::vector<float> key = backdropKey(f);
    if (key == backdrop_->lastScene) {
        ++backdrop_->sceneFrames;
    } else {
        backdrop_->lastScene = key;
        backdrop_->sceneFrames = 0;
    }
    bool ready = backdrop_->holds(still, key);
    if (!ready && !still.empty() && backdrop_->sceneFrames >= kStillFrames &&
        backdrop_->make(f.w, f.h)) {
        drawInto(f, true);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawOpaqueAndSky(f, still, true);
        drawInto(f, false);
        backdrop_->scene = std::move(key);
        backdrop_->held.clear();
        for (const DrawItem* item : still)
            backdrop_->held.emplace_back(item->renderer, Pose(*item));
        backdrop_->valid = ready = true;
    }
    if (!ready) return false;
    const bool copied = backdrop_->copyOut();
    if (!copied) {
        backdrop_->failed = true;
        backdrop_->release();
    }
    return copied;
}

}  // namespace eng
