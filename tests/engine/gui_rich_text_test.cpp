// The GUI's rich text: colour tags, nested, by name or hex, and markup that is malformed,
// which shows as written and never breaks the label.
#include <gtest/gtest.h>

#include "engine/gui/RichText.h"

using namespace eng;

namespace {

const Color kBase{0.5f, 0.5f, 0.5f, 1};
const Color kWhite{1, 1, 1, 1}, kBlack{0, 0, 0, 1}, kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1};

struct Case {
    const char* markup;
    std::vector<RichRun> runs;
};

}  // namespace

TEST(RichText, ParsesTagsAndShowsMalformedMarkupAsText) {
    const Case cases[] = {
        {"plain", {{"plain", kBase}}},
        {"", {}},
        // The game's own labels.
        {"<color=White> Target 3 Goals in 15 seconds.</color>",
         {{" Target 3 Goals in 15 seconds.", kWhite}}},
        {"<color=Black>:</color>", {{":", kBlack}}},
        // Names in any case, hex with and without alpha, quoted values.
        {"<COLOR=red>a</Color>", {{"a", kRed}}},
        {"<color=grey>a</color><color=gray>b</color>",
         {{"ab", {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}}}},
        {"<color=#0000FF>a</color>", {{"a", kBlue}}},
        {"<color=#ff000080>a</color>", {{"a", {1, 0, 0, 128 / 255.0f}}}},
        {"<color=\"black\">a</color>", {{"a", kBlack}}},
        // Nesting returns to the outer colour, then to the base.
        {"x<color=red>a<color=blue>b</color>c</color>d",
         {{"x", kBase}, {"a", kRed}, {"b", kBlue}, {"c", kRed}, {"d", kBase}}},
        // A tag left open colours the rest; an extra close is text.
        {"<color=red>abc", {{"abc", kRed}}},
        {"<color=red>a</color></color>", {{"a", kRed}, {"</color>", kBase}}},
        {"</color>a", {{"</color>a", kBase}}},
        // Unknown names, bad hex, empty values and stray brackets are text.
        {"<color=pink>a</color>", {{"<color=pink>a</color>", kBase}}},
        {"<color=#12345>a", {{"<color=#12345>a", kBase}}},
        {"<color=#GG0000>a", {{"<color=#GG0000>a", kBase}}},
        {"<color=>a", {{"<color=>a", kBase}}},
        {"3 < 4 > 2", {{"3 < 4 > 2", kBase}}},
        {"<", {{"<", kBase}}},
        {"<color=red", {{"<color=red", kBase}}},
        {"<color=<color=red>x>", {{"<color=", kBase}, {"x>", kRed}}},
        {"<b>bold</b>", {{"<b>bold</b>", kBase}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        const std::vector<RichRun> runs = parseRichText(c.markup, kBase);
        ASSERT_EQ(runs.size(), c.runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].text);
            EXPECT_EQ(runs[i].color, c.runs[i].color) << "run " << i;
        }
        // Stripping keeps exactly the text of the runs.
        std::string visible;
        for (const RichRun& r : c.runs) visible += r.text;
        EXPECT_EQ(stripRichText(c.markup), visible);
    }
}

TEST(RichText, ColourNames) {
    for (const char* name : {"white", "black", "red", "green", "blue", "yellow", "orange", "cyan",
                             "magenta", "grey", "gray", "White", "BLACK"})
        EXPECT_TRUE(parseColor(name)) << name;
    EXPECT_EQ(*parseColor("orange"), (Color{1, 165 / 255.0f, 0, 1}));
    EXPECT_EQ(*parseColor("#00000000"), (Color{0, 0, 0, 0}));
    for (const char* bad : {"", "#", "#FFF", "#FFFFFFF", "#FFFFFFFFF", "whitish", "#FF00GG"})
        EXPECT_FALSE(parseColor(bad)) << bad;
}
