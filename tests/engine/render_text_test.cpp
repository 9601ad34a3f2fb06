// Text measured and laid out with the game's real fonts: sizes, wrapping, alignment, UTF-8,
// and a missing font that skips text instead of stopping the screen.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "RunGame.h"
#include "TempDir.h"
#include "engine/core/Resources.h"
#include "engine/render/Fonts.h"
#include "engine/render/HeadlessPainter2D.h"
#include "engine/render/TextLayout.h"

using namespace eng;

namespace {

class Text : public testing::Test {
  protected:
    Resources resources{HOOPS_RENDER_ASSETS};
    FontLibrary fonts{resources};
    HeadlessPainter2D painter{fonts};

    glm::vec2 measure(const std::string& s, int size = 24, float wrap = 0, bool bold = false) {
        TextStyle style;
        style.fontSize = size;
        style.bold = bold;
        return painter.measureText(s, style, wrap);
    }
    TextLayout lay(const std::string& s, float wrap, int size = 24) {
        TextLayout layout;
        const TextRun run{s, {}};
        layoutText(*fonts.font(size, false), &run, 1, wrap, layout);
        return layout;
    }
    std::string lineText(const TextLayout& l, int i) {
        std::string out;
        const LaidLine& line = l.lines[static_cast<std::size_t>(i)];
        for (int g = line.first; g < line.first + line.count; ++g)
            out += static_cast<char>(l.glyphs[static_cast<std::size_t>(g)].codepoint);
        return out;
    }
};

}  // namespace

TEST_F(Text, SizesFollowTheFontAndTheText) {
    Font* regular = fonts.font(24, false);
    ASSERT_TRUE(regular) << "the built assets must hold fonts/DejaVuSans.ttf";
    const glm::vec2 one = measure("Time Over");
    EXPECT_GT(one.x, 80);
    EXPECT_EQ(one.y, static_cast<float>(regular->height()));
    // Twice the size, about twice as wide; bold is wider; more text is wider.
    EXPECT_NEAR(measure("Time Over", 48).x, 2 * one.x, 4);
    EXPECT_GT(measure("Time Over", 24, 0, true).x, one.x);
    EXPECT_GT(measure("Time Over 0").x, one.x);
    // Leading spaces count, as in the goal panel's " Target ..." label.
    EXPECT_GT(measure(" Time Over").x, one.x);
    // An empty text still takes a line.
    EXPECT_EQ(measure("").x, 0);
    EXPECT_EQ(measure("").y, one.y);
}

TEST_F(Text, WrapsAtSpacesHyphensInsideWordsAndAtNewlines) {
    const float lineSkip = static_cast<float>(fonts.font(24, false)->lineSkip());
    const float twoWords = measure("Target 3").x;

    TextLayout l = lay("Target 3 Goals in 15 seconds.", twoWords + 1);
    ASSERT_GE(l.lines.size(), 3u);
    EXPECT_EQ(lineText(l, 0), "Target 3");
    for (const LaidLine& line : l.lines) EXPECT_LE(line.width, twoWords + 1);
    EXPECT_FLOAT_EQ(measure("Target 3 Goals in 15 seconds.", 24, twoWords + 1).y, l.size.y);
    EXPECT_FLOAT_EQ(l.size.y, measure("x").y + static_cast<float>(l.lines.size() - 1) * lineSkip);

    // A word wider than the box breaks between letters, and every letter is kept.
    const float narrow = measure("WWW").x + 1;
    TextLayout w = lay("WWWWWWWWW", narrow);
    EXPECT_EQ(w.lines.size(), 3u);
    EXPECT_EQ(w.glyphs.size(), 9u);

    // A word with hyphens breaks after one of them before it breaks between letters.
    TextLayout h = lay("WELT-TOP-10 x", std::max(measure("WELT-").x, measure("TOP-10").x) + 1);
    ASSERT_EQ(h.lines.size(), 3u);
    EXPECT_EQ(lineText(h, 0), "WELT-");
    EXPECT_EQ(lineText(h, 1), "TOP-10");
    EXPECT_EQ(lineText(h, 2), "x");

    // Newlines always break; without a width nothing else does.
    TextLayout n = lay("one\ntwo three\n", 0);
    ASSERT_EQ(n.lines.size(), 3u);
    EXPECT_EQ(lineText(n, 1), "two three");
    EXPECT_EQ(n.lines[2].count, 0);
}

TEST_F(Text, AlignsLinesInTheirBox) {
    TextLayout l = lay("ab\nabcdef", 0);
    const Rect box{10, 20, 300, 100};
    const float w0 = l.lines[0].width, w1 = l.lines[1].width;
    EXPECT_EQ(l.lineOrigin(0, box, TextAlign::UpperLeft), glm::vec2(10, 20));
    EXPECT_EQ(l.lineOrigin(1, box, TextAlign::UpperRight), glm::vec2(310 - w1, 20 + l.lineSkip));
    EXPECT_EQ(l.lineOrigin(0, box, TextAlign::MiddleCenter),
              glm::vec2(10 + (300 - w0) / 2, 20 + (100 - l.size.y) / 2));
    EXPECT_EQ(l.lineOrigin(0, box, TextAlign::LowerLeft).y, 120 - l.size.y);
}

TEST_F(Text, Utf8OfEveryLanguageAndMalformedBytes) {
    // Turkish, Russian and Polish letters have glyphs of their own in DejaVu Sans.
    for (const char* word : {"Şehir", "Счёт", "Zażółć"}) {
        std::vector<char32_t> cps;
        decodeUtf8(word, cps);
        EXPECT_LT(cps.size(), std::string(word).size()) << word;
        for (char32_t c : cps) EXPECT_GT(fonts.font(24, false)->glyph(c).advance, 0) << word;
    }
    struct Case {
        const char* bytes;
        std::u32string decoded;
    } cases[] = {
        {"a\xC3\xA9", U"a\u00E9"},
        {"\xFF"
         "b",
         U"\uFFFDb"},             // not a lead byte
        {"\xE2\x82", U"\uFFFD"},  // cut short at the end
        {"\xC0\xAF", U"\uFFFD"},  // overlong '/'
        {"\xED\xA0\x80"
         "c",
         U"\uFFFDc"},                         // a surrogate
        {"\xF0\x9F\x8F\x80", U"\U0001F3C0"},  // outside the basic plane
    };
    for (const Case& c : cases) {
        std::vector<char32_t> cps;
        decodeUtf8(c.bytes, cps);
        EXPECT_EQ(std::u32string(cps.begin(), cps.end()), c.decoded) << c.bytes;
        EXPECT_GE(measure(c.bytes).x, 0);
    }
}

TEST(TextWithoutFonts, IsSkipped) {
    TempDir empty;
    Resources resources(empty.path());
    FontLibrary fonts(resources);
    HeadlessPainter2D painter(fonts);
    painter.setRecording(true);
    EXPECT_EQ(painter.measureText("Game Over", {}), glm::vec2(0));
    painter.drawText("Game Over", {0, 0, 100, 40}, {});
    painter.fillRect({0, 0, 10, 10}, {});
    ASSERT_EQ(painter.calls().size(), 1u);  // the fill, not the text
    EXPECT_EQ(painter.calls()[0].kind, DrawCall::Kind::Fill);
}

TEST(TextWithoutFonts, TheGameGoesOnAndSaysSoOncePerFace) {
    TempDir dir;
    // An assets folder with something in it (an empty one is no assets at all), but no fonts.
    std::filesystem::create_directories(dir.path() / "nofonts");
    std::ofstream(dir.path() / "nofonts" / "countries.txt") << "Peru\n";
    // The showcase measures and draws text in both faces every frame.
    const GameRun run = runGame(dir.path(), {"--headless", "--start-scene", "Showcase", "--until",
                                             "1", "--assets", (dir.path() / "nofonts").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const std::string face :
         {"font 'fonts/DejaVuSans' is missing", "font 'fonts/DejaVuSans-Bold' is missing"}) {
        const auto first = run.err.find(face);
        ASSERT_NE(first, std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(face, first + 1), std::string::npos) << run.err;
    }
}
