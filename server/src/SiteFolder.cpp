#include "SiteFolder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace hoops::server {
namespace {

namespace fs = std::filesystem;

std::string siteContentType(const fs::path& path) {
    const auto extension = path.extension().string();
    if (extension == ".html") return "text/html; charset=utf-8";
    if (extension == ".js" || extension == ".mjs") return "text/javascript; charset=utf-8";
    if (extension == ".wasm") return "application/wasm";
    if (extension == ".css") return "text/css; charset=utf-8";
    if (extension == ".json") return "application/json";
    if (extension == ".png") return "image/png";
    if (extension == ".svg") return "image/svg+xml";
    if (extension == ".ico") return "image/x-icon";
    if (extension == ".txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("the site's file " + path.string() + " cannot be read");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// FNV-1a over the bytes: the same bytes, the same tag, whenever the server starts.
std::string etagOf(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    char text[24];
    std::snprintf(text, sizeof text, "\"%016" PRIx64 "\"", hash);
    return text;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Calls `each` with every comma-separated item of a header field, trimmed, empty ones left out.
template <typename Each>
void forEachItem(std::string_view field, Each each) {
    while (!field.empty()) {
        const auto comma = field.find(',');
        const auto item = trimmed(field.substr(0, comma));
        if (!item.empty()) each(item);
        if (comma == std::string_view::npos) break;
        field.remove_prefix(comma + 1);
    }
}

// The weight of an Accept-Encoding item's parameters: 1 without a "q", 0 for a malformed one.
double weightOf(std::string_view parameters) {
    double weight = 1;
    while (!parameters.empty()) {
        const auto semicolon = parameters.find(';');
        const auto parameter = trimmed(parameters.substr(0, semicolon));
        if (parameter.size() >= 2 && (parameter[0] == 'q' || parameter[0] == 'Q') &&
            trimmed(parameter.substr(1)).starts_with('=')) {
            const std::string value(trimmed(trimmed(parameter.substr(1)).substr(1)));
            char* end = nullptr;
            weight = std::strtod(value.c_str(), &end);
            if (value.empty() || *end != '\0' || !(weight >= 0 && weight <= 1)) weight = 0;
        }
        if (semicolon == std::string_view::npos) break;
        parameters.remove_prefix(semicolon + 1);
    }
    return weight;
}

std::time_t modifiedTime(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mtime : 0;
}

}  // namespace

bool acceptsGzip(std::string_view acceptEncoding) {
    std::optional<double> named, any;
    forEachItem(acceptEncoding, [&](std::string_view item) {
        const auto semicolon = item.find(';');
        const auto coding = trimmed(item.substr(0, semicolon));
        const double weight =
            semicolon == std::string_view::npos ? 1 : weightOf(item.substr(semicolon + 1));
        if (equalNoCase(coding, "gzip") || equalNoCase(coding, "x-gzip"))
            named = std::max(named.value_or(0), weight);
        else if (coding == "*")
            any = weight;
    });
    return named ? *named > 0 : any.value_or(0) > 0;
}

bool etagListed(std::string_view ifNoneMatch, std::string_view etag) {
    const auto strong = [](std::string_view tag) {
        return tag.starts_with("W/") ? tag.substr(2) : tag;
    };
    bool listed = false;
    forEachItem(ifNoneMatch, [&](std::string_view item) {
        listed = listed || item == "*" || strong(item) == strong(etag);
    });
    return listed;
}

std::string httpDate(std::time_t time) {
    std::tm parts{};
    ::gmtime_r(&time, &parts);
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[parts.tm_wday],
                  parts.tm_mday, months[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour,
                  parts.tm_min, parts.tm_sec);
    return text;
}

std::optional<std::time_t> parseHttpDate(std::string_view text) {
    // The one form servers send (and browsers send back): IMF-fixdate.
    if (text.size() != 29 || text.substr(3, 2) != ", " || !text.ends_with(" GMT"))
        return std::nullopt;
    static constexpr std::string_view months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const auto number = [&](std::size_t at, std::size_t digits) -> int {
        int value = 0;
        for (std::size_t i = at; i < at + digits; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const auto month = months.find(text.substr(8, 3));
    std::tm parts{};
    parts.tm_mday = number(5, 2);
    parts.tm_mon = month == std::string_view::npos || month % 3 ? -1 : static_cast<int>(month / 3);
    parts.tm_year = number(12, 4) - 1900;
    parts.tm_hour = number(17, 2);
    parts.tm_min = number(20, 2);
    parts.tm_sec = number(23, 2);
    if (text[4] != ' ' || text[7] != ' ' || text[11] != ' ' || text[16] != ' ' || text[19] != ':' ||
        text[22] != ':' || parts.tm_mday < 1 || parts.tm_mday > 31 || parts.tm_mon < 0 ||
        parts.tm_year < 70 || parts.tm_hour > 23 || parts.tm_min > 59 || parts.tm_sec > 60 ||
        parts.tm_hour < 0 || parts.tm_min < 0 || parts.tm_sec < 0)
        return std::nullopt;
    return ::timegm(&parts);
}

SiteFolder::SiteFolder(const fs::path& root) {
    std::error_code error;
    const fs::path base = fs::canonical(root, error);
    if (error || !fs::is_directory(base)) {
        throw std::runtime_error("the site folder " + root.string() + " is not a folder");
    }
    std::uintmax_t total = 0;
    for (auto it = fs::recursive_directory_iterator(base, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path relative = it->path().lexically_relative(base);
        bool hidden = false;
        for (const auto& part : relative) hidden = hidden || part.string().starts_with(".");
        if (hidden) {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        const fs::path real = fs::canonical(it->path(), error);
        if (error || real.lexically_relative(base).string().starts_with("..") ||
            !fs::is_regular_file(real) || relative.extension() == ".gz") {
            error.clear();
            continue;
        }
        total += fs::file_size(real);
        fs::path packed = real;
        packed += ".gz";
        const bool hasGzip = fs::is_regular_file(packed, error);
        if (hasGzip) total += fs::file_size(packed);
        error.clear();
        if (total > MAX_BYTES) {
            throw std::runtime_error("the site folder " + root.string() + " holds more than " +
                                     std::to_string(MAX_BYTES / (1024 * 1024)) + " MiB");
        }
        File file;
        file.bytes = readAll(real);
        if (hasGzip) file.gzip = readAll(packed);
        file.contentType = siteContentType(real);
        file.etag = etagOf(file.bytes);
        file.modified = modifiedTime(real);
        file.lastModified = httpDate(file.modified);
        mFiles.emplace("/" + relative.generic_string(), std::move(file));
    }
    if (error)
        throw std::runtime_error("the site folder " + root.string() + ": " + error.message());
    if (!mFiles.contains("/index.html")) {
        throw std::runtime_error("the site folder " + root.string() + " has no index.html");
    }
}

const SiteFolder::File* SiteFolder::find(std::string_view urlPath) const {
    if (urlPath == "/") urlPath = "/index.html";
    const auto it = mFiles.find(std::string(urlPath));
    return it == mFiles.end() ? nullptr : &it->second;
}

}  // namespace hoops::server
