#include "ScoreStore.h"

#include <openssl/evp.h>

#include "PostgresStore.h"
#include "SqliteStore.h"

namespace hoops::server {

std::string replayDigest(std::string_view replay) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(replay.data(), replay.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        throw StoreError("the replay's digest could not be computed");
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * size);
    for (unsigned int i = 0; i < size; ++i) {
        hex += DIGITS[digest[i] >> 4];
        hex += DIGITS[digest[i] & 15];
    }
    return hex;
}

std::unique_ptr<ScoreStore> openScoreStore(const std::string& url, StoreOptions options) {
    if (url.starts_with("sqlite:")) {
        auto path = url.substr(7);
        if (path.empty()) throw StoreError("the database URL " + url + " names no file");
        return openSqliteStore(path, options);
    }
    if (url.starts_with("postgresql://") || url.starts_with("postgres://")) {
        return openPostgresStore(url, options);
    }
    throw StoreError("the database URL " + redactedUrl(url) +
                     " is neither sqlite:PATH nor postgresql://...");
}

}  // namespace hoops::server
