#include "ContentFolder.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace hoops::server {
namespace {

// Content files are small documents and pictures; a larger file is a mistake of whoever
// filled the folder and is not sent.
constexpr std::uintmax_t MAX_FILE_BYTES = 16 * 1024 * 1024;

std::string contentTypeOf(const std::filesystem::path& path) {
    auto extension = path.extension().string();
    if (extension == ".png") return "image/png";
    if (extension == ".jpg" || extension == ".jpeg") return "image/jpeg";
    if (extension == ".xml") return "text/xml; charset=utf-8";
    if (extension == ".txt") return "text/plain; charset=utf-8";
    if (extension == ".json") return "application/json";
    if (extension == ".html") return "text/html; charset=utf-8";
    return "application/octet-stream";
}

bool isInside(const std::filesystem::path& root, const std::filesystem::path& path) {
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

}  // namespace

ContentFolder::ContentFolder(const std::filesystem::path& root) {
    std::error_code error;
    mRoot = std::filesystem::canonical(root, error);
    if (error || !std::filesystem::is_directory(mRoot)) {
        throw std::runtime_error("the content folder " + root.string() + " is not a folder");
    }
}

ContentFolder::Status ContentFolder::read(std::string_view urlPath, File& file) const {
    if (urlPath.size() < 2 || urlPath[0] != '/') return Status::Refused;
    std::filesystem::path relative;
    size_t start = 1;
    while (start <= urlPath.size()) {
        size_t end = urlPath.find('/', start);
        if (end == std::string_view::npos) end = urlPath.size();
        auto segment = urlPath.substr(start, end - start);
        if (segment.empty() || segment[0] == '.' ||
            segment.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos) {
            return Status::Refused;
        }
        relative /= std::string(segment);
        start = end + 1;
    }

    std::error_code error;
    auto path = std::filesystem::canonical(mRoot / relative, error);
    if (error || !isInside(mRoot, path) || !std::filesystem::is_regular_file(path, error)) {
        return Status::NotFound;
    }
    auto size = std::filesystem::file_size(path, error);
    if (error || size > MAX_FILE_BYTES) return Status::NotFound;
    std::ifstream in(path, std::ios::binary);
    if (!in) return Status::NotFound;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    file.bytes = bytes.str();
    file.contentType = contentTypeOf(path);
    return Status::Found;
}

}  // namespace hoops::server
