#include "engine/core/Prefs.h"

#include <chrono>
#include <system_error>

#include <sqlite3.h>

#include "engine/core/Log.h"

namespace eng {
namespace fs = std::filesystem;

namespace {

std::string sqliteError(sqlite3* db, int rc) {
    return db ? std::string(sqlite3_errmsg(db)) : std::string(sqlite3_errstr(rc));
}

}  // namespace

std::unique_ptr<Prefs> Prefs::inMemory() {
    auto p = std::unique_ptr<Prefs>(new Prefs());
    return p;
}

std::unique_ptr<Prefs> Prefs::open(const fs::path& file, std::string* message) {
    auto p = std::unique_ptr<Prefs>(new Prefs());
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::string error;
    if (p->openDb(file, error)) return p;
    p->closeDb();

    // Never write over a file we could not read: keep it aside for the player (or us) to
    // recover, and start with defaults.
    const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    fs::path aside = file;
    aside += ".corrupt-" + std::to_string(stamp);
    std::string note;
    fs::rename(file, aside, ec);
    if (!ec) {
        for (const char* suffix : {"-wal", "-shm"}) {
            fs::path side = file;
            side += suffix;
            fs::path sideAside = aside;
            sideAside += suffix;
            std::error_code ignore;
            if (fs::exists(side, ignore)) fs::rename(side, sideAside, ignore);
        }
        note = "preferences file " + file.string() + " could not be read (" + error +
               "); it was moved to " + aside.string() +
               " and the game starts with default settings";
        std::string again;
        if (!p->openDb(file, again)) {
            p->closeDb();
            note += "; a new file could not be created either (" + again +
                    "), so settings last for this run only";
        }
    } else {
        note = "preferences file " + file.string() + " could not be read (" + error +
               ") nor moved aside (" + ec.message() +
               "); it is left untouched and settings last for this run only";
    }
    logWarn("{}", note);
    if (message) *message = note;
    return p;
}

Prefs::~Prefs() {
    closeDb();
}

void Prefs::closeDb() {
    if (upsert_) sqlite3_finalize(upsert_);
    if (erase_) sqlite3_finalize(erase_);
    upsert_ = erase_ = nullptr;
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    file_.clear();
}

bool Prefs::exec(const char* sql, std::string& error) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        error = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        return false;
    }
    return true;
}

bool Prefs::openDb(const fs::path& file, std::string& error) {
    std::error_code ec;
    if (fs::exists(file, ec) && !fs::is_regular_file(file, ec)) {
        error = "it is not a regular file";
        return false;
    }
    const int rc =
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        error = sqliteError(db_, rc);
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    // WAL with synchronous=FULL: a commit is on disk when it returns, and a crash mid-write
    // leaves the last committed state.
    if (!exec("PRAGMA journal_mode=WAL", error) || !exec("PRAGMA synchronous=FULL", error))
        return false;
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK) {
        error = sqliteError(db_, 0);
        return false;
    }
    const int step = sqlite3_step(check);
    const std::string verdict = step == SQLITE_ROW && sqlite3_column_text(check, 0)
                                    ? reinterpret_cast<const char*>(sqlite3_column_text(check, 0))
                                    : "";
    sqlite3_finalize(check);
    if (verdict != "ok") {
        error = verdict.empty() ? sqliteError(db_, step) : "integrity check: " + verdict;
        return false;
    }
    if (!exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) "
              "WITHOUT ROWID",
              error))
        return false;

    sqlite3_stmt* all = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM prefs", -1, &all, nullptr) != SQLITE_OK) {
        error = sqliteError(db_, 0);
        return false;
    }
    std::unordered_map<std::string, PrefValue> loaded;
    int r;
    while ((r = sqlite3_step(all)) == SQLITE_ROW) {
        const char* k = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
        if (!k) continue;
        if (sqlite3_column_type(all, 1) == SQLITE_INTEGER) {
            loaded[k] = static_cast<std::int32_t>(sqlite3_column_int64(all, 1));
        } else {
            const unsigned char* v = sqlite3_column_text(all, 1);
            loaded[k] = std::string(v ? reinterpret_cast<const char*>(v) : "");
        }
    }
    sqlite3_finalize(all);
    if (r != SQLITE_DONE) {
        error = sqliteError(db_, r);
        return false;
    }
    if (sqlite3_prepare_v2(db_,
                           "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                           "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                           -1, &upsert_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &erase_, nullptr) !=
            SQLITE_OK) {
        error = sqliteError(db_, 0);
        return false;
    }
    values_ = std::move(loaded);
    file_ = file;
    return true;
}

std::int32_t Prefs::getInt(const std::string& key, std::int32_t fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (const auto* i = std::get_if<std::int32_t>(&it->second)) return *i;
    return fallback;
}

std::string Prefs::getString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (const auto* s = std::get_if<std::string>(&it->second)) return *s;
    return fallback;
}

std::optional<PrefValue> Prefs::get(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool Prefs::bindAndStep(sqlite3_stmt* stmt, const std::string& key, const PrefValue* value,
                        std::string& error) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (value) {
        if (const auto* i = std::get_if<std::int32_t>(value)) {
            sqlite3_bind_int64(stmt, 2, *i);
        } else {
            const std::string& s = std::get<std::string>(*value);
            sqlite3_bind_text(stmt, 2, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        }
    }
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) {
        error = sqliteError(db_, rc);
        return false;
    }
    return true;
}

bool Prefs::write(const std::string& key, const PrefValue& value) {
    values_[key] = value;
    bool ok = true;
    if (db_) {
        std::string error;
        ok = bindAndStep(upsert_, key, &value, error);
        if (!ok) logError("preference '{}' could not be saved: {}", key, error);
    }
    if (onWrite) onWrite(key, value);
    return ok;
}

bool Prefs::setInt(const std::string& key, std::int32_t value) {
    return write(key, value);
}

bool Prefs::setString(const std::string& key, const std::string& value) {
    return write(key, value);
}

bool Prefs::deleteKey(const std::string& key) {
    values_.erase(key);
    bool ok = true;
    if (db_) {
        std::string error;
        ok = bindAndStep(erase_, key, nullptr, error);
        if (!ok) logError("preference '{}' could not be deleted: {}", key, error);
    }
    if (onWrite) onWrite(key, std::nullopt);
    return ok;
}

bool Prefs::setMany(const std::vector<std::pair<std::string, PrefValue>>& values) {
    bool ok = true;
    if (db_) {
        std::string error;
        ok = exec("BEGIN IMMEDIATE", error);
        for (std::size_t i = 0; ok && i < values.size(); ++i)
            ok = bindAndStep(upsert_, values[i].first, &values[i].second, error);
        if (ok) ok = exec("COMMIT", error);
        if (!ok) {
            std::string ignore;
            exec("ROLLBACK", ignore);
            logError("{} preferences could not be saved together: {}", values.size(), error);
        }
    }
    for (const auto& [k, v] : values) {
        values_[k] = v;
        if (onWrite) onWrite(k, v);
    }
    return ok;
}

}  // namespace eng
