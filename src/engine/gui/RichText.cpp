/*
 * Splits text with colour tags into pieces of visible text, each with its colour. One walk over
 * the text finds the tags and keeps a stack of open colours; parsing collects its pieces as
 * coloured runs, and stripping joins them without colour. Both therefore agree on what is a tag
 * and what is visible.
 */
#include "engine/gui/RichText.h"

#include <array>
#include <cctype>

namespace eng {

namespace {

struct Named {
    const char* name;
    // Red is in the highest byte and alpha in the lowest, as fromRgba unpacks them.
    std::uint32_t rgba;
};

// The names the game's texts use, with the values rich-text markup usually gives them.
constexpr std::array kNamed = {
    Named{"white", 0xFFFFFFFF},    Named{"black", 0x000000FF},     Named{"red", 0xFF0000FF},
    Named{"green", 0x008000FF},    Named{"lime", 0x00FF00FF},      Named{"blue", 0x0000FFFF},
    Named{"yellow", 0xFFFF00FF},   Named{"orange", 0xFFA500FF},    Named{"cyan", 0x00FFFFFF},
    Named{"aqua", 0x00FFFFFF},     Named{"magenta", 0xFF00FFFF},   Named{"fuchsia", 0xFF00FFFF},
    Named{"grey", 0x808080FF},     Named{"gray", 0x808080FF},      Named{"silver", 0xC0C0C0FF},
    Named{"brown", 0xA52A2AFF},    Named{"purple", 0x800080FF},    Named{"navy", 0x000080FF},
    Named{"teal", 0x008080FF},     Named{"olive", 0x808000FF},     Named{"maroon", 0x800000FF},
    Named{"darkblue", 0x0000A0FF}, Named{"lightblue", 0xADD8E6FF},
};

// For example, 0xFFA500FF gives red 1, green 165/255 or about 0.65, blue 0 and alpha 1.
Color fromRgba(std::uint32_t v) {
    return {static_cast<float>((v >> 24) & 0xFF) / 255.0f,
            static_cast<float>((v >> 16) & 0xFF) / 255.0f,
            static_cast<float>((v >> 8) & 0xFF) / 255.0f, static_cast<float>(v & 0xFF) / 255.0f};
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

constexpr std::string_view kOpen = "<color=";
constexpr std::string_view kClose = "</color>";

// The position must not lie past the end of the text, or the unsigned subtraction would wrap
// round; walk calls only with positions inside it.
bool startsWithIgnoreCase(std::string_view text, std::size_t at, std::string_view prefix) {
    return text.size() - at >= prefix.size() &&
           equalsIgnoreCase(text.substr(at, prefix.size()), prefix);
}

// A tag at `at`: its length and, for an opening tag, its colour. Nothing for text that only
// looks like one.
struct Tag {
    std::size_t length;
    std::optional<Color> color;  // none: a closing tag
};

// For "<color=red>" at 0 the value starts at 7 and the '>' is at 10, so the length is 11.
std::optional<Tag> tagAt(std::string_view text, std::size_t at) {
    if (startsWithIgnoreCase(text, at, kClose)) return Tag{kClose.size(), std::nullopt};
    if (!startsWithIgnoreCase(text, at, kOpen)) return std::nullopt;
    const std::size_t valueStart = at + kOpen.size();
    // Stopping at '<' as well keeps an unfinished tag from swallowing the next one.
    const std::size_t end = text.find_first_of("<>", valueStart);
    if (end == std::string_view::npos || text[end] != '>') return std::nullopt;
    std::string_view value = text.substr(valueStart, end - valueStart);
    // Matching quotes around the value are dropped; the size test keeps a lone quote from counting
    // as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    auto color = parseColor(value);
    if (!color) return std::nullopt;
    return Tag{end + 1 - at, color};
}

// Walks the text, calling `text(piece, colour)` for visible text.
template <class F>
void walk(std::string_view s, const Color& base, F&& emit) {
    // The innermost open colour is on top, so a closing tag brings back the one around it. A tag
    // left open holds to the end of the text.
    std::vector<Color> stack;
    std::size_t plainStart = 0, i = 0;
    auto current = [&] { return stack.empty() ? base : stack.back(); };
    while (i < s.size()) {
        if (s[i] != '<') {
            ++i;
            continue;
        }
        auto tag = tagAt(s, i);
        // A closing tag with nothing open is text too.
        if (!tag || (!tag->color && stack.empty())) {
            ++i;
            continue;
        }
        // The piece goes out before the stack changes, because it belongs to the colour in force
        // before this tag.
        if (i > plainStart) emit(s.substr(plainStart, i - plainStart), current());
        if (tag->color)
            stack.push_back(*tag->color);
        else
            stack.pop_back();
        i += tag->length;
        plainStart = i;
    }
    if (i > plainStart) emit(s.substr(plainStart, i - plainStart), current());
}

}  // namespace

// Accepts a name in any case, or '#' with 6 or 8 hex digits; anything else gives no colour, and
// tagAt then leaves the tag as visible text.
std::optional<Color> parseColor(std::string_view name) {
    if (!name.empty() && name.front() == '#') {
        const std::string_view hex = name.substr(1);
        if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
        std::uint32_t v = 0;
        for (char c : hex) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
            const int d = std::isdigit(static_cast<unsigned char>(c))
                              ? c - '0'
                              : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
            v = (v << 4) | static_cast<std::uint32_t>(d);
        }
        // Six digits carry no alpha, so an opaque one is appended: "#FF0000" becomes 0xFF0000FF.
        if (hex.size() == 6) v = (v << 8) | 0xFF;
        return fromRgba(v);
    }
    for (const Named& n : kNamed)
        if (equalsIgnoreCase(name, n.name)) return fromRgba(n.rgba);
    return std::nullopt;
}

std::vector<RichRun> parseRichText(std::string_view text, const Color& base) {
    std::vector<RichRun> runs;
    walk(text, base, [&](std::string_view piece, const Color& c) {
        // Neighbouring pieces of equal colour are joined: "a<color=red></color>b" gives the single
        // run "ab".
        if (!runs.empty() && runs.back().color == c)
            runs.back().text += piece;
        else
            runs.push_back({std::string(piece), c});
    });
    return runs;
}

std::string stripRichText(std::string_view text) {
    std::string out;
    walk(text, Color{}, [&](std::string_view piece, const Color&) { out += piece; });
    return out;
}

}  // namespace eng
