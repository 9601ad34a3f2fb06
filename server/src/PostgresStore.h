// The PostgreSQL backend of the score store, through libpq: several server processes may
// share one database; each submission batch is one transaction sent as one pipeline.
#pragma once

#include <memory>
#include <string>

#include "ScoreStore.h"

namespace hoops::server {

// Connects with a libpq URL ("postgresql://user@host:port/db") and creates the schema
// when missing. Throws StoreError (without the password) when the database cannot be used.
std::unique_ptr<ScoreStore> openPostgresStore(const std::string& url, StoreOptions options = {});

// The URL with any password replaced by "***", for messages.
std::string redactedUrl(const std::string& url);

}  // namespace hoops::server
