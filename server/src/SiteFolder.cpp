#include "SiteFolder.h"

#include <cinttypes>
#include <cstdio>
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

}  // namespace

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
