// The game's page for browsers (the folder scripts/web builds), served at "/" beside the
// endpoints, from the same origin. Every file is read once, at start: a request is answered
// from memory. A file "X.gz" beside "X" is X compressed, sent to browsers that take gzip.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace hoops::server {

class SiteFolder {
  public:
    struct File {
        std::string bytes;
        std::string gzip;  // empty: none beside it
        std::string contentType;
        std::string etag;  // quoted, from the bytes
    };

    // Reads the folder's files (hidden ones and those reached through a link out of it are
    // left out); throws std::runtime_error when `root` is not a folder, has no index.html,
    // or holds more than the server keeps in memory.
    explicit SiteFolder(const std::filesystem::path& root);

    // The file at the decoded URL path ("/" is "/index.html"), or null.
    const File* find(std::string_view urlPath) const;
    std::size_t size() const { return mFiles.size(); }

    static constexpr std::uintmax_t MAX_BYTES = 256 * 1024 * 1024;  // all files together

  private:
    std::unordered_map<std::string, File> mFiles;  // by URL path
};

}  // namespace hoops::server
