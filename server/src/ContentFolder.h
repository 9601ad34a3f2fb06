// The folder of static documents the game downloads (promotion list and pictures, the ad
// configuration), served read-only: nothing outside the folder is ever read.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace hoops::server {

class ContentFolder {
  public:
    // Throws std::runtime_error when `root` is not a folder.
    explicit ContentFolder(const std::filesystem::path& root);

    enum class Status { Found, NotFound, Refused };

    struct File {
        std::string bytes;
        std::string contentType;
    };

    // Reads the file at the decoded URL path `urlPath` ("/a/b.png"). Refused: a path with
    // ".", ".." or hidden segments, a backslash or an empty segment. NotFound: no such
    // regular file inside the folder, also when a symbolic link leads out of it.
    Status read(std::string_view urlPath, File& file) const;

    const std::filesystem::path& root() const { return mRoot; }

  private:
    std::filesystem::path mRoot;
};

}  // namespace hoops::server
