// Diagnostic logging to stderr. Logging serves debugging only: no behaviour depends on it.
#pragma once

#include <fmt/format.h>
#include <string>
#include <string_view>

namespace eng {

// Writes one line. Every message goes through logSafe first: much of what is logged came
// from outside (a downloaded id, a server's answer, a file name), and a line break or a
// terminal's escape in it must not forge a line or drive the terminal.
void logLine(std::string_view level, std::string_view message);

// `text` with control characters (C0, DEL, C1) and bytes that are no UTF-8 written as
// \xNN (\u00NN for C1).
std::string logSafe(std::string_view text);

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

// The line of a check that failed: `message`, then the condition that held and where it
// stands, "[!decoded at src/engine/render/Texture.cpp:94]". Written by the macros below.
void logFailure(std::string_view level, std::string_view condition, std::string_view file, int line,
                std::string_view message);

// Logs the message only the first time this key is seen in the process, so a missing
// resource asked for every frame does not flood the log.
bool logOnce(const std::string& key, std::string_view message);

// Silences info lines (tests and benchmarks); warnings and errors are always written.
void setLogQuiet(bool quiet);

}  // namespace eng

// A function that cannot go on when `condition` holds: it logs (the message formatted as
// logWarn's, outside text escaped as in every line, then the condition, file and line) and
// returns `value` from the calling function, or nothing for the _VOID forms. A warning where
// the game goes on without the thing (a refused picture), an error for a caller's mistake
// (a scene that was never registered):
//   ENG_WARN_RETURN_IF(!decoded, {}, "image '{}' cannot be decoded: {}", what, IMG_GetError());
#define ENG_WARN_RETURN_IF(condition, value, ...) \
    ENG_LOG_AND_RETURN_IF("warning", condition, value, __VA_ARGS__)
#define ENG_WARN_RETURN_VOID_IF(condition, ...) \
    ENG_LOG_AND_RETURN_IF("warning", condition, , __VA_ARGS__)
#define ENG_ERROR_RETURN_IF(condition, value, ...) \
    ENG_LOG_AND_RETURN_IF("error", condition, value, __VA_ARGS__)
#define ENG_ERROR_RETURN_VOID_IF(condition, ...) \
    ENG_LOG_AND_RETURN_IF("error", condition, , __VA_ARGS__)

#define ENG_LOG_AND_RETURN_IF(level, condition, value, ...)                                       \
    do {                                                                                          \
        if (condition) [[unlikely]] {                                                             \
            ::eng::logFailure(level, #condition, __FILE__, __LINE__, ::fmt::format(__VA_ARGS__)); \
            return value;                                                                         \
        }                                                                                         \
    } while (false)
