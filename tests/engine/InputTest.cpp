// Touch phases per frame, scripts of input, resources, settings and command-line values.
#include <gtest/gtest.h>

#include <fstream>

#include "TempDir.h"
#include "app/Options.h"
#include "engine/core/Input.h"
#include "engine/core/InputScript.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Settings.h"

using namespace eng;

// Checks the pieces that turn outside input into values for the game: touches and the back key,
// timed input scripts, files found by path, settings, and command-line values. Each piece is used
// alone, without an engine. Injected input becomes visible only through beginFrame(), so those
// tests step frame by frame. The parsers are given good text and tables of bad text, and a refused
// text has to leave an error message or an empty result.
TEST(Input, EachFingerGetsOnePhasePerFrameAndNothingIsLost) {
    Input in;
    in.injectTouch(0, TouchPhase::Began, {10, 20});
    in.injectTouch(0, TouchPhase::Moved, {10, 40});
    in.injectTouch(0, TouchPhase::Moved, {10, 60});
    in.injectTouch(0, TouchPhase::Ended, {10, 80});
    in.injectTouch(1, TouchPhase::Began, {100, 100});

    struct Expect {
        int count;
        TouchPhase first;
        float y;
    };
    // All five events are queued before the first frame. The moves to 40 and 60 merge into the
    // last position, but going down and lifting each keep a frame of their own. A lifted finger
    // still counts in the frame that reports its end, so the count drops to 1 only afterwards.
    const Expect frames[] = {
        {2, TouchPhase::Began, 20},  // both fingers went down
        {2, TouchPhase::Moved, 60},  // two moves become one
        {2, TouchPhase::Ended, 80},
        {1, TouchPhase::Stationary, 100},  // finger 0 is gone; finger 1 holds still
    };
    for (const Expect& e : frames) {
        in.beginFrame();
        ASSERT_EQ(in.touchCount(), e.count);
        // The index is a place in the current list and not a finger number: in the last frame
        // place 0 holds finger 1, at y 100.
        EXPECT_EQ(in.touch(0).phase, e.first);
        EXPECT_FLOAT_EQ(in.touch(0).position.y, e.y);
    }
}

TEST(Input, StrayPhasesAndBackKey) {
    Input in;
    in.injectTouch(3, TouchPhase::Ended, {1, 1});  // an end without a begin
    in.injectTouch(4, TouchPhase::Moved, {1, 1});
    in.injectBack();
    in.injectBack();
    in.beginFrame();
    EXPECT_EQ(in.touchCount(), 0);
    EXPECT_TRUE(in.backPressed());
    in.beginFrame();
    EXPECT_TRUE(in.backPressed()) << "two presses are two frames";
    in.beginFrame();
    EXPECT_FALSE(in.backPressed());

    in.injectTouch(0, TouchPhase::Began, {5, 5});
    in.beginFrame();
    in.injectTouch(0, TouchPhase::Began, {9, 9});  // went down again without lifting
    in.beginFrame();
    // The second press replaces the first one at its new position; it does not add another touch.
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(in.touch(0).position.x, 9);
}

// A form applies a frame's keys as Tab, backspaces, text, Enter: keys typed faster than the
// frames come wait for a later frame rather than land out of turn (the name typed before a Tab
// stays in the field it was typed in).
TEST(Input, KeysOfOneFrameThatAFormWouldTakeOutOfTurnWait) {
    Input in;
    in.injectTab(false);
    in.injectBackspace();
    in.injectText("Bo");
    in.injectText("b");
    in.injectTab(false);  // after text: next frame
    in.injectText("Peru");
    in.injectBackspace();  // after text: next frame
    in.injectEnter();
    in.injectText("x");  // after Enter: next frame
    struct Frame {
        int tabs, backspaces;
        const char* text;
        bool enter;
    };
    for (const Frame& f :
         {Frame{1, 1, "Bob", false}, Frame{1, 0, "Peru", false}, Frame{0, 1, "", true},
          Frame{0, 0, "x", false}, Frame{0, 0, "", false}}) {
        in.beginFrame();
        EXPECT_EQ(in.tabs(), f.tabs) << f.text;
        EXPECT_EQ(in.backspaces(), f.backspaces) << f.text;
        EXPECT_EQ(in.textTyped(), f.text);
        EXPECT_EQ(in.enterPressed(), f.enter) << f.text;
    }
}

TEST(InputScript, ParsesEventsInTimeOrder) {
    std::string error;
    auto s = InputScript::parse(
        "# a throw\n"
        "1.5 touch began 240 200\n"
        "1.0 back   # before the throw\n"
        "1.52 touch moved 240 400.5 2\n"
        "3 click Dialog/Ok\n"
        "4 quit\n"
        "5 enter\n"
        "6 tab\n"
        "7 tab back\n",
        "throw.txt", error);
    ASSERT_TRUE(s) << error;
    ASSERT_EQ(s->events.size(), 8u);
    EXPECT_EQ(s->events[0].kind, ScriptEvent::Kind::Back);
    EXPECT_EQ(s->events[1].phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(s->events[2].y, 400.5f);
    EXPECT_EQ(s->events[2].finger, 2);
    EXPECT_EQ(s->events[3].name, "Dialog/Ok");
    EXPECT_EQ(s->events[4].kind, ScriptEvent::Kind::Quit);
    EXPECT_EQ(s->events[5].kind, ScriptEvent::Kind::Enter);
    EXPECT_EQ(s->events[6].kind, ScriptEvent::Kind::Tab);
    EXPECT_EQ(s->events[6].finger, 1);
    EXPECT_EQ(s->events[7].finger, -1) << "Shift+Tab goes back";
}

TEST(InputScript, BadLinesNameFileLineAndProblem) {
    const std::pair<std::string, std::string> cases[] = {
        {"abc touch began 1 2", "s.txt:1: expected a time"},
        {"-1 back", "s.txt:1: expected a time"},
        {"1", "s.txt:1: a time needs an event"},
        {"\n\n2 jump", "s.txt:3: unknown event 'jump'"},
        {"1 touch began 1", "s.txt:1: expected 'T touch PHASE X Y [FINGER]'"},
        {"1 touch pressed 1 2", "s.txt:1: unknown touch phase 'pressed'"},
        {"1 touch began x 2", "s.txt:1: touch position must be two numbers"},
        {"1 touch began 1 2 -1", "s.txt:1: finger must be"},
        {"1 back now", "s.txt:1: 'back' takes nothing after it"},
        {"1 click", "s.txt:1: expected 'T click NAME'"},
        {"1 tab forward", "s.txt:1: expected 'T tab' or 'T tab back'"},
        {"1 enter now", "s.txt:1: 'enter' takes nothing after it"},
        {"nan back", "s.txt:1: expected a time"},
    };
    for (const auto& [text, expected] : cases) {
        std::string error;
        EXPECT_FALSE(InputScript::parse(text, "s.txt", error)) << text;
        EXPECT_EQ(error.rfind(expected, 0), 0u) << text << " gave: " << error;
    }
}

TEST(Resources, ByPathWithoutExtensionAndNeverOutsideTheRoot) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "xml");
    std::ofstream(dir.path() / "xml" / "lang_English.xml") << "<texts/>";
    std::ofstream(dir.path() / "secret.txt") << "no";
    Resources root(dir.path());
    EXPECT_EQ(root.text("xml/lang_English").value_or(""), "<texts/>");
    EXPECT_FALSE(root.text("xml/lang_Klingon"));
    EXPECT_FALSE(root.bytes("Ball/1"));
    // The second path starts inside the root but goes one level down and two up, so it ends
    // outside.
    for (const char* bad : {"../secret", "xml/../../secret", "/etc/passwd", ""})
        EXPECT_FALSE(Resources::isSafePath(bad)) << bad;
    EXPECT_FALSE(root.text("xml/../../etc/passwd"));
}

TEST(Settings, TomlOverridesKnownKeysAndNamesWhatIsWrong) {
    Settings s;
    std::string error;
    EXPECT_TRUE(s.loadString("score_server = \"http://scores.test:9000\"\nhttp_max_bytes = 1024\n",
                             "my.toml", error))
        << error;
    EXPECT_EQ(s.getString("score_server"), "http://scores.test:9000");
    EXPECT_EQ(s.getInt("http_max_bytes"), 1024);

    const std::pair<std::string, std::string> cases[] = {
        {"scoreserver = \"x\"", "my.toml: unknown setting 'scoreserver'"},
        {"http_max_bytes = \"big\"", "my.toml: setting 'http_max_bytes' must be an integer"},
        {"support_mail = 5", "my.toml: setting 'support_mail' must be a string"},
        {"score_server = ", "my.toml:1: "},
    };
    for (const auto& [text, expected] : cases) {
        Settings fresh;
        std::string err;
        EXPECT_FALSE(fresh.loadString(text, "my.toml", err)) << text;
        EXPECT_EQ(err.rfind(expected, 0), 0u) << text << " gave: " << err;
        // The expected value comes from an untouched Settings, so the test holds whatever the
        // default is.
        EXPECT_EQ(fresh.getString("score_server"), Settings().getString("score_server"))
            << "nothing applied";
    }
}

// Every integer setting has a range; a value past either end is refused with the file, the
// key and the range, and nothing of the file is applied.
TEST(Settings, EveryIntegerSettingHasARangeAndAValueOutsideItIsAnError) {
    const Settings defaults;
    std::size_t integers = 0;
    for (const auto& [key, value] : defaults.all()) {
        if (!std::holds_alternative<std::int64_t>(value)) {
            EXPECT_FALSE(defaults.range(key)) << key;
            continue;
        }
        ++integers;
        const auto range = defaults.range(key);
        ASSERT_TRUE(range) << key << " has no range";
        EXPECT_GE(range->min, 1) << key << ": zero or less is no timeout, size or period";
        EXPECT_GE(std::get<std::int64_t>(value), range->min) << key;
        EXPECT_LE(std::get<std::int64_t>(value), range->max) << key;
        for (const std::int64_t inside : {range->min, range->max}) {
            Settings s;
            std::string error;
            EXPECT_TRUE(s.loadString(key + " = " + std::to_string(inside), "my.toml", error))
                << error;
            EXPECT_EQ(s.getInt(key), inside);
        }
        for (const std::int64_t outside : {range->min - 1, range->max + 1, std::int64_t{0}}) {
            Settings s;
            std::string error;
            const std::string toml =
                "score_server = \"http://elsewhere:1\"\n" + key + " = " + std::to_string(outside);
            EXPECT_FALSE(s.loadString(toml, "my.toml", error)) << key << " = " << outside;
            EXPECT_EQ(error, "my.toml: setting '" + key + "' must be from " +
                                 std::to_string(range->min) + " to " + std::to_string(range->max) +
                                 ", not " + std::to_string(outside));
            EXPECT_EQ(s.getString("score_server"), defaults.getString("score_server"))
                << "nothing applied";
            EXPECT_FALSE(s.set(key, Settings::Value{outside})) << key;
            EXPECT_EQ(s.getInt(key), std::get<std::int64_t>(value));
        }
    }
    EXPECT_GE(integers, 4u) << "the timeouts, the download size and the reminder's wait";
}

TEST(Log, OutsideTextCannotForgeALineOrDriveTheTerminal) {
    const std::pair<std::string, std::string> cases[] = {
        {"promo\x1b]0;owned\a", "promo\\x1b]0;owned\\x07"},
        {"bell\a", "bell\\x07"},
        {"id\r\nhoops: error: forged", "id\\x0d\\x0ahoops: error: forged"},
        {std::string("nul\0id", 6), "nul\\x00id"},
        {"c1\xc2\x9b"
         "2J del\x7f",
         "c1\\u009b2J del\\x7f"},
        {"cut\xe2\x82 bad\xc0\xaf", "cut\\xe2\\x82 bad\\xc0\\xaf"},
        {"caf\xc3\xa9 \xf0\x9f\x8f\x80 \"quoted\"", "caf\xc3\xa9 \xf0\x9f\x8f\x80 \"quoted\""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(logSafe(text), expected) << text;
    // Every line written goes through it, whatever its format asks.
    testing::internal::CaptureStderr();
    logWarn("the promotion '{}' has no picture", "p\x1b[2J\r\nhoops: error: forged");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "hoops: warning: the promotion 'p\\x1b[2J\\x0d\\x0ahoops: error: forged' has no "
              "picture\n");
}

namespace {
// Two callers of the failure helpers (a warning and an error), and the line each has it on.
constexpr int kCountLine = __LINE__ + 2;
int countOf(const std::string& name, int count) {
    ENG_WARN_RETURN_IF(count > 3, -1, "too many of '{}': {}", name, count);
    return count;
}
constexpr int kFillLine = __LINE__ + 2;
void fill(const std::string& name, bool ready, std::string& out) {
    ENG_ERROR_RETURN_VOID_IF(!ready, "'{}' is not ready", name);
    out = name;
}
}  // namespace

TEST(Log, AFailedCheckNamesItsConditionAndPlaceAndReturns) {
    const std::string at = " at tests/engine/InputTest.cpp:";
    struct Case {
        std::string name;
        int count;
        int returned;
        std::string log;
    };
    const Case counts[] = {
        {"rim", 3, 3, ""},
        {"rim", 4, -1,
         "hoops: warning: too many of 'rim': 4 [count > 3" + at + std::to_string(kCountLine) +
             "]\n"},
        {"net\r\nhoops: error: forged", 9, -1,
         "hoops: warning: too many of 'net\\x0d\\x0ahoops: error: forged': 9 [count > 3" + at +
             std::to_string(kCountLine) + "]\n"},
    };
    for (const Case& c : counts) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(countOf(c.name, c.count), c.returned) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log) << c.name;
    }
    for (const bool ready : {true, false}) {
        std::string out = "before";
        testing::internal::CaptureStderr();
        fill("ball\x1b[2J", ready, out);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  ready ? ""
                        : "hoops: error: 'ball\\x1b[2J' is not ready [!ready" + at +
                              std::to_string(kFillLine) + "]\n");
        EXPECT_EQ(out, ready ? "ball\x1b[2J" : "before")
            << "the rest of the function runs only when ready";
    }
    // The build machine's folders are left out of the place.
    testing::internal::CaptureStderr();
    logFailure("warning", "!x", "/home/builder/hoops-1.0/src/engine/render/Texture.cpp", 94, "m");
    logFailure("warning", "!x", "Texture.cpp", 7, "m");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "hoops: warning: m [!x at src/engine/render/Texture.cpp:94]\n"
              "hoops: warning: m [!x at Texture.cpp:7]\n");
}

TEST(Options, ScreenSizesAndPreferenceValues) {
    EXPECT_EQ(app::parseScreenSize("480x800"), (std::pair{480, 800}));
    EXPECT_EQ(app::parseScreenSize("1x1"), (std::pair{1, 1}));
    // Each entry breaks one rule, such as a missing side, a zero or trailing text. "99999x10" is
    // well formed, so it is refused for its size alone.
    for (const char* bad :
         {"480", "0x800", "-4x5", "480x", "x800", "480x800x2", "99999x10", "a x b"})
        EXPECT_FALSE(app::parseScreenSize(bad)) << bad;

    auto i = app::parsePref("time=120");
    ASSERT_TRUE(i);
    EXPECT_EQ(std::get<std::int32_t>(i->second), 120);
    auto s = app::parsePref("player_name=Bo Lee=2");
    ASSERT_TRUE(s);
    // The text is split at the first equals sign; the later one stays part of the value.
    EXPECT_EQ(s->first, "player_name");
    EXPECT_EQ(std::get<std::string>(s->second), "Bo Lee=2");
    // Above 2147483647, the largest 32-bit integer.
    auto big = app::parsePref("n=99999999999");
    ASSERT_TRUE(big);
    EXPECT_TRUE(std::holds_alternative<std::string>(big->second))
        << "too big for an integer: kept as text";
    // A name is required before the equals sign, and so is the sign itself.
    EXPECT_FALSE(app::parsePref("=3"));
    EXPECT_FALSE(app::parsePref("novalue"));
}
