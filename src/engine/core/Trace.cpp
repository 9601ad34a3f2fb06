#include "engine/core/Trace.h"

#include <cmath>

namespace eng {

bool Trace::open(const std::filesystem::path& file, std::string& error) {
    out_.open(file, std::ios::out | std::ios::trunc);
    if (!out_) {
        error = file.string() + ": cannot be written";
        return false;
    }
    return true;
}

// For example, 3.0204 becomes 3020.4, then 3020, then 3.02.
double Trace::roundTime(double t) {
    return std::round(t * 1000.0) / 1000.0;
}

void Trace::write(double time, const std::string& kind, const Json& fields) {
    if (into_) {
        into_->write(time, kind, fields);
        return;
    }
    if (!out_.is_open()) return;
    Json line;
    line["t"] = roundTime(time);
    line["event"] = kind;
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
    // Invalid UTF-8 from a download must not abort the run: replace it in the trace.
    out_ << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
#if defined(__EMSCRIPTEN__)
    // A page's run has no end to flush at: each line is there to read at once.
    out_.flush();
#endif
}

void Trace::writeState(double time) {
    if (!out_.is_open()) return;
    Json fields = Json::object();
    // All writers fill one object in the order added, so a repeated key keeps the last value.
    for (auto& w : stateWriters_) w(fields);
    write(time, "state", fields);
    out_.flush();
}

void Trace::close() {
    if (out_.is_open()) out_.close();
}

}  // namespace eng
