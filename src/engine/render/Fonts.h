// The game's two faces, DejaVu Sans regular and bold from the assets' fonts/ folder, opened at
// the pixel sizes asked for, with glyph metrics cached for text layout.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct _TTF_Font;

namespace eng {

class Resources;

struct GlyphMetrics {
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
};

// One face at one pixel size.
class Font {
  public:
    Font(_TTF_Font* font, int size, bool bold);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    int size() const { return size_; }
    bool bold() const { return bold_; }
    // Ascent to descent, and the distance between the baselines of two lines.
    int height() const { return height_; }
    int ascent() const { return ascent_; }
    int lineSkip() const { return lineSkip_; }
    const GlyphMetrics& glyph(char32_t c);
    int kerning(char32_t previous, char32_t c) const;
    _TTF_Font* handle() const { return font_; }

  private:
    _TTF_Font* font_;
    int size_;
    bool bold_;
    int height_, ascent_, lineSkip_;
    std::unordered_map<char32_t, GlyphMetrics> glyphs_;
};

class FontLibrary {
  public:
    static constexpr const char* kRegularPath = "fonts/DejaVuSans";
    static constexpr const char* kBoldPath = "fonts/DejaVuSans-Bold";
    static constexpr int kMinSize = 1;
    static constexpr int kMaxSize = 512;

    explicit FontLibrary(Resources& resources);
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The face at a pixel size (clamped to kMinSize..kMaxSize); null when its file is missing
    // or unreadable, which is logged once: text in that face is then skipped.
    Font* font(int pixelSize, bool bold);

  private:
    struct Face {
        const char* path;
        bool tried = false;
        // SDL_ttf reads the face from its file as it needs glyphs: 0.7 MB a face stays on disk.
        std::filesystem::path file;
        std::map<int, std::unique_ptr<Font>> sizes;
    };
    bool loadFace(Face& face);

    Resources& resources_;
    bool ttfReady_ = false;
    Face faces_[2];
};

}  // namespace eng
