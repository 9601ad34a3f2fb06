// The values the build fixes (server addresses, store and social addresses, the support
// mail, ad ids, network limits), overridable by a TOML file given with --settings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace eng {

class Settings {
  public:
    using Value = std::variant<std::int64_t, std::string, bool>;

    // The compiled defaults.
    Settings();

    // The values an integer setting may take, both ends included.
    struct Range {
        std::int64_t min = 0;
        std::int64_t max = 0;
    };

    // Applies a TOML file over the current values. An unknown key, a value of the wrong
    // type or an integer outside its range is an error naming the file and the key (and
    // the range); nothing is applied then.
    bool loadFile(const std::filesystem::path& file, std::string& error);
    bool loadString(const std::string& toml, const std::string& sourceName, std::string& error);

    std::string getString(const std::string& key) const;
    std::int64_t getInt(const std::string& key) const;
    bool getBool(const std::string& key) const;

    // Changes one known setting (tests, the developer options); false for an unknown key or
    // type, or an integer outside its range.
    bool set(const std::string& key, Value value);

    // The range of an integer setting; none for another key.
    std::optional<Range> range(const std::string& key) const;

    const std::map<std::string, Value>& all() const { return values_; }

  private:
    void defineInt(const std::string& key, std::int64_t value, Range range);

    std::map<std::string, Value> values_;
    std::map<std::string, Range> ranges_;
};

}  // namespace eng
