// The command line of hoops.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Prefs.h"

namespace app {

struct LaunchOptions {
    bool headless = false;
    std::optional<std::filesystem::path> input;
    std::optional<std::filesystem::path> trace;
    std::optional<std::filesystem::path> screenshot;
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::filesystem::path> settings;
    std::optional<std::filesystem::path> assets;
    std::optional<std::filesystem::path> replay;
    std::optional<double> until;
    int screenWidth = 480;
    int screenHeight = 800;
    std::vector<std::pair<std::string, eng::PrefValue>> prefs;
    std::string startScene;
    std::string play;
};

struct ParseResult {
    std::optional<LaunchOptions> options;  // none: exit with `exitCode` after printing `message`
    int exitCode = 0;
    std::string message;
};

// --help prints the options and the controls; --version prints "hoops <version>".
ParseResult parseOptions(int argc, const char* const* argv);

// The controls of a window, as --help ends.
extern const char* const kControls;

// "480x800" → (480, 800); none for anything else (zero, negative, over 16384, junk).
std::optional<std::pair<int, int>> parseScreenSize(const std::string& text);
// "KEY=VALUE": an integer when VALUE is one, else a string.
std::optional<std::pair<std::string, eng::PrefValue>> parsePref(const std::string& text);

// The data directory: --data-dir, else $XDG_DATA_HOME/hoops, else ~/.local/share/hoops.
std::filesystem::path dataDirectory(const LaunchOptions& options);

}  // namespace app
