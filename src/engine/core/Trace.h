// The trace of a run: JSON lines, one object per thing a player would see or hear (scene
// loads, objects shown and hidden, texts, sounds, requests, preferences), each with the game
// time "t" and its kind "event", and at the end one "state" record.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng {

using Json = nlohmann::ordered_json;

class Trace {
  public:
    bool open(const std::filesystem::path& file, std::string& error);
    bool enabled() const { return into_ ? into_->enabled() : out_.is_open(); }
    // Writes into `outer`'s file from now on (a nested engine's lines in its run's trace);
    // the final state record stays the outer's to write.
    void writeInto(Trace& outer) { into_ = &outer; }

    // Writes {"t": time, "event": kind, ...fields}; nothing when no trace file is open.
    void write(double time, const std::string& kind, const Json& fields = Json::object());
    // Contributors to the final "state" record (the engine adds the scene; the game its model).
    void addStateWriter(std::function<void(Json&)> writer) {
        stateWriters_.push_back(std::move(writer));
    }
    void clearStateWriters() { stateWriters_.clear(); }
    void writeState(double time);
    void close();

    // Time rounded to the millisecond, so that 3.0200000001 reads as 3.02.
    static double roundTime(double t);

  private:
    std::ofstream out_;
    Trace* into_ = nullptr;
    std::vector<std::function<void(Json&)>> stateWriters_;
};

}  // namespace eng
