// Lays out UTF-8 text in one font: coloured runs, line breaks, wrapping at a width and
// alignment in a box. Both painters use it, so measuring headless gives the sizes the window
// draws.
#pragma once

#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/Painter2D.h"

namespace eng {

class Font;

struct LaidGlyph {
    char32_t codepoint;
    float x;  // pen position from the start of its line
    int run;  // index of the run it came from
};

struct LaidLine {
    int first = 0, count = 0;  // glyphs of the line
    float width = 0;
};

struct TextLayout {
    std::vector<LaidGlyph> glyphs;
    std::vector<LaidLine> lines;
    glm::vec2 size{0.0f};
    float lineSkip = 0;

    // Where line `i` starts (its top-left) for a box and an alignment.
    glm::vec2 lineOrigin(int i, const Rect& box, TextAlign align) const;
};

// Decodes UTF-8; a malformed sequence gives U+FFFD and decoding goes on.
void decodeUtf8(std::string_view utf8, std::vector<char32_t>& out);

// Wraps at `wrapWidth` when it is above 0: at spaces, after a hyphen inside a word, or inside a
// word longer than the width.
// A '\n' always starts a new line. An empty text is one empty line (a field's height).
void layoutText(Font& font, const TextRun* runs, int count, float wrapWidth, TextLayout& out);

}  // namespace eng
