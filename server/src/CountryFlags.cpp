#include "CountryFlags.h"

#include <locale.h>
#include <clocale>
#include <cwctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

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
}

const std::string* CountryFlags::flagPng(std::string_view country) const {
    auto found = mPngByName.find(key(country));
    return found == mPngByName.end() ? nullptr : found->second;
}

std::u32string CountryFlags::key(std::string_view name) {
    auto points = decodeUtf8(name).value_or(std::u32string());
    for (auto& c : points) {
        if (c == '_') {
            c = ' ';
        } else if (utf8Locale()) {
            c = static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8Locale()));
        }
    }
    return points;
}

}  // namespace hoops::server
