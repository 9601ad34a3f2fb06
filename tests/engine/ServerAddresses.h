// Where a test's game looks for its servers: those the test started, and for every other one
// the discard port, where nothing listens, so that a request there fails at once. Nothing
// answering on the game's built-in address (127.0.0.1:8080, where a developer's own server may
// be running) then changes a result.
#pragma once

#include <map>
#include <string>

#include "engine/core/Settings.h"

inline const std::string kClosedServer = "http://127.0.0.1:9";

// Each server setting with the address `started` gives it, else the closed port.
inline std::map<std::string, std::string> serverAddresses(
    const std::map<std::string, std::string>& started = {}) {
    std::map<std::string, std::string> all;
    for (const char* key :
         {"score_server", "content_server", "ads_config_server", "ad_network_server"})
        all[key] = started.contains(key) ? started.at(key) : kClosedServer;
    return all;
}

inline void pointServers(eng::Settings& settings,
                         const std::map<std::string, std::string>& started = {}) {
    for (const auto& [key, address] : serverAddresses(started)) settings.set(key, address);
}

// The same as lines of a --settings file.
inline std::string serverSettings(const std::map<std::string, std::string>& started = {}) {
    std::string toml;
    for (const auto& [key, address] : serverAddresses(started))
        toml += key + " = \"" + address + "\"\n";
    return toml;
}
