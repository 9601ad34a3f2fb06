#include "TextRules.h"

namespace hoops::server {

std::optional<std::u32string> decodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // The lead byte gives the sequence length, its own payload bits and the smallest code
        // point that needs this length. E2 82 AC starts with 0x2, becomes 0x82 after the second
        // byte and 0x20AC after the third.
        int length = 0;
        char32_t point = 0, minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, point = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, point = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, point = lead & 0x07, minimum = 0x10000;
        } else {
            return std::nullopt;  // a continuation byte or 0xF8..0xFF where a lead belongs
        }
        // Must come before the loop below, which reads the continuation bytes without checking the
        // end again.
        if (i + length > text.size()) return std::nullopt;
        for (int k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            point = (point << 6) | (next & 0x3F);
        }
        // The minimum catches overlong forms: C0 AF decodes to 0x2F, below 0x80, so '/' has just
        // one accepted spelling.
        if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return std::nullopt;
        }
        out.push_back(point);
        i += length;
    }
    return out;
}

// Expects valid code points, as decodeUtf8 returns them; surrogates and values past U+10FFFF are
// not checked here.
std::string encodeUtf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string textProblem(std::string_view field, std::string_view value, std::size_t maxCodePoints) {
    std::string name(field);
    auto points = decodeUtf8(value);
    if (!points) return name + " is not valid UTF-8";
    if (points->empty()) return name + " is empty";
    // Counts code points, not bytes: "é" takes two bytes but uses up one of the allowed
    // characters.
    if (points->size() > maxCodePoints) {
        return name + " is longer than " + std::to_string(maxCodePoints) + " characters";
    }
    for (char32_t c : *points) {
        // '#' and the angle brackets would break the '#'-separated, "<br/>"-ended records.
        if (c == '#' || c == '<' || c == '>') return name + " contains '#', '<' or '>'";
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return name + " contains a control character";
    }
    return {};
}

std::string percentEncode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        // Where char is signed, a byte such as 0xC3 would be negative and index HEX out of bounds.
        // As unsigned it gives 0xC and 0x3, so "é" (C3 A9) becomes "%C3%A9".
        auto c = static_cast<unsigned char>(ch);
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 0xF]);
        }
    }
    return out;
}

}  // namespace hoops::server

namespace hoops::server {

std::string logSafe(std::string_view text) {
    constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    auto escape = [&](const char* prefix, unsigned char byte) {
        out += prefix;
        out += HEX[byte >> 4];
        out += HEX[byte & 15];
    };
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7f) {
            escape("\\x", byte);
            ++i;
            continue;
        }
        if (byte < 0x80) {
            out += text[i++];
            continue;
        }
        // One whole UTF-8 sequence, checked by the strict decoder.
        size_t length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 1;
        auto decoded = decodeUtf8(text.substr(i, length));
        if (!decoded || decoded->size() != 1) {
            escape("\\x", byte);
            ++i;
            continue;
        }
        if ((*decoded)[0] < 0xa0) {
            escape("\\u00", static_cast<unsigned char>((*decoded)[0]));
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

}  // namespace hoops::server
