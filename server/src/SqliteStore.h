// The SQLite backend of the score store: one file in WAL mode, every commit synced to
// disk before it is reported.
#pragma once

#include <memory>
#include <string>

#include "ScoreStore.h"

namespace hoops::server {

// Opens (or creates) the database file at `path`. A file that is not a sound SQLite
// database is refused with a StoreError naming the path; it is never written to.
std::unique_ptr<ScoreStore> openSqliteStore(const std::string& path, StoreOptions options = {});

}  // namespace hoops::server
