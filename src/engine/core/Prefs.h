// Stored preferences: integer and string values under text keys, in one SQLite file in the
// data directory. Reads come from memory; every write is committed before it returns.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

using PrefValue = std::variant<std::int32_t, std::string>;

class Prefs {
  public:
    // Opens (or creates) the file. A damaged file (not a database, corrupt) is moved aside as
    // "<name>.corrupt-<unix time>" and a fresh one is started. A file that cannot be written
    // (a full disk, a read-only folder, an I/O error) stays as it is: what can be read of it
    // is loaded and changes live in memory for this run only. The message says which.
    static std::unique_ptr<Prefs> open(const std::filesystem::path& file,
                                       std::string* message = nullptr);
    // Preferences that are never written to disk (tests, benchmarks).
    static std::unique_ptr<Prefs> inMemory();
    ~Prefs();

    // An integer read of a key that holds a string answers the default, and vice versa.
    std::int32_t getInt(const std::string& key, std::int32_t fallback = 0) const;
    std::string getString(const std::string& key, const std::string& fallback = "") const;
    bool hasKey(const std::string& key) const { return values_.contains(key); }
    std::optional<PrefValue> get(const std::string& key) const;

    // Each answers whether the value reached the disk (always true for inMemory()). On a
    // failed write the value is still kept in memory for this run, and the failure is logged
    // with the key; a file that could not be written at open takes no writes at all.
    bool setInt(const std::string& key, std::int32_t value);
    bool setString(const std::string& key, const std::string& value);
    bool deleteKey(const std::string& key);
    // Writes all pairs in one transaction: all of them reach the disk, or none.
    bool setMany(const std::vector<std::pair<std::string, PrefValue>>& values);

    // Writes that failed (a full disk) are kept to be written again: retryUnsaved() tries
    // them all in one transaction and answers whether none is left. Nothing is logged for a
    // retry that fails again. A file that could not be written at open keeps none.
    bool hasUnsaved() const { return !pending_.empty(); }
    bool retryUnsaved();

    const std::filesystem::path& file() const { return file_; }
    bool persistent() const { return !file_.empty(); }

    // Called after every write with the key and the new value (none for a delete).
    std::function<void(const std::string&, const std::optional<PrefValue>&)> onWrite;

  private:
    enum class OpenResult { Ok, Damaged, Unwritable };

    Prefs() = default;
    OpenResult openDb(const std::filesystem::path& file, std::string& error);
    std::string moveAside(const std::filesystem::path& file, const std::string& error);
    std::string openUnwritable(const std::filesystem::path& file, const std::string& error);
    bool loadReadOnly(const std::filesystem::path& file, std::string& error);
    bool write(const std::string& key, const PrefValue& value);
    // Keeps a failed write for retryUnsaved(), or forgets the key once a write of it is saved.
    void remember(const std::string& key, const std::optional<PrefValue>& value, bool saved);
    bool bindAndStep(sqlite3_stmt* stmt, const std::string& key, const PrefValue* value,
                     std::string& error);
    bool exec(const char* sql, std::string& error);
    void closeDb();

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    std::unordered_map<std::string, PrefValue> values_;
    bool unsaved_ = false;  // a file was asked for, but writes cannot reach it this run
    // Failed writes by key, the latest value (none: a delete), in the order of their keys.
    std::map<std::string, std::optional<PrefValue>> pending_;
};

}  // namespace eng
