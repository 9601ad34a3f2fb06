// Country flags by English country name, as the game writes them: the name → ISO 3166
// alpha-2 table and the 64x48 PNGs that the build makes from the flag SVGs, all held in
// memory from the start.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace hoops::server {

class CountryFlags {
  public:
    // Reads `folder`/countries.tsv (lines "alpha-2 TAB name") and `folder`/<alpha-2>.png.
    // Throws std::runtime_error naming the file that is missing or unreadable.
    explicit CountryFlags(const std::filesystem::path& folder);

    // The PNG of the named country, or null. The table's names and a list of common
    // aliases ("Russia", "USA") match without regard to letter case or Latin diacritics;
    // '_' and '-' match a space ("united_kingdom" is "United Kingdom") and a leading
    // "The " is optional.
    const std::string* flagPng(std::string_view country) const;

    std::size_t size() const { return mPngByName.size(); }

  private:
    static std::u32string key(std::string_view name);

    std::unordered_map<std::string, std::string> mPngByCode;
    std::unordered_map<std::u32string, const std::string*> mPngByName;
};

}  // namespace hoops::server
