#include "AdNetworks.h"

#include <algorithm>
#include <stdexcept>

namespace hoops::server {

namespace {

constexpr std::string_view LIST_PATH = "/ads/house_ads.tsv";

bool unitCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '~' || c == '/';
}

bool isFormat(std::string_view format) {
    return format == "interstitial" || format == "banner";
}

std::vector<std::string> fields(std::string_view line) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t tab; (tab = line.find('\t', at)) != std::string_view::npos; at = tab + 1)
        out.emplace_back(line.substr(at, tab - at));
    out.emplace_back(line.substr(at));
    return out;
}

}  // namespace

AdNetworks::AdNetworks(const ContentFolder& content, std::set<std::string> noFill)
    : mNoFill(std::move(noFill)) {
    for (const std::string& name : mNoFill)
        if (!isNetwork(name))
            throw std::runtime_error("--no-fill " + name +
                                     ": the networks are google and facebook");
    ContentFolder::File file;
    if (content.read(LIST_PATH, file) != ContentFolder::Status::Found) return;
    std::string_view text = file.bytes;
    int number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        auto f = fields(line);
        const std::string where = "ads/house_ads.tsv:" + std::to_string(number);
        if (f.size() != 5) throw std::runtime_error(where + ": five fields separated by tabs");
        Creative c{f[0], f[1], f[2], f[3], f[4]};
        if (!isNetwork(c.network) || !isFormat(c.format))
            throw std::runtime_error(where + ": no network and format of the game");
        if (!c.picture.starts_with(PATH_PREFIX) || c.click.empty())
            throw std::runtime_error(where + ": a picture under /ads/ and an address are needed");
        mCreatives.push_back(std::move(c));
    }
}

bool AdNetworks::isEndpoint(std::string_view path) {
    if (!path.starts_with(PATH_PREFIX)) return false;
    path.remove_prefix(PATH_PREFIX.size());
    const std::size_t slash = path.find('/');
    if (slash == std::string_view::npos) return false;
    return isNetwork(path.substr(0, slash)) && isFormat(path.substr(slash + 1));
}

AdNetworks::Answer AdNetworks::answer(std::string_view path, const Query& query) const {
    path.remove_prefix(PATH_PREFIX.size());
    const std::size_t slash = path.find('/');
    const std::string network(path.substr(0, slash));
    const std::string format(path.substr(slash + 1));
    if (query.size() != 1 || query[0].key != "unit" || !query[0].value)
        return {400, "one value is read: unit\n"};
    const std::string& unit = *query[0].value;
    if (unit.empty() || unit.size() > MAX_UNIT_LENGTH ||
        !std::all_of(unit.begin(), unit.end(), unitCharacter))
        return {400, "unit: 1 to 64 letters, digits and - _ ~ /\n"};
    if (mNoFill.contains(network)) return {204, {}};
    const Creative* chosen = nullptr;
    for (const Creative& c : mCreatives) {
        if (c.network != network || c.format != format) continue;
        if (c.unit == unit) {
            chosen = &c;
            break;
        }
        if (c.unit == "*" && !chosen) chosen = &c;
    }
    if (!chosen) return {204, {}};
    return {200, "picture " + chosen->picture + "\nclick " + chosen->click + "\n"};
}

}  // namespace hoops::server
