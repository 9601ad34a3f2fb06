#include "engine/core/Prefs.h"

#include <chrono>
#include <cstring>
#include <system_error>

#include <sqlite3.h>

#include "engine/core/Log.h"
#include "engine/core/Page.h"

namespace eng {
namespace fs = std::filesystem;

namespace {

// With a connection this is the text of its latest error, so ask before another call on it
// replaces that error. Without one, rc alone has to supply the text.
std::string sqliteError(sqlite3* db, int rc) {
    return db ? std::string(sqlite3_errmsg(db)) : std::string(sqlite3_errstr(rc));
}

// In a browser the file lives in memory and the page copies its folder to the browser's
// storage (IndexedDB): after each write that reached the file, the copy is made at once.
void stored(bool wrote) {
#if defined(__EMSCRIPTEN__)
    if (wrote) hoops_page_store();
#else
    (void)wrote;
#endif
}

// Real damage, as opposed to a disk that cannot take writes (full, read-only, failing).
bool damaged(int rc) {
    // An extended result code keeps its primary code in the low byte: SQLITE_CORRUPT_VTAB is 267,
    // and 267 & 0xff gives 11, SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A path as a file: URI: the characters a URI reads as more than a name are percent-encoded.
std::string uriPath(const fs::path& file) {
    const std::string path = fs::absolute(file).string();
    std::string out;
    constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : path) {
        // A bare '?' would start the parameters and '#' a fragment, while '%' starts an escape.
        // The range tests add control characters, the space and bytes outside ASCII.
        if (c == '%' || c == '?' || c == '#' || c == '&' || c == '=' ||
            static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) >= 0x7f) {
            out += '%';
            // High four bits first, then the low four: a space, 0x20, becomes "%20". The cast
            // keeps the index from going negative where char is signed.
            out += kHex[static_cast<unsigned char>(c) >> 4];
            out += kHex[static_cast<unsigned char>(c) & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// Every stored pair; SQLITE_OK or the failing step's result.
int readAll(sqlite3* db, std::unordered_map<std::string, PrefValue>& loaded) {
    sqlite3_stmt* all = nullptr;
    int r = sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &all, nullptr);
    // A failed prepare leaves the statement null, so there is nothing to finalize on this path.
    if (r != SQLITE_OK) return sqlite3_extended_errcode(db);
    while ((r = sqlite3_step(all)) == SQLITE_ROW) {
        const char* k = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
        if (!k) continue;
        // The stored type picks the variant's alternative, and with it which getter will answer.
        // Whatever is not an integer is read as text.
        if (sqlite3_column_type(all, 1) == SQLITE_INTEGER) {
            loaded[k] = static_cast<std::int32_t>(sqlite3_column_int64(all, 1));
        } else {
            const unsigned char* v = sqlite3_column_text(all, 1);
            loaded[k] = std::string(v ? reinterpret_cast<const char*>(v) : "");
        }
    }
    sqlite3_finalize(all);
    // Rows end with SQLITE_DONE; any other end is a failed read, and the map may then hold only
    // part of the table, so callers adopt it only on SQLITE_OK.
    return r == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db);
}

}  // namespace

// With db_ null and unsaved_ false, writes touch only the map and still report success.
std::unique_ptr<Prefs> Prefs::inMemory() {
    auto p = std::unique_ptr<Prefs>(new Prefs());
    return p;
}

// The result is never null: each failure still yields usable preferences, and the message is set
// only when something went wrong.
std::unique_ptr<Prefs> Prefs::open(const fs::path& file, std::string* message) {
    auto p = std::unique_ptr<Prefs>(new Prefs());
    std::error_code ec;
    // The error is not looked at here: if the folder could not be made, opening the file fails
    // next and reports it.
    fs::create_directories(file.parent_path(), ec);
    std::string error;
    const OpenResult result = p->openDb(file, error);
    if (result == OpenResult::Ok) return p;
    // openDb can fail with the connection and a statement still open; they are released before the
    // file is renamed or opened another way.
    p->closeDb();
    std::string note =
        result == OpenResult::Damaged ? p->moveAside(file, error) : p->openUnwritable(file, error);
    logWarn("{}", note);
    if (message) *message = note;
    return p;
}

std::string Prefs::moveAside(const fs::path& file, const std::string& error) {
    // Never write over a file we could not read: keep it aside for the player (or us) to
    // recover, and start with defaults.
    const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    fs::path aside = file;
    // A file "prefs.db" at second 1700000000 becomes "prefs.db.corrupt-1700000000", in the same
    // folder.
    aside += ".corrupt-" + std::to_string(stamp);
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) {
        unsaved_ = true;
        return "preferences file " + file.string() + " is damaged (" + error +
               ") and could not be moved aside (" + ec.message() +
               "); it is left untouched and settings last for this run only";
    }
    // SQLite finds these side files by the database's name plus the suffix. They move along so
    // that they stay with the data they belong to and do not sit beside the fresh database.
    for (const char* suffix : {"-wal", "-shm"}) {
        fs::path side = file;
        side += suffix;
        fs::path sideAside = aside;
        sideAside += suffix;
        std::error_code ignore;
        if (fs::exists(side, ignore)) fs::rename(side, sideAside, ignore);
    }
    std::string note = "preferences file " + file.string() + " is damaged (" + error +
                       "); it was moved to " + aside.string() +
                       " and the game starts with default settings";
    std::string again;
    // The old name is free now, so this creates an empty database. A second failure of either kind
    // ends in memory-only settings rather than another move.
    if (openDb(file, again) != OpenResult::Ok) {
        closeDb();
        unsaved_ = true;
        note += "; a new file could not be created either (" + again +
                "), so settings last for this run only";
    }
    return note;
}

std::string Prefs::openUnwritable(const fs::path& file, const std::string& error) {
    // The disk is full, read-only or failing: the file may be perfectly good, so it stays
    // where it is, and whatever can still be read of it is loaded.
    unsaved_ = true;
    const std::string head =
        "preferences file " + file.string() + " cannot be written (" + error + ")";
    std::error_code ec;
    // With no file there is nothing to load, and the values stay empty.
    if (!fs::exists(file, ec)) return head + "; settings last for this run only";
    std::string readError;
    if (!loadReadOnly(file, readError))
        return head + " nor read (" + readError +
               "); it is left untouched and settings last for this run only";
    return head + "; its " + std::to_string(values_.size()) +
           " stored values are loaded and changes last for this run only";
}

bool Prefs::loadReadOnly(const fs::path& file, std::string& error) {
    // First as a reader that still honours a write-ahead log left by an unclean exit; where
    // even that needs space or a writable folder, the main file alone, taken as it is.
    const std::string uri = "file:" + uriPath(file);
    // immutable=1 makes SQLite skip locking and ignore the write-ahead log, so changes still only
    // in that log are not seen; hence it comes second.
    for (const std::string& name : {uri + "?mode=ro", uri + "?mode=ro&immutable=1"}) {
        sqlite3* db = nullptr;
        int rc =
            sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        // Made anew for each attempt, so rows from a first read that broke off do not mix with the
        // second.
        std::unordered_map<std::string, PrefValue> loaded;
        if (rc == SQLITE_OK) rc = readAll(db, loaded);
        if (rc == SQLITE_OK) {
            sqlite3_close(db);
            values_ = std::move(loaded);
            return true;
        }
        // Taken before the close, since the text belongs to the connection. If both attempts fail,
        // the caller gets the second one's error.
        error = sqliteError(db, rc);
        sqlite3_close(db);
    }
    return false;
}

Prefs::~Prefs() {
    closeDb();
}

// Statements go first, because sqlite3_close refuses a connection that still has some. Nulling the
// pointers allows repeated calls, as when a failed open is followed by the destructor. The loaded
// values and unsaved_ are left alone.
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
        // SQLite allocated this text, so it is copied into the string above and then given back to
        // SQLite's own allocator.
        sqlite3_free(err);
        return false;
    }
    return true;
}

// Goes from cheap checks to costly ones and assigns values_ and file_ only after the last step, so
// a failure leaves both unchanged. On failure db_ and a prepared statement may remain, and the
// caller must run closeDb before trying again.
Prefs::OpenResult Prefs::openDb(const fs::path& file, std::string& error) {
    std::error_code ec;
    // A path that does not exist passes, as it will be created. A folder in its place counts as
    // damage, so it is moved aside too.
    if (fs::exists(file, ec) && !fs::is_regular_file(file, ec)) {
        error = "it is not a regular file";
        return OpenResult::Damaged;
    }
    // Each step's failure is damage only when SQLite says the file is not a database or is
    // corrupt; anything else is the disk's doing.
    const auto failed = [&](int rc) {
        error = sqliteError(db_, rc);
        // The connection's extended code is preferred to rc, which serves only when no handle was
        // made.
        if (damaged(db_ ? sqlite3_extended_errcode(db_) : rc)) return OpenResult::Damaged;
        // The system's own word says which: "No space left on device", "Read-only file system".
        if (const int code = db_ ? sqlite3_system_errno(db_) : 0)
            error += std::string(": ") + std::strerror(code);
        return OpenResult::Unwritable;
    };
    int rc =
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    // A folder that is not writable opens the file read-only without a word.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        error = "the file or its folder is read-only";
        return OpenResult::Unwritable;
    }
    // Waits up to 2000 ms for another connection's lock before a step fails as busy.
    sqlite3_busy_timeout(db_, 2000);
    // WAL with synchronous=FULL: a commit is on disk when it returns, and a crash mid-write
    // leaves the last committed state.
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"})
        if ((rc = sqlite3_exec(db_, pragma, nullptr, nullptr, nullptr)) != SQLITE_OK)
            return failed(rc);
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK)
        return failed(sqlite3_extended_errcode(db_));
    // A sound file answers with one row, "ok"; otherwise the rows describe problems, and the first
    // is enough. No row at all means the check itself failed, so the error code decides between
    // damage and a disk fault.
    const int step = sqlite3_step(check);
    const std::string verdict = step == SQLITE_ROW && sqlite3_column_text(check, 0)
                                    ? reinterpret_cast<const char*>(sqlite3_column_text(check, 0))
                                    : "";
    sqlite3_finalize(check);
    if (verdict.empty()) return failed(sqlite3_extended_errcode(db_));
    if (verdict != "ok") {
        error = "integrity check: " + verdict;
        return OpenResult::Damaged;
    }
    // The value column has no declared type, so SQLite keeps what was bound: the string "12" stays
    // text and does not come back as an integer.
    if ((rc = sqlite3_exec(db_,
                           "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, "
                           "value NOT NULL) WITHOUT ROWID",
                           nullptr, nullptr, nullptr)) != SQLITE_OK)
        return failed(rc);
    std::unordered_map<std::string, PrefValue> loaded;
    if ((rc = readAll(db_, loaded)) != SQLITE_OK) return failed(rc);
    // The conflict clause lets one statement both add a key and replace its value. Both statements
    // stay prepared until closeDb.
    if (sqlite3_prepare_v2(db_,
                           "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                           "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                           -1, &upsert_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &erase_, nullptr) !=
            SQLITE_OK)
        return failed(sqlite3_extended_errcode(db_));
    values_ = std::move(loaded);
    file_ = file;
    return OpenResult::Ok;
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

// Needs an open connection. A null value is for the delete statement, which has only the key
// parameter.
bool Prefs::bindAndStep(sqlite3_stmt* stmt, const std::string& key, const PrefValue* value,
                        std::string& error) {
    // A statement must be reset before it can be bound again, and a reset keeps the old bindings,
    // so they are cleared separately.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (value) {
        if (const auto* i = std::get_if<std::int32_t>(value)) {
            sqlite3_bind_int64(stmt, 2, *i);
        } else {
            const std::string& s = std::get<std::string>(*value);
            // SQLITE_TRANSIENT makes SQLite take its own copy, and the explicit length keeps null
            // bytes inside the string.
            sqlite3_bind_text(stmt, 2, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        }
    }
    const int rc = sqlite3_step(stmt);
    // Ends the run at once, whether it worked or not, so the statement does not stay active
    // between writes.
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) {
        error = sqliteError(db_, rc);
        return false;
    }
    return true;
}

bool Prefs::write(const std::string& key, const PrefValue& value) {
    values_[key] = value;
    bool ok = !unsaved_;
    if (db_) {
        std::string error;
        ok = bindAndStep(upsert_, key, &value, error);
        if (!ok) logError("preference '{}' could not be saved: {}", key, error);
        stored(ok);
        remember(key, value, ok);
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
    bool ok = !unsaved_;
    if (db_) {
        std::string error;
        ok = bindAndStep(erase_, key, nullptr, error);
        if (!ok) logError("preference '{}' could not be deleted: {}", key, error);
        stored(ok);
        remember(key, std::nullopt, ok);
    }
    if (onWrite) onWrite(key, std::nullopt);
    return ok;
}

bool Prefs::setMany(const std::vector<std::pair<std::string, PrefValue>>& values) {
    bool ok = !unsaved_;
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
        stored(ok);
        for (const auto& [k, v] : values) remember(k, v, ok);
    }
    for (const auto& [k, v] : values) {
        values_[k] = v;
        if (onWrite) onWrite(k, v);
    }
    return ok;
}

void Prefs::remember(const std::string& key, const std::optional<PrefValue>& value, bool saved) {
    if (saved)
        pending_.erase(key);
    else
        pending_[key] = value;
}

bool Prefs::retryUnsaved() {
    if (pending_.empty()) return true;
    if (!db_) return false;
    std::string error;
    bool ok = exec("BEGIN IMMEDIATE", error);
    for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) {
        const PrefValue* value = it->second ? &*it->second : nullptr;
        ok = bindAndStep(value ? upsert_ : erase_, it->first, value, error);
    }
    if (ok) ok = exec("COMMIT", error);
    if (!ok) {
        std::string ignore;
        exec("ROLLBACK", ignore);
        return false;
    }
    stored(true);
    logInfo("{} preferences that could not be saved before are saved now", pending_.size());
    pending_.clear();
    return true;
}

}  // namespace eng
