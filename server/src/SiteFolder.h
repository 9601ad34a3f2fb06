// The game's page for browsers (the folder scripts/web builds), served at "/" beside the
// endpoints, from the same origin. Every file is read once, at start: a request is answered
// from memory. A file "X.gz" beside "X" is X compressed, sent to browsers that take gzip.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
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
        std::string etag;          // quoted, from the bytes
        std::time_t modified = 0;  // the file's time when it was read, whole seconds
        std::string lastModified;  // the same as an HTTP date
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

// Whether an Accept-Encoding field takes gzip: named, or "*" when it is not named, with a
// weight above zero ("gzip;q=0" refuses it).
bool acceptsGzip(std::string_view acceptEncoding);

// Whether an If-None-Match field names the tag ("*" names any; weak tags match their strong
// form, as a GET compares them).
bool etagListed(std::string_view ifNoneMatch, std::string_view etag);

// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT"), and back; none for anything else.
std::string httpDate(std::time_t time);
std::optional<std::time_t> parseHttpDate(std::string_view text);

}  // namespace hoops::server
