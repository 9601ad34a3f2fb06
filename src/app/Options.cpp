#include "app/Options.h"

#include <charconv>
#include <cstdlib>

#include <CLI/CLI.hpp>

#ifndef HOOPS_VERSION
#error "HOOPS_VERSION must be defined by the build"
#endif

namespace app {

namespace {

// Succeeds only when the number takes up the whole string: "12a" stops at the 'a' and fails, as do
// "", " 12", "+12" and a value too large for T.
template <class T>
bool wholeNumber(const std::string& s, T& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return !s.empty() && ec == std::errc() && p == end;
}

}  // namespace

std::optional<std::pair<int, int>> parseScreenSize(const std::string& text) {
    // The split is at the first 'x', so "480x800x2" leaves "800x2" as the height, which is no
    // whole number.
    const auto x = text.find('x');
    if (x == std::string::npos) return std::nullopt;
    int w = 0, h = 0;
    if (!wholeNumber(text.substr(0, x), w) || !wholeNumber(text.substr(x + 1), h))
        return std::nullopt;
    if (w < 1 || h < 1 || w > 16384 || h > 16384) return std::nullopt;
    return std::pair{w, h};
}

std::optional<std::pair<std::string, eng::PrefValue>> parsePref(const std::string& text) {
    // Only the first '=' splits: "a=b=c" gives the key "a" and the value "b=c". "a=" is accepted
    // with an empty string as its value.
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return std::nullopt;
    std::string key = text.substr(0, eq);
    std::string value = text.substr(eq + 1);
    std::int32_t i = 0;
    // A number outside 32 bits, such as 3000000000, does not fit and is kept as a string.
    if (wholeNumber(value, i)) return std::pair{key, eng::PrefValue{i}};
    return std::pair{key, eng::PrefValue{value}};
}

std::filesystem::path dataDirectory(const LaunchOptions& options) {
    if (options.dataDir) return *options.dataDir;
    // A variable that is set but empty counts as unset, else the path would be relative to the
    // working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "hoops";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "hoops";
    return std::filesystem::current_path() / ".hoops-data";
}

const char* const kControls =
    "Controls (in a window):\n"
    "  mouse    a finger: press, swipe up and let go to throw; click to tap a button\n"
    "  Escape   the back key: pause a game, back to the menu, close a panel; on the\n"
    "           bare menu it asks \"Exit Game?\"\n"
    "  Tab      in a form, the next field (Shift+Tab: the one before); Enter submits it\n"
    "  F11      full screen on and off\n"
    "\n"
    "Stored preferences live in $XDG_DATA_HOME/hoops (else ~/.local/share/hoops).";

ParseResult parseOptions(int argc, const char* const* argv) {
    CLI::App cli{"hoops " HOOPS_VERSION ": flick the ball, sink the shot.", "hoops"};
    cli.footer(kControls);
    cli.get_formatter()->column_width(24);
    cli.set_version_flag("--version", "hoops " HOOPS_VERSION, "print the version and exit");
    LaunchOptions o;
    std::string screen, input, trace, screenshot, dataDir, settings, assets, replay;
    std::vector<std::string> prefs;
    double until = -1.0;
    cli.add_flag("--headless", o.headless, "run without a window, GL or audio device");
    cli.add_option("--input", input, "script of timed input events");
    cli.add_option("--until", until, "stop after this many seconds of game time");
    cli.add_option("--screen", screen, "screen size WxH in pixels (default 480x800)");
    cli.add_option("--data-dir", dataDir, "folder of the stored preferences");
    cli.add_option("--settings", settings, "TOML file overriding the built-in settings");
    cli.add_option("--assets", assets, "resource folder (default: found beside the program)");
    cli.add_option("--pref", prefs, "KEY=VALUE stored before the first scene (repeatable)");
    cli.add_option("--trace", trace, "write a JSON-lines trace of the run to this file");
    cli.add_option("--screenshot", screenshot, "write the last frame as PNG (with --until)");
    cli.add_option("--start-scene", o.startScene, "load this registered scene directly");
    cli.add_option("--play", o.play, "start a game at once: classic, timeattack or goalattack");
    cli.add_option("--replay", replay, "play a game's replay file again (watch it, or trace it)");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return {std::nullopt, 0, cli.help()};
    } catch (const CLI::CallForVersion& e) {
        return {std::nullopt, 0, e.what()};
    } catch (const CLI::ParseError& e) {
        return {std::nullopt, 2,
                std::string("hoops: ") + e.what() + "\n(run hoops --help for the options)"};
    }
    auto fail = [](std::string m) { return ParseResult{std::nullopt, 2, "hoops: " + m}; };
    if (!screen.empty()) {
        auto size = parseScreenSize(screen);
        if (!size)
            return fail("--screen '" + screen +
                        "' must be WIDTHxHEIGHT with each from 1 to 16384, e.g. 480x800");
        o.screenWidth = size->first;
        o.screenHeight = size->second;
    }
    if (cli.count("--until")) {
        if (!(until >= 0.0)) return fail("--until must be a number of seconds of at least 0");
        o.until = until;
    }
    for (const auto& p : prefs) {
        auto kv = parsePref(p);
        if (!kv) return fail("--pref '" + p + "' must be KEY=VALUE with a non-empty key");
        o.prefs.push_back(*kv);
    }
    if (!input.empty()) o.input = input;
    if (!trace.empty()) o.trace = trace;
    if (!screenshot.empty()) o.screenshot = screenshot;
    if (!dataDir.empty()) o.dataDir = dataDir;
    if (!settings.empty()) o.settings = settings;
    if (!assets.empty()) o.assets = assets;
    if (!replay.empty()) o.replay = replay;
    if (o.replay && (o.input || !o.play.empty() || !o.startScene.empty()))
        return fail("--replay plays its own game: no --input, --play or --start-scene with it");
    if (o.screenshot && !o.until)
        return fail("--screenshot needs --until, the time of the frame to keep");
    if (o.screenshot && o.headless)
        return fail("--screenshot needs a window: drop --headless (xvfb-run gives one)");
    return {o, 0, ""};
}

}  // namespace app
