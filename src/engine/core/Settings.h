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

    // Applies a TOML file over the current values. An unknown key or a value of the wrong
    // type is an error naming the file and the key; nothing is applied then.
    bool loadFile(const std::filesystem::path& file, std::string& error);
    bool loadString(const std::string& toml, const std::string& sourceName, std::string& error);

    std::string getString(const std::string& key) const;
    std::int64_t getInt(const std::string& key) const;
    bool getBool(const std::string& key) const;

    // Changes one known setting (tests, the developer options); false for an unknown key or type.
    bool set(const std::string& key, Value value);

    const std::map<std::string, Value>& all() const { return values_; }

  private:
    std::map<std::string, Value> values_;
};

}  // namespace eng
