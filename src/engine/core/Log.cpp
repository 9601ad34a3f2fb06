/*
 * Writes log lines to stderr and remembers, for the whole process, which keys have already
 * produced a warning.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>
#include <unordered_set>

namespace eng {
namespace {
bool gQuiet = false;
}

void logLine(std::string_view level, std::string_view message) {
    if (gQuiet && level == "info") return;
    // The views need not be null-terminated, so each length goes along as the precision.
    std::fprintf(stderr, "hoops: %.*s: %.*s\n", static_cast<int>(level.size()), level.data(),
                 static_cast<int>(message.size()), message.data());
}

bool logOnce(const std::string& key, std::string_view message) {
    // Background jobs log too (a picture decoded on the worker).
    static std::mutex mutex;
    static std::unordered_set<std::string> seen;
    {
        std::lock_guard lock(mutex);
        // insert both tests and records the key, in one step under the lock.
        if (!seen.insert(key).second) return false;
    }
    logLine("warning", message);
    return true;
}

void setLogQuiet(bool quiet) {
    gQuiet = quiet;
}

}  // namespace eng
