#include "engine/core/InputScript.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>
#include <string>
#include <type_traits>
#include <version>

#include "engine/core/Resources.h"

namespace eng {

namespace {

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

template <class T>
bool parseNumber(const std::string& s, T& out) {
#if !defined(__cpp_lib_to_chars)
    // A C++ library without from_chars for floating point (the browser build's) reads the same
    // texts through a stream in the classic locale: no sign but '-', no space, all of the word.
    if constexpr (std::is_floating_point_v<T>) {
        if (s.empty() || s.front() == '+' || std::isspace(static_cast<unsigned char>(s.front())))
            return false;
        std::istringstream in(s);
        in.imbue(std::locale::classic());
        in >> out;
        return !in.fail() && in.peek() == std::char_traits<char>::eof();
    } else
#endif
    {
        const char* end = s.data() + s.size();
        auto [p, ec] = std::from_chars(s.data(), end, out);
        return ec == std::errc() && p == end;
    }
}

std::optional<TouchPhase> phaseOf(const std::string& w) {
    for (TouchPhase p : {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Stationary,
                         TouchPhase::Ended, TouchPhase::Cancelled})
        if (w == touchPhaseName(p)) return p;
    return std::nullopt;
}

}  // namespace

std::optional<InputScript> InputScript::parse(const std::string& text, const std::string& fileName,
                                              std::string& error) {
    InputScript script;
    script.file = fileName;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        error = fileName + ":" + std::to_string(lineNo) + ": " + what;
        return std::nullopt;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        const auto w = words(raw);
        if (w.empty()) continue;
        ScriptEvent e;
        e.line = lineNo;
        if (!parseNumber(w[0], e.time) || !std::isfinite(e.time) || e.time < 0)
            return fail("expected a time in seconds (a number of at least 0), got '" + w[0] + "'");
        if (w.size() < 2)
            return fail(
                "a time needs an event after it (touch, back, click, type, backspace, wheel, "
                "enter, tab "
                "or quit)");
        const std::string& kind = w[1];
        if (kind == "touch") {
            if (w.size() < 5 || w.size() > 6) return fail("expected 'T touch PHASE X Y [FINGER]'");
            auto phase = phaseOf(w[2]);
            if (!phase)
                return fail("unknown touch phase '" + w[2] +
                            "' (began, moved, stationary, ended or cancelled)");
            e.kind = ScriptEvent::Kind::Touch;
            e.phase = *phase;
            if (!parseNumber(w[3], e.x) || !parseNumber(w[4], e.y) || !std::isfinite(e.x) ||
                !std::isfinite(e.y))
                return fail("touch position must be two numbers, got '" + w[3] + " " + w[4] + "'");
            if (w.size() == 6 && (!parseNumber(w[5], e.finger) || e.finger < 0))
                return fail("finger must be a whole number of at least 0, got '" + w[5] + "'");
        } else if (kind == "back" || kind == "quit" || kind == "enter") {
            if (w.size() != 2) return fail("'" + kind + "' takes nothing after it");
            e.kind = kind == "back"   ? ScriptEvent::Kind::Back
                     : kind == "quit" ? ScriptEvent::Kind::Quit
                                      : ScriptEvent::Kind::Enter;
        } else if (kind == "tab") {
            if (w.size() > 3 || (w.size() == 3 && w[2] != "back"))
                return fail("expected 'T tab' or 'T tab back'");
            e.kind = ScriptEvent::Kind::Tab;
            e.finger = w.size() == 3 ? -1 : 1;
        } else if (kind == "click") {
            if (w.size() != 3) return fail("expected 'T click NAME' (one name, no spaces)");
            e.kind = ScriptEvent::Kind::Click;
            e.name = w[2];
        } else if (kind == "type") {
            if (w.size() < 3) return fail("expected 'T type TEXT'");
            e.kind = ScriptEvent::Kind::Type;
            // The rest of the line after the word "type" and one space, as written.
            const auto at = raw.find("type") + 4;
            e.name = raw.substr(std::min(raw.size(), at + 1));
            while (!e.name.empty() && (e.name.back() == ' ' || e.name.back() == '\r'))
                e.name.pop_back();
        } else if (kind == "backspace") {
            e.kind = ScriptEvent::Kind::Backspace;
            e.finger = 1;
            if (w.size() > 3 || (w.size() == 3 && (!parseNumber(w[2], e.finger) || e.finger < 1)))
                return fail("expected 'T backspace [N]' with N a whole number of at least 1");
        } else if (kind == "wheel") {
            e.kind = ScriptEvent::Kind::Wheel;
            if (w.size() != 3 || !parseNumber(w[2], e.y) || !std::isfinite(e.y))
                return fail("expected 'T wheel NOTCHES' (a number)");
        } else {
            return fail("unknown event '" + kind +
                        "' (touch, back, click, type, backspace, wheel, enter, tab or quit)");
        }
        script.events.push_back(std::move(e));
    }
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
    return script;
}

std::optional<InputScript> InputScript::load(const std::filesystem::path& file,
                                             std::string& error) {
    auto text = readFile(file);
    if (!text) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    // The path serves as the script's name, so parse errors begin with it.
    return parse(*text, file.string(), error);
}

}  // namespace eng
