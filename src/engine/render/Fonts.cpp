#include "engine/render/Fonts.h"

#include <SDL_ttf.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace eng {

Font::Font(TTF_Font* font, int size, bool bold)
    : font_(font),
      size_(size),
      bold_(bold),
      height_(TTF_FontHeight(font)),
      ascent_(TTF_FontAscent(font)),
      lineSkip_(TTF_FontLineSkip(font)) {}

Font::~Font() {
    TTF_CloseFont(font_);
}

const GlyphMetrics& Font::glyph(char32_t c) {
    auto it = glyphs_.find(c);
    if (it != glyphs_.end()) return it->second;
    GlyphMetrics m;
    // A glyph without metrics is cached as zeros, so it has no advance and is not asked for again.
    if (TTF_GlyphMetrics32(font_, c, &m.minX, &m.maxX, &m.minY, &m.maxY, &m.advance) != 0) m = {};
    return glyphs_.emplace(c, m).first->second;
}

int Font::kerning(char32_t previous, char32_t c) const {
    if (previous == 0) return 0;
    return TTF_GetFontKerningSizeGlyphs32(font_, previous, c);
}

FontLibrary::FontLibrary(Resources& resources) : resources_(resources) {
    faces_[0].path = kRegularPath;
    faces_[1].path = kBoldPath;
    ttfReady_ = TTF_Init() == 0;
    if (!ttfReady_) logError("the text renderer cannot start: {}", TTF_GetError());
    // A missing face is said at once, whether or not this run ever draws its text (a
    // headless run lays out no UI no one sees).
    if (ttfReady_)
        for (Face& f : faces_) loadFace(f);
}

FontLibrary::~FontLibrary() {
    // Fonts close here because TTF_CloseFont must run before TTF_Quit, and the members are
    // destroyed only after this body.
    for (Face& f : faces_) f.sizes.clear();
    if (ttfReady_) TTF_Quit();
}

bool FontLibrary::loadFace(Face& face) {
    if (face.tried) return !face.file.empty();
    face.tried = true;
    auto file = resources_.locate(face.path, {".ttf"});
    std::error_code ec;
    if (!file || std::filesystem::file_size(*file, ec) == 0 || ec) {
        logOnce(std::string("font-missing:") + face.path,
                fmt::format("font '{}' is missing: its text is not drawn", face.path));
        return false;
    }
    face.file = std::move(*file);
    return true;
}

Font* FontLibrary::font(int pixelSize, bool bold) {
    if (!ttfReady_) return nullptr;
    Face& face = faces_[bold ? 1 : 0];
    const int size = std::clamp(pixelSize, kMinSize, kMaxSize);
    if (auto it = face.sizes.find(size); it != face.sizes.end()) return it->second.get();
    if (!loadFace(face)) return nullptr;
    TTF_Font* f = TTF_OpenFont(face.file.c_str(), size);
    if (!f) {
        logOnce(std::string("font-bad:") + face.path,
                fmt::format("font '{}' cannot be read: {}", face.path, TTF_GetError()));
        // An empty path makes loadFace answer false from now on; sizes opened earlier are still
        // served from the cache.
        face.file.clear();
        return nullptr;
    }
    return face.sizes.emplace(size, std::make_unique<Font>(f, size, bold)).first->second.get();
}

}  // namespace eng
