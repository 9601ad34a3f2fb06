/*
 * Works on raw bytes and relies on one property of UTF-8: every byte after the first of a
 * character has the form 10xxxxxx. Counting, cutting and deleting only look for bytes without that
 * form and decode nothing. Cleaning is the one path that decodes and checks whole sequences, so
 * text that has passed through it gives exact counts in the others.
 */
#include "engine/ui/Utf8.h"

namespace eng::utf8 {

namespace {

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length in bytes of the well-formed sequence that starts at `i`, or 0 when it is malformed
// (a stray continuation byte, a truncated sequence, an overlong form, a surrogate, or a value
// above U+10FFFF).
std::size_t sequenceAt(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    char32_t min = 0;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        n = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Tested before the loop, so a sequence cut off by the end of the text is never read past it.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if (!isContinuation(b)) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // `min` is the smallest value that needs n bytes: C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

std::size_t length(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!isContinuation(static_cast<unsigned char>(text[i]))) ++count;
    return count;
}

std::string clean(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t n = sequenceAt(text, i, cp);
        if (n == 0) {
            // Skips one byte, not the length the lead byte promised, so E2 41 loses only E2 and
            // keeps the "A".
            ++i;
            continue;
        }
        // Tested on the decoded value because the controls from U+0080 up take two bytes, such as
        // C2 85 for U+0085.
        const bool control = cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
        if (!control) out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

std::string_view prefix(std::string_view text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isContinuation(static_cast<unsigned char>(text[i]))) continue;
        // Cuts at the first byte of the next character, so the last kept one stays whole: two
        // characters of "aüb" are three bytes. The result is a view into the caller's text.
        if (seen == count) return text.substr(0, i);
        ++seen;
    }
    return text;
}

void popBack(std::string& text, std::size_t count) {
    for (; count > 0 && !text.empty(); --count) {
        std::size_t cut = text.size() - 1;
        while (cut > 0 && isContinuation(static_cast<unsigned char>(text[cut]))) --cut;
        text.erase(cut);
    }
}

}  // namespace eng::utf8
