#include "ScoreStore.h"

#include "PostgresStore.h"
#include "SqliteStore.h"

namespace hoops::server {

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
