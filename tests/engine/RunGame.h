// Runs the real game binary and collects its exit code, output and trace.
#pragma once

#include <sys/wait.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/FileBytes.h"
#include "ServerAddresses.h"

struct GameRun {
    int exitCode = -1;
    std::string err;
    std::vector<nlohmann::json> trace;
    std::string traceText;

    // The trace's last event (the end-of-run state), or null when the run traced nothing, so
    // that a test of a run that failed reports its assertions instead of crashing.
    const nlohmann::json& last() const {
        static const nlohmann::json kNone;
        return trace.empty() ? kNone : trace.back();
    }

    // The trace's events of one kind, in order.
    std::vector<nlohmann::json> events(const std::string& kind) const {
        std::vector<nlohmann::json> out;
        for (const auto& e : trace)
            if (e["event"] == kind) out.push_back(e);
        return out;
    }
};

// Script lines of a straight swipe up from the bottom of the screen, from `t` to `t` + 0.1 s;
// `dx` moves its end sideways (pixels).
inline std::string swipeScript(double t, float dx = 0) {
    auto line = [](double at, const char* phase, float x, float y) {
        return std::to_string(at) + " touch " + phase + " " + std::to_string(x) + " " +
               std::to_string(y) + "\n";
    };
    return line(t, "began", 240, 200) + line(t + 0.04, "moved", 240 + dx / 2, 300) +
           line(t + 0.08, "moved", 240 + dx, 400) + line(t + 0.1, "ended", 240 + dx, 400);
}

inline std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline void writeText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file) << text;
}

// `args` follow the binary; the trace goes to a file in `dir` and is read back. Without a
// --settings file of the test's own, every server is the closed port.
inline GameRun runGame(const std::filesystem::path& dir, const std::vector<std::string>& args,
                       bool withTrace = true) {
    const auto tracePath = dir / "trace.jsonl";
    const auto errPath = dir / "stderr.txt";
    std::string cmd = shellQuote(HOOPS_BINARY);
    for (const auto& a : args) cmd.append(" ").append(shellQuote(a));
    if (std::find(args.begin(), args.end(), "--settings") == args.end()) {
        writeText(dir / "servers.toml", serverSettings());
        cmd += " --settings " + shellQuote((dir / "servers.toml").string());
    }
    if (withTrace) cmd += " --trace " + shellQuote(tracePath.string());
    cmd += " >/dev/null 2>" + shellQuote(errPath.string()) + " </dev/null";
    GameRun run;
    const int status = std::system(cmd.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = fileBytes(errPath);
    std::ifstream t(tracePath);
    for (std::string line; std::getline(t, line);) {
        run.traceText += line + "\n";
        run.trace.push_back(nlohmann::json::parse(line));
    }
    return run;
}
