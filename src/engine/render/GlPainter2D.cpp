#include "engine/render/GlPainter2D.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/render/Gl.h"
#include "engine/render/Texture.h"

namespace eng {

void GlPainter2D::setCountFragments(bool on) {
    // Only a desktop GL counts the samples a draw passes.
    counting_ = on && gl::kCountsSamples;
}

namespace {

// The glyph atlas (see atlasSize_) doubles when it fills, up to this; full at this size, it
// starts over.
constexpr int kAtlasMax = 2048;
// 16-bit indices: four vertices a quad.
constexpr std::size_t kMaxQuads = 16384;
// The atlas's white corner: filled rectangles sample its middle, which bilinear filtering
// reads as white whatever the glyphs beside it.
constexpr int kWhiteSide = 4;

// Maps pixels with the origin at the top left to clip space: on a 200 x 100 screen, (50, 0)
// becomes (-0.5, 1) and (200, 100) becomes (1, -1).
const char* kVertexShader = R"(
uniform vec2 uScreen;
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

const char* kFragmentShader = R"(
uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUv) * vColor;
}
)";

std::uint8_t toByte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Leaves the new texture bound, which makeAtlas relies on. Linear minification needs no mipmaps,
// so the single level is enough; null pixels only reserve the storage.
GLuint makeTexture(int w, int h, const void* pixels) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return id;
}

}  // namespace

GlPainter2D::GlPainter2D(FontLibrary& fonts, GlTextures& textures)
    : PainterBase(fonts), textures_(textures) {
    program_ = gl::buildProgram(kVertexShader, kFragmentShader, "painter");
    screenLoc_ = glGetUniformLocation(program_, "uScreen");
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "uTexture"), 0);

    glGenVertexArrays(1, &vao_);
    // The vertex array records the attribute layout and the index buffer, so both are set while it
    // is bound, and it is unbound only afterwards; later draws get them back by binding it.
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl::vertexAttribute(0, 2, GL_FLOAT, false, sizeof(Vertex), offsetof(Vertex, x));
    gl::vertexAttribute(1, 2, GL_FLOAT, false, sizeof(Vertex), offsetof(Vertex, u));
    gl::vertexAttribute(2, 4, GL_UNSIGNED_BYTE, true, sizeof(Vertex), offsetof(Vertex, r));
    std::vector<std::uint16_t> indices(kMaxQuads * 6);
    for (std::size_t q = 0; q < kMaxQuads; ++q) {
        // The last quad, 16383, uses vertices 65532 to 65535, the top of the 16-bit range. Quad 1
        // becomes the triangles 4 5 6 and 4 6 7.
        const auto v = static_cast<std::uint16_t>(q * 4);
        const std::uint16_t quad[6] = {
            v, static_cast<std::uint16_t>(v + 1), static_cast<std::uint16_t>(v + 2),
            v, static_cast<std::uint16_t>(v + 2), static_cast<std::uint16_t>(v + 3)};
        std::memcpy(&indices[q * 6], quad, sizeof(quad));
    }
    glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)), indices.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);

    makeAtlas();
    clearAtlas();
    vertices_.reserve(4096);
}

GlPainter2D::~GlPainter2D() {
    if (query_) glDeleteQueries(1, &query_);
    glDeleteTextures(1, &atlas_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
}

void GlPainter2D::beginFrame(int screenWidth, int screenHeight) {
    // At least 1, because the vertex shader divides by the screen size.
    screenW_ = std::max(1, screenWidth);
    screenH_ = std::max(1, screenHeight);
    vertices_.clear();
    lastDraws_ = draws_;
    draws_ = 0;
    lastCounts_.swap(counts_);
    counts_.clear();
    glDisable(GL_SCISSOR_TEST);
}

void GlPainter2D::bindSource() {
    if (source_ == Source::Texture && texture_) {
        textures_.bind(*texture_, wrap_);
        return;
    }
    textures_.bindFlat(atlas_);
}

void GlPainter2D::bindState() {
    glViewport(0, 0, screenW_, screenH_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha is blended with a source factor of one so an opaque target stays opaque: 0.5 over 1
    // gives 0.5 + 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glUniform2f(screenLoc_, static_cast<float>(screenW_), static_cast<float>(screenH_));
    bindSource();
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
}

void GlPainter2D::upload(const Vertex* vertices, std::size_t count) {
    const auto bytes = static_cast<GLsizeiptr>(count * sizeof(Vertex));
    // Orphaning the buffer lets the driver hand out fresh memory instead of waiting for the
    // previous draw to finish reading it.
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices);
}

void GlPainter2D::warm(const Texture& texture, GlTextures::Wrap wrap) {
    // Pending quads belong to the old source and go out before it is replaced; the old source is
    // put back after the draw.
    flush();
    if (!program_) return;
    const Source source = source_;
    const Texture* current = texture_;
    const GlTextures::Wrap currentWrap = wrap_;
    source_ = Source::Texture;
    texture_ = &texture;
    wrap_ = wrap;
    bindState();
    // Four corners on one point: a quad that covers no pixel.
    const Vertex none[4] = {};
    upload(none, 4);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    glBindVertexArray(0);
    source_ = source;
    texture_ = current;
    wrap_ = currentWrap;
}

void GlPainter2D::flush() {
    if (vertices_.empty() || !program_) {
        vertices_.clear();
        return;
    }
    bindState();
    upload(vertices_.data(), vertices_.size());
    if (counting_) gl::beginSampleCount(query_);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(vertices_.size() / 4 * 6), GL_UNSIGNED_SHORT,
                   nullptr);
    if (counting_) {
        const long long n = gl::endSampleCount(query_);
        const std::string what = source_ == Source::Atlas ? "text and fills"
                                 : texture_               ? texture_->name()
                                                          : "?";
        counts_.push_back({what, static_cast<int>(vertices_.size() / 4), n});
    }
    glBindVertexArray(0);
    ++draws_;
    vertices_.clear();
}

// The texture is kept by pointer until the batch is flushed, so it must live that long. A negative
// uv size mirrors the picture, which is why the texel counts below use absolute values.
void GlPainter2D::quad(Source source, const Texture* texture, const Rect& r, const Rect& uv,
                       const Color& c) {
    const Color t = tinted(c);
    const std::uint8_t R = toByte(t.r), G = toByte(t.g), B = toByte(t.b), A = toByte(t.a);
    // An invisible quad neither draws nor breaks the batch.
    if (A == 0) return;
    GlTextures::Wrap wrap = GlTextures::Wrap::Flat;
    if (source == Source::Texture && texture) {
        // Through mipmaps of the nearest level, a picture drawn at more than 1 / sqrt(2) of its
        // size reads the top level alone: the same pixels as the Flat sampler, which needs no
        // mipmaps. Smaller, it reads a smaller level. Blending two levels differs from either.
        const float texelsX =
            std::abs(uv.w) * static_cast<float>(texture->width()) / std::max(std::abs(r.w), 1e-3f);
        const float texelsY =
            std::abs(uv.h) * static_cast<float>(texture->height()) / std::max(std::abs(r.h), 1e-3f);
        // A 256 texel picture drawn 128 pixels wide reads 2 texels a pixel and takes the mipmaps;
        // drawn 200 wide it reads 1.28 and stays Flat unless trilinear() is on.
        if (textures_.trilinear() || std::max(texelsX, texelsY) > 1.4f)
            wrap = GlTextures::Wrap::Clamp;
    }
    const bool sameTexture =
        source == source_ && (source != Source::Texture || (texture == texture_ && wrap == wrap_));
    // flush() draws with source_, texture_ and wrap_, so it runs before they change. The size test
    // keeps a batch within the prepared index buffer.
    if (!sameTexture || vertices_.size() >= kMaxQuads * 4) {
        flush();
        source_ = source;
        texture_ = texture;
        wrap_ = wrap;
    }
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
    const float u0 = uv.x, v0 = uv.y, u1 = uv.x + uv.w, v1 = uv.y + uv.h;
    vertices_.push_back({x0, y0, u0, v0, R, G, B, A});
    vertices_.push_back({x1, y0, u1, v0, R, G, B, A});
    vertices_.push_back({x1, y1, u1, v1, R, G, B, A});
    vertices_.push_back({x0, y1, u0, v1, R, G, B, A});
}

void GlPainter2D::drawTexture(const Texture* texture, const Rect& rect, const Color& tint) {
    drawTextureRegion(texture, rect, {0, 0, 1, 1}, tint);
}

void GlPainter2D::drawTextureRegion(const Texture* texture, const Rect& rect, const Rect& uv,
                                    const Color& tint) {
    if (texture) quad(Source::Texture, texture, rect, uv, tint);
}

void GlPainter2D::fillRect(const Rect& rect, const Color& color) {
    // The uv rectangle has no size, so all four corners sample the same point, 2 texels into the
    // white corner. It is derived from atlasSize_ at each call because the atlas grows.
    const float middle = static_cast<float>(kWhiteSide / 2) / static_cast<float>(atlasSize_);
    quad(Source::Atlas, nullptr, rect, {middle, middle, 0, 0}, color);
}

void GlPainter2D::setClip(const Rect* clip) {
    // Scissoring applies when GL draws, so quads queued under the old clip go out first.
    flush();
    if (!clip) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    // GL's scissor box counts from the bottom-left.
    const int x = static_cast<int>(std::floor(clip->x));
    const int y = static_cast<int>(std::floor(clip->y));
    // Edges round outwards so partly covered pixels stay: x 10.4 and width 5.2 span 10 to 16, a
    // width of 6.
    const int w = std::max(0, static_cast<int>(std::ceil(clip->x + clip->w)) - x);
    const int h = std::max(0, static_cast<int>(std::ceil(clip->y + clip->h)) - y);
    // On a screen 600 high, a clip at y 100 and 50 high starts at 600 - 100 - 50 = 450.
    glScissor(x, screenH_ - y - h, w, h);
}

// Replaces the texture without touching glyphs_, whose coordinates belong to the old one, so
// growing pairs this with clearAtlas().
void GlPainter2D::makeAtlas() {
    if (atlas_) glDeleteTextures(1, &atlas_);
    atlas_ = makeTexture(atlasSize_, atlasSize_, nullptr);
    const std::vector<std::uint8_t> white(kWhiteSide * kWhiteSide * 4, 255);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWhiteSide, kWhiteSide, GL_RGBA, GL_UNSIGNED_BYTE,
                    white.data());
}

void GlPainter2D::clearAtlas() {
    glyphs_.clear();
    // The first shelf starts beside the white corner.
    shelfX_ = kWhiteSide + 1;
    shelfY_ = 0;
    shelfH_ = kWhiteSide;
}

// The result stays valid only until the atlas is cleared, which a later call may do, so drawRuns
// uses each glyph before asking for the next.
const GlPainter2D::AtlasGlyph* GlPainter2D::glyph(Font& font, char32_t c) {
    auto [idIt, added] = fontIds_.emplace(&font, static_cast<std::uint32_t>(fontIds_.size()));
    (void)added;
    const std::uint64_t key = (std::uint64_t{idIt->second} << 32) | c;
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;

    SDL_Surface* s = TTF_RenderGlyph32_Blended(font.handle(), c, SDL_Color{255, 255, 255, 255});
    if (!s) return nullptr;
    const int w = s->w, h = s->h;
    if (w + 2 > kAtlasMax || h + 2 > kAtlasMax) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    // Glyphs stand in rows with a texel between neighbours, so bilinear filtering does not mix
    // them. At shelfX_ 500 in an atlas 512 wide, a glyph 30 wide needs 531 and opens a new row.
    if (shelfX_ + w + 1 > atlasSize_) {
        shelfX_ = 0;
        shelfY_ += shelfH_ + 1;
        shelfH_ = 0;
    }
    if (shelfY_ + h + 1 > atlasSize_ || w + 1 > atlasSize_) {
        // Full: what is batched still needs the old glyphs, so it is drawn first.
        flush();
        clearAtlas();
        if (atlasSize_ < kAtlasMax) {
            atlasSize_ *= 2;
            makeAtlas();
        }
    }
    // White with the coverage as alpha, so the vertex colour gives the text its colour.
    scratch_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 255);
    SDL_LockSurface(s);
    for (int y = 0; y < h; ++y) {
        // Rows are stepped by pitch, since a surface may pad them; the coverage is the top byte of
        // each 32-bit ARGB pixel.
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x)
            scratch_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                      static_cast<std::size_t>(x)) *
                         4 +
                     3] = static_cast<std::uint8_t>(row[x] >> 24);
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, 0);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, shelfX_, shelfY_, w, h, GL_RGBA, GL_UNSIGNED_BYTE,
                    scratch_.data());
    const float k = 1.0f / static_cast<float>(atlasSize_);
    // Only a negative minX moves the quad: -2 draws it 2 pixels left of the pen, 3 gives an offset
    // of 0.
    AtlasGlyph g{shelfX_ * k,
                 shelfY_ * k,
                 (shelfX_ + w) * k,
                 (shelfY_ + h) * k,
                 w,
                 h,
                 std::min(0, font.glyph(c).minX)};
    shelfX_ += w + 1;
    shelfH_ = std::max(shelfH_, h);
    return &glyphs_.emplace(key, g).first->second;
}

void GlPainter2D::drawRuns(const TextRun* runs, int count, const Rect& box,
                           const TextStyle& style) {
    // The result is left in layout_, whose glyphs refer to runs by index for their colour; a width
    // of 0 is passed when the style does not wrap.
    Font* font = layout(runs, count, style, style.wrap ? box.w : 0);
    if (!font) return;
    for (int li = 0; li < static_cast<int>(layout_.lines.size()); ++li) {
        const LaidLine& line = layout_.lines[static_cast<std::size_t>(li)];
        const glm::vec2 origin = layout_.lineOrigin(li, box, style.align);
        // Whole pixels keep the glyphs as crisp as they were rasterised.
        const float ox = std::round(origin.x), oy = std::round(origin.y);
        for (int i = line.first; i < line.first + line.count; ++i) {
            const LaidGlyph& lg = layout_.glyphs[static_cast<std::size_t>(i)];
            if (lg.codepoint == ' ' || lg.codepoint == '\t') continue;
            const AtlasGlyph* g = glyph(*font, lg.codepoint);
            if (!g) continue;
            const Rect r{ox + lg.x + static_cast<float>(g->offsetX), oy, static_cast<float>(g->w),
                         static_cast<float>(g->h)};
            quad(Source::Atlas, nullptr, r, {g->u0, g->v0, g->u1 - g->u0, g->v1 - g->v0},
                 runs[lg.run].color);
        }
    }
}

}  // namespace eng
