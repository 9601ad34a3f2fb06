// Resources by path without extension ("xml/lang_English", "Ball/1"), under one root folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Resources {
  public:
    explicit Resources(std::filesystem::path root) : root_(std::move(root)) {}

    // The root used when none is given: "assets" next to the executable, else the installed
    // share directory.
    static std::filesystem::path defaultRoot();
    // The folder of the running program.
    static std::filesystem::path executableDir();

    const std::filesystem::path& root() const { return root_; }

    // The file for a resource path, trying the extensions in order. A missing resource
    // answers none and is logged once; a path that climbs out of the root is refused.
    std::optional<std::filesystem::path> locate(
        std::string_view path, std::initializer_list<const char*> extensions) const;
    std::optional<std::string> text(std::string_view path) const;
    std::optional<std::vector<std::uint8_t>> bytes(std::string_view path,
                                                   std::initializer_list<const char*> extensions = {
                                                       ".png", ".ogg", ".wav", ".ttf", ".bin",
                                                       ""}) const;

    // The first `maxBytes` bytes of the file (all of it when shorter): enough to read a
    // picture's size without reading its pixels.
    std::optional<std::vector<std::uint8_t>> head(std::string_view path,
                                                  std::initializer_list<const char*> extensions,
                                                  std::size_t maxBytes) const;

    static bool isSafePath(std::string_view path);

  private:
    std::filesystem::path root_;
};

// The file's bytes, at most `maxBytes` of them.
std::optional<std::string> readFile(const std::filesystem::path& file,
                                    std::size_t maxBytes = SIZE_MAX);

}  // namespace eng
