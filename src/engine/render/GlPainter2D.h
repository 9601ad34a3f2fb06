// The window's 2D painter: textured quads batched into few GL draws, text from a glyph atlas,
// origin at the top-left. A frame begins with beginFrame and its drawing reaches the GL by
// flush (before a screenshot or the swap) or whenever the batch must change texture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/GlTextures.h"
#include "engine/render/PainterBase.h"

namespace eng {

class GlPainter2D : public PainterBase {
  public:
    GlPainter2D(FontLibrary& fonts, GlTextures& textures);
    ~GlPainter2D() override;

    void drawTexture(const Texture* texture, const Rect& rect, const Color& tint = {}) override;
    void drawTextureRegion(const Texture* texture, const Rect& rect, const Rect& uv,
                           const Color& tint = {}) override;
    void fillRect(const Rect& rect, const Color& color) override;
    void drawRuns(const TextRun* runs, int count, const Rect& box, const TextStyle& style) override;
    void setClip(const Rect* clip) override;

    void beginFrame(int screenWidth, int screenHeight);
    void flush();
    // Makes the GL ready to draw `texture` as the painter draws it (compiled by a software GL
    // for that texture and sampler) by drawing a quad of no area with it; the texture should be
    // uploaded already. Nothing on screen changes.
    void warm(const Texture& texture, GlTextures::Wrap wrap);
    int drawCallsLastFrame() const { return lastDraws_; }
    // With counting on, each batch counts the fragments it writes (see Renderer).
    struct BatchCount {
        std::string what;  // the texture's name, or "text and fills"
        int quads;
        long long fragments;
    };
    void setCountFragments(bool on);
    const std::vector<BatchCount>& batchesLastFrame() const { return lastCounts_; }

  private:
    struct Vertex {
        float x, y, u, v;
        std::uint8_t r, g, b, a;
    };
    struct AtlasGlyph {
        float u0, v0, u1, v1;
        int w, h, offsetX;
    };
    // Where the batch's texture comes from: a game texture, or the atlas of glyphs, whose
    // corner is white for filled rectangles, so that text and fills share one batch.
    enum class Source { Texture, Atlas };

    void quad(Source source, const Texture* texture, const Rect& r, const Rect& uv, const Color& c);
    const AtlasGlyph* glyph(Font& font, char32_t c);
    void clearAtlas();
    void makeAtlas();
    void bindSource();
    // The state, program, texture and buffers every batch draws with.
    void bindState();
    void upload(const Vertex* vertices, std::size_t count);

    GlTextures& textures_;
    unsigned program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0, atlas_ = 0;
    int screenLoc_ = -1;
    int screenW_ = 1, screenH_ = 1;
    std::vector<Vertex> vertices_;
    Source source_ = Source::Atlas;
    const Texture* texture_ = nullptr;
    GlTextures::Wrap wrap_ = GlTextures::Wrap::Flat;
    int draws_ = 0, lastDraws_ = 0;
    bool counting_ = false;
    unsigned query_ = 0;
    std::vector<BatchCount> counts_, lastCounts_;

    // Glyphs are packed in rows ("shelves"); when the atlas is full it starts over.
    std::unordered_map<std::uint64_t, AtlasGlyph> glyphs_;
    std::unordered_map<const Font*, std::uint32_t> fontIds_;
    int atlasSize_ = 512;  // a screen or two of text in a few sizes
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
    std::vector<std::uint8_t> scratch_;
};

}  // namespace eng
