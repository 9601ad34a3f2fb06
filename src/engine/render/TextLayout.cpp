#include "engine/render/TextLayout.h"

#include <algorithm>
#include <cstdint>

#include "engine/render/Fonts.h"

namespace eng {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

// Appends to `out` without clearing it, which is why layoutText empties its buffer before each
// run.
void decodeUtf8(std::string_view s, std::vector<char32_t>& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        int extra;
        char32_t c;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            c = b & 0x07;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        // Each continuation byte adds six bits: C3 A9 starts with c = 3 and becomes (3 << 6) |
        // 0x29 = 0xE9. The loop stops early at the end of the text or at a byte that is no
        // continuation.
        for (; j <= i + static_cast<std::size_t>(extra) && j < n && (p[j] & 0xC0) == 0x80; ++j)
            c = (c << 6) | (p[j] & 0x3F);
        const bool complete = j == i + 1 + static_cast<std::size_t>(extra);
        // Overlong forms, surrogates and values past U+10FFFF are malformed too.
        static constexpr char32_t kMinForLength[4] = {0, 0x80, 0x800, 0x10000};
        const bool valid =
            complete && c >= kMinForLength[extra] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        out.push_back(valid ? c : kReplacement);
        // j stands on the first byte not consumed, so a cut-off sequence costs one U+FFFD and the
        // character after it is still decoded.
        i = j;
    }
}

glm::vec2 TextLayout::lineOrigin(int i, const Rect& box, TextAlign align) const {
    const int a = static_cast<int>(align);
    // An alignment of value 5 gives column 2 and row 1: right, middle.
    const int column = a % 3, row = a / 3;  // left/centre/right, upper/middle/lower
    const float w = lines[static_cast<std::size_t>(i)].width;
    float x = box.x;
    if (column == 1) x += (box.w - w) / 2;
    if (column == 2) x += box.w - w;
    float y = box.y;
    if (row == 1) y += (box.h - size.y) / 2;
    if (row == 2) y += box.h - size.y;
    return {x, y + static_cast<float>(i) * lineSkip};
}

void layoutText(Font& font, const TextRun* runs, int count, float wrapWidth, TextLayout& out) {
    out.glyphs.clear();
    out.lines.clear();
    out.lineSkip = static_cast<float>(font.lineSkip());

    struct Source {
        char32_t c;
        int run;
    };
    std::vector<Source> text;
    std::vector<char32_t> decoded;
    for (int r = 0; r < count; ++r) {
        decoded.clear();
        decodeUtf8(runs[r].text, decoded);
        for (char32_t c : decoded) text.push_back({c, r});
    }

    const bool wrap = wrapWidth > 0;
    const std::size_t n = text.size();
    std::size_t i = 0;
    std::vector<float> xs;
    while (true) {
        // One line from i: glyphs until a newline, the end, or the wrap width.
        xs.clear();
        float pen = 0;
        char32_t previous = 0;
        // The last place the line may end: after a space (dropped) or after a hyphen inside a
        // word ("WELT-" then "TOP-10").
        std::size_t j = i, breakEnd = SIZE_MAX, breakNext = n, end = n, next = n;
        bool newline = false;
        for (; j < n; ++j) {
            const char32_t c = text[j].c;
            if (c == '\n') {
                newline = true;
                break;
            }
            const float advance =
                static_cast<float>(font.kerning(previous, c) + font.glyph(c).advance);
            if (wrap && c != ' ' && j > i && pen + advance > wrapWidth) break;
            xs.push_back(pen + static_cast<float>(font.kerning(previous, c)));
            pen += advance;
            previous = c;
            if (c == ' ') {
                breakEnd = j;
                breakNext = j + 1;
            } else if (c == '-' && j > i && j + 1 < n && text[j + 1].c != ' ' &&
                       text[j - 1].c != ' ') {
                breakEnd = breakNext = j + 1;
            }
        }
        if (newline) {
            end = j;
            next = j + 1;
        } else if (j < n) {
            // Wrapped: at the last break when there is one, else inside the word.
            if (breakEnd != SIZE_MAX) {
                end = breakEnd;
                next = breakNext;
            } else {
                end = next = j;
            }
            while (end > i && text[end - 1].c == ' ') --end;
            while (next < n && text[next].c == ' ') ++next;
        } else {
            end = next = n;
        }
        LaidLine line;
        line.first = static_cast<int>(out.glyphs.size());
        line.count = static_cast<int>(end - i);
        for (std::size_t k = i; k < end; ++k)
            out.glyphs.push_back({text[k].c, xs[k - i], text[k].run});
        if (end > i) {
            const std::size_t last = end - 1;
            line.width = xs[last - i] + static_cast<float>(font.glyph(text[last].c).advance);
        }
        out.lines.push_back(line);
        if (next >= n && !(newline && next == n)) break;
        i = next;
    }

    float width = 0;
    for (const LaidLine& l : out.lines) width = std::max(width, l.width);
    out.size = {width, static_cast<float>(font.height()) +
                           static_cast<float>(out.lines.size() - 1) * out.lineSkip};
}

}  // namespace eng
