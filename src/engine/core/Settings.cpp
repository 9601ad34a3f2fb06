#include "engine/core/Settings.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <toml++/toml.h>

namespace eng {

namespace {

// The cases follow the order of the alternatives in Settings::Value: integer, string, boolean. The
// index tests in loadString and the getters rest on the same order, so a reordered variant means
// changing them all.
const char* typeName(const Settings::Value& v) {
    switch (v.index()) {
        case 0:
            return "an integer";
        case 1:
            return "a string";
        default:
            return "true or false";
    }
}

}  // namespace

Settings::Settings() {
    // The servers default to a hoops-server on this machine (scripts/play starts one).
    values_["score_server"] = std::string("http://127.0.0.1:8080");
    values_["content_server"] = std::string("http://127.0.0.1:8080");
    values_["ads_config_server"] = std::string("http://127.0.0.1:8080");
    values_["app_id"] = std::string("com.hoops.basketball");
    values_["app_name"] = std::string("hoops");
    values_["store_app_url"] = std::string("https://store.example.com/apps/details?id=");
    values_["store_developer_url"] =
        std::string("https://store.example.com/apps/developer?id=hoops");
    values_["social_page_url"] = std::string("https://social.example.com/hoopsgame");
    values_["support_mail"] = std::string("support@hoops.example.com");
    // The reminder notification waits for this long without a touch.
    defineInt("reminder_idle_seconds", 600, {1, 7 * 24 * 3600});
    // The ad networks: the server of the desktop's house-ad networks, and this app's ids in
    // the forms the networks give (the first: "ca-app-pub-", 16 digits, "~" or "/", 10
    // digits; the second: 16 digits, "_", 16 digits). The test units are the ones the first
    // network answers with its test creatives; ads_test_mode asks for them.
    values_["ad_network_server"] = std::string("http://127.0.0.1:8080");
    values_["ad_app_id"] = std::string("ca-app-pub-4820193657281046~5190347286");
    values_["ad_first_interstitial"] = std::string("ca-app-pub-4820193657281046/3071946258");
    values_["ad_first_banner"] = std::string("ca-app-pub-4820193657281046/8613502947");
    values_["ad_first_interstitial_test"] = std::string("ca-app-pub-0000000000000000/1000000001");
    values_["ad_first_banner_test"] = std::string("ca-app-pub-0000000000000000/1000000002");
    values_["ad_second_interstitial"] = std::string("5029384716250938_7182930465128374");
    values_["ad_second_banner"] = std::string("5029384716250938_2648193057461829");
    values_["ads_test_mode"] = false;
    // Every request ends: a zero timeout would let one that never answers run for ever.
    defineInt("http_connect_timeout_ms", 10000, {1, 10 * 60 * 1000});
    defineInt("http_total_timeout_ms", 30000, {1, 60 * 60 * 1000});
    defineInt("http_max_bytes", 8 * 1024 * 1024, {1, 256 * 1024 * 1024});
}

void Settings::defineInt(const std::string& key, std::int64_t value, Range range) {
    values_[key] = value;
    ranges_[key] = range;
}

std::optional<Settings::Range> Settings::range(const std::string& key) const {
    auto it = ranges_.find(key);
    if (it == ranges_.end()) return std::nullopt;
    return it->second;
}

bool Settings::loadFile(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    // An empty file leaves the text empty, which parses as an empty table: nothing changes and the
    // load succeeds.
    text << in.rdbuf();
    return loadString(text.str(), file.string(), error);
}

bool Settings::loadString(const std::string& toml, const std::string& sourceName,
                          std::string& error) {
    toml::table table;
    try {
        table = toml::parse(toml, sourceName);
    } catch (const toml::parse_error& e) {
        error = sourceName + ":" + std::to_string(e.source().begin.line) + ": " +
                std::string(e.description());
        return false;
    }
    std::map<std::string, Value> next = values_;
    for (const auto& [key, node] : table) {
        const std::string k(key.str());
        auto it = next.find(k);
        if (it == next.end()) {
            error = sourceName + ": unknown setting '" + k + "'";
            return false;
        }
        if (auto s = node.value_exact<std::string>(); s && it->second.index() == 1) {
            it->second = *s;
        } else if (auto i = node.value_exact<std::int64_t>(); i && it->second.index() == 0) {
            if (const auto r = range(k); r && (*i < r->min || *i > r->max)) {
                error = sourceName + ": setting '" + k + "' must be from " +
                        std::to_string(r->min) + " to " + std::to_string(r->max) + ", not " +
                        std::to_string(*i);
                return false;
            }
            it->second = *i;
        } else if (auto b = node.value_exact<bool>(); b && it->second.index() == 2) {
            it->second = *b;
        } else {
            error = sourceName + ": setting '" + k + "' must be " + typeName(it->second);
            return false;
        }
    }
    values_ = std::move(next);
    return true;
}

std::string Settings::getString(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end() || it->second.index() != 1)
        throw std::logic_error("no string setting '" + key + "'");
    return std::get<std::string>(it->second);
}

std::int64_t Settings::getInt(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end() || it->second.index() != 0)
        throw std::logic_error("no integer setting '" + key + "'");
    return std::get<std::int64_t>(it->second);
}

bool Settings::getBool(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end() || it->second.index() != 2)
        throw std::logic_error("no true/false setting '" + key + "'");
    return std::get<bool>(it->second);
}

bool Settings::set(const std::string& key, Value value) {
    auto it = values_.find(key);
    if (it == values_.end() || it->second.index() != value.index()) return false;
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        if (const auto r = range(key); r && (*i < r->min || *i > r->max)) return false;
    }
    it->second = std::move(value);
    return true;
}

}  // namespace eng
