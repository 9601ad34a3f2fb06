#include "engine/render/Renderer.h"

#include <algorithm>
#include <array>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <glm/gtc/matrix_inverse.hpp>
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
out float vHeight;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vHeight = p.y * 0.5 + 0.5;
    gl_Position = vec4(p, 1.0, 1.0);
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

struct DrawItem {
    MeshRenderer* renderer;
    glm::mat4 model;
    float depth;  // along the camera's forward, for the back-to-front order
};

void setColor(int location, const Color& c) {
    glUniform4f(location, c.r, c.g, c.b, c.a);
}
void setRgb(int location, const Color& c, float k = 1.0f) {
    glUniform3f(location, c.r * k, c.g * k, c.b * k);
}

}  // namespace

Renderer::Renderer(Engine& engine, GlTextures& textures, GlPainter2D& painter)
    : engine_(engine), textures_(textures), painter_(painter) {
    glGenVertexArrays(1, &emptyVao_);
}

Renderer::~Renderer() {
    if (query_) glDeleteQueries(1, &query_);
    for (auto& [key, g] : meshes_) release(g);
    glDeleteVertexArrays(1, &emptyVao_);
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
        g.faceted = mesh->topology() == Mesh::Topology::Triangles;
        for (std::size_t i = 0; g.faceted && i + 2 < mesh->indices.size(); i += 3) {
            const glm::vec3& n = mesh->vertices[mesh->indices[i]].normal;
            g.faceted = n == mesh->vertices[mesh->indices[i + 1]].normal &&
                        n == mesh->vertices[mesh->indices[i + 2]].normal;
        }
    }
    return &g;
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
    if (!query_) glGenQueries(1, &query_);
    glBeginQuery(GL_SAMPLES_PASSED, query_);
    draw();
    glEndQuery(GL_SAMPLES_PASSED);
    GLint64 n = 0;
    glGetQueryObjecti64v(query_, GL_QUERY_RESULT, &n);
    counts_.push_back({what, static_cast<long long>(n)});
}

void Renderer::buildSky() {
    if (skyBuilt_) return;
    skyBuilt_ = true;
    skyProgram_ = gl::buildProgram(kSkyVertex, kSkyFragment, "sky");
    skyBottom_ = glGetUniformLocation(skyProgram_, "uBottom");
    skyTop_ = glGetUniformLocation(skyProgram_, "uTop");
}

void Renderer::buildAhead() {
    if (compilerReleased_) return;
    // Every kind a material can make: a highlight needs light, and so does light a vertex.
    for (int kind : {0, 1, 2, 3, 6, 7, 10, 11, 14, 15})
        if (!programs_[kind].built) {
            program(kind);
            return;
        }
    if (!skyBuilt_) {
        buildSky();
        return;
    }
    compilerReleased_ = true;
    glReleaseShaderCompiler();
#ifdef __GLIBC__
    // What the compiler held lies in small blocks amid others; the pages they leave go back.
    malloc_trim(0);
#endif
}

void Renderer::drawSky(const Camera& camera) {
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    buildSky();
    glUseProgram(skyProgram_);
    setColor(skyBottom_, camera.clearColor);
    setColor(skyTop_, *camera.skyColor);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void Renderer::render3D() {
    const int w = engine_.screenWidth(), h = engine_.screenHeight();
    textures_.sweep();
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.mesh.expired()) {
            release(it->second);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }

    glViewport(0, 0, w, h);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    drawn_ = 0;
    counts_.clear();
    Camera* camera = mainCamera();
    const Color clear = camera ? camera->clearColor : Color{0, 0, 0, 1};
    glClearColor(clear.r, clear.g, clear.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (camera) {
        const glm::mat4 view = camera->view();
        const glm::mat4 viewProj =
            camera->projection(static_cast<float>(w) / static_cast<float>(h)) * view;
        const std::array<glm::vec4, 6> planes = frustumPlanes(viewProj);
        std::vector<DrawItem> opaque, transparent;
        for (const auto& o : engine_.objects()) {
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
        // Nearest first among the opaque (after their order), so that the depth test skips
        // the shading of what they hide (the wall behind the board); the transparent need back
        // to front.
        std::sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
            const int oa = a.renderer->material->order, ob = b.renderer->material->order;
            return oa != ob ? oa < ob : a.depth < b.depth;
        });
        std::stable_sort(transparent.begin(), transparent.end(),
                         [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });

        Light* light = engine_.findComponent<Light>();
        const Light fallback;
        const glm::vec3 lightDir = light ? light->gameObject().transform().forward()
                                         : glm::normalize(glm::vec3(-0.3f, -1.0f, 0.5f));
        const Color& lightColor = light ? light->color : fallback.color;
        const float intensity = light ? light->intensity : fallback.intensity;

        const glm::vec3 eye = camera->gameObject().transform().position();
        // The frame's uniforms reach each program the first time the frame uses it.
        for (MeshProgram& p : programs_) p.frame = false;
        int current = -1;
        auto use = [&](int kind) -> const MeshUniforms& {
            MeshProgram& p = program(kind);
            if (kind != current) glUseProgram(p.id);
            current = kind;
            if (!p.frame) {
                p.frame = true;
                glUniformMatrix4fv(p.u.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
                glUniform3f(p.u.lightDir, lightDir.x, lightDir.y, lightDir.z);
                setRgb(p.u.lightColor, lightColor, intensity);
                setRgb(p.u.sky, light ? light->skyAmbient : fallback.skyAmbient);
                setRgb(p.u.ground, light ? light->groundAmbient : fallback.groundAmbient);
                glUniform3f(p.u.cameraPos, eye.x, eye.y, eye.z);
            }
            return p.u;
        };
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // Front faces wind clockwise in the left-handed world (see Mesh.h).
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);

        auto draw = [&](const DrawItem& item) {
            const Material& m = *item.renderer->material;
            GpuMesh* g = upload(item.renderer->mesh);
            if (m.doubleSided)
                glDisable(GL_CULL_FACE);
            else
                glEnable(GL_CULL_FACE);
            const MeshUniforms& u = use(programKind(m, g->faceted));
            glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(item.model));
            const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(item.model));
            glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
            setColor(u.color, m.color);
            glUniform1f(u.specular, m.specular);
            glUniform1f(u.shininess, m.shininess);
            if (m.texture)
                textures_.bind(*m.texture,
                               m.repeat ? GlTextures::Wrap::Repeat : GlTextures::Wrap::Clamp);
            const GLenum mode =
                item.renderer->mesh->topology() == Mesh::Topology::Lines ? GL_LINES : GL_TRIANGLES;
            counted(item.renderer->gameObject().name(),
                    [&] { glDrawElements(mode, g->count, GL_UNSIGNED_INT, nullptr); });
            ++drawn_;
        };
        glDisable(GL_BLEND);
        for (const DrawItem& item : opaque) draw(item);
        if (camera->skyColor) {
            glDepthMask(GL_FALSE);
            counted("sky", [&] { drawSky(*camera); });
            current = -1;
        }
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        for (const DrawItem& item : transparent) draw(item);
        glDepthMask(GL_TRUE);
        glBindVertexArray(0);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
    }
    painter_.beginFrame(w, h);
}

}  // namespace eng
