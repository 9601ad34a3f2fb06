// Diagnostic logging to stderr. Logging serves debugging only: no behaviour depends on it.
#pragma once

#include <fmt/format.h>
#include <string>
#include <string_view>

namespace eng {

void logLine(std::string_view level, std::string_view message);

template <class... Args>
void logInfo(fmt::format_string<Args...> fmt, Args&&... args) {
    logLine("info", fmt::format(fmt, std::forward<Args>(args)...));
}

template <class... Args>
void logWarn(fmt::format_string<Args...> fmt, Args&&... args) {
    logLine("warning", fmt::format(fmt, std::forward<Args>(args)...));
}

template <class... Args>
void logError(fmt::format_string<Args...> fmt, Args&&... args) {
    logLine("error", fmt::format(fmt, std::forward<Args>(args)...));
}

// Logs the message only the first time this key is seen in the process, so a missing
// resource asked for every frame does not flood the log.
bool logOnce(const std::string& key, std::string_view message);

// Silences info lines (tests and benchmarks); warnings and errors are always written.
void setLogQuiet(bool quiet);

}  // namespace eng
