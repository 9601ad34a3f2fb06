#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>
#include <unordered_set>

namespace eng {
namespace {
bool gQuiet = false;

// The length of the UTF-8 sequence at `i` and its code point; 0 when it is malformed.
std::size_t utf8At(std::string_view text, std::size_t i, char32_t& point) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead >= 0xf8   ? 0
                               : lead >= 0xf0 ? 4
                               : lead >= 0xe0 ? 3
                               : lead >= 0xc2 ? 2
                                              : 0;
    if (length == 0 || i + length > text.size()) return 0;
    point = lead & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xc0) != 0x80) return 0;
        point = point << 6 | (next & 0x3f);
    }
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kLeast[length] || point > 0x10ffff || (point >= 0xd800 && point < 0xe000)) return 0;
    return length;
}

}  // namespace

std::string logSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto hex = [&out](std::string_view prefix, unsigned value) {
        out += fmt::format("{}{:02x}", prefix, value);
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7f)
                hex("\\x", byte);
            else
                out += static_cast<char>(byte);
            ++i;
            continue;
        }
        char32_t point = 0;
        const std::size_t length = utf8At(text, i, point);
        if (length == 0) {
            hex("\\x", byte);
            ++i;
        } else {
            if (point < 0xa0)
                hex("\\u00", static_cast<unsigned>(point));
            else
                out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

void logLine(std::string_view level, std::string_view message) {
    if (gQuiet && level == "info") return;
    const std::string line = logSafe(message);
    std::fprintf(stderr, "hoops: %.*s: %s\n", static_cast<int>(level.size()), level.data(),
                 line.c_str());
}

void logFailure(std::string_view level, std::string_view condition, std::string_view file, int line,
                std::string_view message) {
    // The path from the tree's own folder: the build machine's folders say nothing.
    auto root = file.rfind("/src/");
    const auto tests = file.rfind("/tests/");
    if (root == std::string_view::npos || (tests != std::string_view::npos && tests > root))
        root = tests;
    if (root != std::string_view::npos) file.remove_prefix(root + 1);
    logLine(level, fmt::format("{} [{} at {}:{}]", message, condition, file, line));
}

bool logOnce(const std::string& key, std::string_view message) {
    // Background jobs log too (a picture decoded on the worker).
    static std::mutex mutex;
    static std::unordered_set<std::string> seen;
    {
        std::lock_guard lock(mutex);
        // insert both tests and records the key, in one step under the lock.
        if (!seen.insert(key).second) return false;
    }
    logLine("warning", message);
    return true;
}

void setLogQuiet(bool quiet) {
    gQuiet = quiet;
}

}  // namespace eng
