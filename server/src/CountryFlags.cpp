#include "CountryFlags.h"

#include <locale.h>
#include <clocale>
#include <cwctype>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "TextRules.h"

namespace hoops::server {
namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Unicode lower-casing from the C library's UTF-8 locale, independent of the process's own
// locale ("ÅLAND ISLANDS" must find "Åland Islands").
locale_t utf8Locale() {
    static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return locale;
}

// Names players type for a country that the ISO table spells otherwise (the table's own
// "name", "official_name" and "common_name" are all known already). Alpha-2 code, name.
constexpr std::pair<const char*, const char*> ALIASES[] = {
    {"ru", "Russia"},
    {"us", "USA"},
    {"us", "US"},
    {"us", "America"},
    {"gb", "UK"},
    {"gb", "Great Britain"},
    {"gb", "Britain"},
    {"kr", "Korea"},
    {"kr", "Republic of Korea"},
    {"kp", "DPRK"},
    {"cz", "Czech"},
    {"tr", "Turkey"},
    {"mk", "Macedonia"},
    {"mk", "Republic of Macedonia"},
    {"ps", "Palestine"},
    {"ae", "UAE"},
    {"nl", "Holland"},
    {"bn", "Brunei"},
    {"cd", "DR Congo"},
    {"cd", "DRC"},
    {"cd", "Democratic Republic of the Congo"},
    {"cd", "Congo-Kinshasa"},
    {"cg", "Congo-Brazzaville"},
    {"ci", "Ivory Coast"},
    {"cv", "Cape Verde"},
    {"sz", "Swaziland"},
    {"tl", "East Timor"},
    {"mm", "Burma"},
    {"va", "Vatican"},
    {"va", "Vatican City"},
    {"va", "Holy See"},
    {"fk", "Falkland Islands"},
    {"fm", "Micronesia"},
    {"ax", "Aland"},
};

// The Latin-1 letters with a diacritic, lower-cased, and the letter they fold to, so that
// "Cote d'Ivoire" and "Turkiye" find the table's "Côte d'Ivoire" and "Türkiye".
char32_t withoutDiacritic(char32_t c) {
    if (c < 0xE0 || c > 0xFF) return c;
    static constexpr char32_t FOLDED[] = U"aaaaaa\u00e6ceeeeiiii\u00f0nooooo\u00f7ouuuuy\u00fey";
    return FOLDED[c - 0xE0];
}

}  // namespace

CountryFlags::CountryFlags(const std::filesystem::path& folder) {
    auto table = folder / "countries.tsv";
    std::istringstream lines(readFile(table));
    std::string line;
    while (std::getline(lines, line)) {
        auto tab = line.find('\t');
        if (line.empty()) continue;
        if (tab == std::string::npos)
            throw std::runtime_error(table.string() + ": line without tab");
        auto code = line.substr(0, tab);
        auto png = mPngByCode.find(code);
        if (png == mPngByCode.end()) {
            png = mPngByCode.emplace(code, readFile(folder / (code + ".png"))).first;
        }
        mPngByName.emplace(key(line.substr(tab + 1)), &png->second);
    }
    if (mPngByName.empty()) throw std::runtime_error(table.string() + " lists no country");
    // After the table, so that an alias never takes a name the table itself gives.
    for (auto [code, alias] : ALIASES) {
        if (auto png = mPngByCode.find(code); png != mPngByCode.end()) {
            mPngByName.emplace(key(alias), &png->second);
        }
    }
}

const std::string* CountryFlags::flagPng(std::string_view country) const {
    auto found = mPngByName.find(key(country));
    return found == mPngByName.end() ? nullptr : found->second;
}

std::u32string CountryFlags::key(std::string_view name) {
    auto points = decodeUtf8(name).value_or(std::u32string());
    for (auto& c : points) {
        if (c == '_' || c == '-') {
            c = ' ';
        } else if (c == U'\u2019') {
            c = '\'';  // a typographic apostrophe
        } else if (utf8Locale()) {
            c = static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8Locale()));
            c = withoutDiacritic(c);
        }
    }
    // "The Gambia" is "Gambia"; the table's "the State of Eritrea" is "State of Eritrea".
    constexpr std::u32string_view ARTICLE = U"the ";
    if (points.starts_with(ARTICLE) && points.size() > ARTICLE.size()) {
        points.erase(0, ARTICLE.size());
    }
    return points;
}

}  // namespace hoops::server
