#include "engine/core/Resources.h"

#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/core/Log.h"

namespace eng {
namespace fs = std::filesystem;

fs::path Resources::executableDir() {
    std::error_code ec;
    // On Linux this link names the running binary, whatever the working directory; the current
    // folder serves if it cannot be read.
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

fs::path Resources::defaultRoot() {
    const fs::path dir = executableDir();
    std::error_code ec;
    if (fs::is_directory(dir / "assets", ec)) return dir / "assets";
    // For a program in /usr/bin this gives /usr/share/hoops/assets.
    return dir.parent_path() / "share" / "hoops" / "assets";
}

bool Resources::isSafePath(std::string_view path) {
    // A leading slash matters because joining an absolute path to the root would discard the root.
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos)
        return false;
    // Compared by component: "a/../b" is refused, while "a..b" passes.
    for (const auto& part : fs::path(path))
        if (part == "..") return false;
    return true;
}

std::optional<fs::path> Resources::locate(std::string_view path,
                                          std::initializer_list<const char*> extensions) const {
    if (!isSafePath(path)) {
        logOnce(
            "resource-unsafe:" + std::string(path),
            "resource path '" + std::string(path) + "' is refused: it leaves the resource folder");
        return std::nullopt;
    }
    std::error_code ec;
    for (const char* ext : extensions) {
        // The extension is appended, not substituted: "Ball/1" with ".png" gives "Ball/1.png", and
        // "" tries the path as given.
        fs::path candidate = root_ / fs::path(std::string(path) + ext);
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    logOnce("resource-missing:" + std::string(path),
            "resource '" + std::string(path) + "' not found under " + root_.string());
    return std::nullopt;
}

std::optional<std::string> readFile(const fs::path& file, std::size_t maxBytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // In blocks, not a character at a time: a file that grows or shrinks meanwhile is read
    // as far as it goes.
    std::string data;
    char block[16384];
    while (data.size() < maxBytes &&
           in.read(block, static_cast<std::streamsize>(
                              std::min<std::size_t>(sizeof block, maxBytes - data.size())))
                   .gcount() > 0)
        data.append(block, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return std::nullopt;
    return data;
}

std::optional<std::string> Resources::text(std::string_view path) const {
    auto file = locate(path, {".xml", ".txt", ".json", ""});
    if (!file) return std::nullopt;
    return readFile(*file);
}

std::optional<std::vector<std::uint8_t>> Resources::bytes(
    std::string_view path, std::initializer_list<const char*> extensions) const {
    return head(path, extensions, SIZE_MAX);
}

std::optional<std::vector<std::uint8_t>> Resources::head(
    std::string_view path, std::initializer_list<const char*> extensions,
    std::size_t maxBytes) const {
    auto file = locate(path, extensions);
    if (!file) return std::nullopt;
    auto data = readFile(*file, maxBytes);
    if (!data) return std::nullopt;
    return std::vector<std::uint8_t>(data->begin(), data->end());
}

}  // namespace eng
