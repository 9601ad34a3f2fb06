// XML parsing through the platform: which elements report values, the two parser instances
// and their listeners, and failures of parsing and fetching.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../engine/TempDir.h"
#include "BridgeTestSupport.h"
#include "FileBytes.h"
#include "android/DesktopBackend.h"
#include "android/XmlFlatten.h"
#include "android/XmlParser.h"

namespace {

using StringList = std::vector<std::string>;
// Test data is looked up beside this source file, at the path the compiler recorded, so the source
// tree must still be in place when the tests run.
const std::filesystem::path kHere = std::filesystem::path(__FILE__).parent_path();

// What one instance's listeners were told.
struct Heard {
    // One entry for each finished parse. The two lists run in parallel: tags[i] names the element
    // that values[i] came from.
    std::vector<std::pair<StringList, StringList>> completions;
    int failures = 0;
    // The listeners keep a pointer to this object, so it must stay where it is for as long as
    // frames can run. The tests here run no frame after their Heard has gone out of scope.
    void listen(XmlParser& parser, const std::string& name) {
        parser.mParsingEvent.add(name, [this](const StringList& tags, const StringList& values) {
            completions.emplace_back(tags, values);
        });
        parser.mParsingFailed.add(name, [this] { ++failures; });
    }
};

class XmlParserTest : public ::testing::Test {
  protected:
    XmlParserTest()
        : backend_(engine_, std::make_unique<RecordingLauncher>(
                                std::make_shared<std::vector<std::vector<std::string>>>())) {}
    // Declared before backend_, because members are built in this order and backend_ is
    // constructed from the engine. Destruction runs the other way round.
    eng::Engine engine_;
    platform::DesktopBackend backend_;
};

TEST_F(XmlParserTest, ALanguageFileGivesItsTextsInOrderOnTheNextFrame) {
    Heard general, language;
    general.listen(XmlParser::GetInstance(), "general");
    language.listen(XmlParser::GetInstanceForXmlLocalization(), "language");

    XmlParser::GetInstanceForXmlLocalization().startParsingFromData(
        fileBytes(kHere / "data/lang_Test.xml"));
    EXPECT_TRUE(language.completions.empty()) << "never from inside the call";
    engine_.frame(eng::kFixedStep);

    ASSERT_EQ(language.completions.size(), 1u);
    EXPECT_TRUE(general.completions.empty());
    const auto& [tags, values] = language.completions.front();
    ASSERT_EQ(values.size(), 58u);
    EXPECT_EQ(tags, StringList(58, "text"));
    EXPECT_EQ(values[0], "English");
    EXPECT_EQ(values[1], "Levels");
    EXPECT_EQ(values[5], "Levels");
    EXPECT_EQ(values[20], "Tap a smiley & rate us!");
    EXPECT_EQ(values[24], "Submit") << "a comment between elements reports nothing";
    EXPECT_EQ(values[34], "Congratulations") << "white space at both ends goes";
    EXPECT_EQ(values[54], "Swipe up to throw.\nEvery basket scores <10> points.");
    EXPECT_EQ(values[56], "");
    EXPECT_EQ(values[57], "Buy");
    EXPECT_EQ(XmlParser::GetInstance().GetValueArray(), values) << "the last parse's arrays";
}

TEST_F(XmlParserTest, ThePromotionDocumentGivesItsApplicationIds) {
    // The sample the content server ships.
    FolderServer server("/", kHere / "../../server/content");
    Heard general, language;
    general.listen(XmlParser::GetInstance(), "general");
    language.listen(XmlParser::GetInstanceForXmlLocalization(), "language");

    XmlParser::GetInstance().startParsing(
        server.root() +
        "/quillpond_app_content_v4/promotion/appsdialog/LargeAdsPromo/getPromoDetails.xml");
    // The number of frames a fetch takes is not fixed, so frames run until the listener has heard.
    // The assertion is fatal because front() needs an entry.
    ASSERT_TRUE(runFramesUntil(engine_, [&] { return !general.completions.empty(); }));
    EXPECT_EQ(general.completions.front().first, (StringList{"app", "app", "app"}));
    EXPECT_EQ(general.completions.front().second,
              (StringList{"com.hollowmere.lullabell", "com.quillpond.skyhop",
                          "com.quillpond.tilemerge"}));
    EXPECT_TRUE(language.completions.empty());
    EXPECT_EQ(general.failures, 0);
}

TEST(FlattenXml, OnlyElementsWithoutChildElementsReportAValue) {
    struct Case {
        std::string xml;
        StringList tags, values;
    };
    // In the third case a and d have child elements, so they report nothing and their own text
    // (lead, mid, tail) is dropped. That leaves b, c and e, with "" for the empty c. The later
    // cases show that attributes, processing instructions and comments add nothing, that text on
    // both sides of a CDATA section joins into one value, and that a leading byte order mark is
    // accepted.
    const std::vector<Case> cases = {
        {"<app>com.a</app>", {"app"}, {"com.a"}},
        {"<promotion/>", {"promotion"}, {""}},
        {"<a>lead<b>1</b>mid<c/><d><e>2</e></d>tail</a>", {"b", "c", "e"}, {"1", "", "2"}},
        {"<a><b k=\"attr\">x</b><?pi y?><!-- z --><c>&lt;&#65;&gt;</c></a>",
         {"b", "c"},
         {"x", "<A>"}},
        {"<a><b>one<![CDATA[ & two]]> three</b></a>", {"b"}, {"one & two three"}},
        {"\xEF\xBB\xBF<a><b>\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82</b></a>",
         {"b"},
         {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"}},
    };
    for (const Case& c : cases) {
        const platform::FlatXml flat = platform::flattenXml(c.xml);
        ASSERT_TRUE(flat.ok) << c.xml << ": " << flat.error;
        EXPECT_EQ(flat.tags, c.tags) << c.xml;
        EXPECT_EQ(flat.values, c.values) << c.xml;
    }

    // Nesting deep enough to exhaust a recursive walk.
    std::string deep;
    for (int i = 0; i < 200000; ++i) deep += "<n>";
    deep += "leaf";
    for (int i = 0; i < 200000; ++i) deep += "</n>";
    const platform::FlatXml flat = platform::flattenXml(deep);
    ASSERT_TRUE(flat.ok) << flat.error;
    // Of the 200000 nested elements only the innermost has no child element, so there is a single
    // value.
    EXPECT_EQ(flat.values, StringList{"leaf"});
}

TEST_F(XmlParserTest, ParseAndFetchFailuresCallFailedToLoad) {
    TempDir folder;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a server hands it out.
    std::ofstream(folder.path() / "broken.xml") << "<promotion><app>com.a</promotion>";
    std::string gone;
    {
        // Lives only for this block: its URL is kept in gone and fetched after the server object
        // has been destroyed.
        FolderServer closed("/", folder.path());
        gone = closed.root() + "/broken.xml";
    }
    FolderServer server("/", folder.path());

    // In turn: no text, text without an element, a wrong end tag, and two root elements.
    const std::vector<std::string> texts = {"", "exception", "<a><b></a>", "<a>1</a><b>2</b>"};
    const std::vector<std::string> urls = {server.root() + "/broken.xml",
                                           server.root() + "/missing.xml", gone,
                                           "file:///etc/hostname"};
    auto& parser = XmlParser::GetInstance();
    Heard heard;
    heard.listen(parser, "heard");
    int expected = 0;
    // Each input waits for its own failure before the next one starts, so a missing call is
    // reported with the text that caused it.
    for (const std::string& text : texts) {
        parser.startParsingFromData(text);
        ++expected;
        ASSERT_TRUE(runFramesUntil(engine_, [&] { return heard.failures == expected; })) << text;
    }
    for (const std::string& url : urls) {
        parser.startParsing(url);
        ++expected;
        ASSERT_TRUE(runFramesUntil(engine_, [&] { return heard.failures == expected; })) << url;
    }
    // Extra frames give a late second report of the same failure time to arrive; the count must
    // not move.
    runFrames(engine_, 3);
    EXPECT_EQ(heard.failures, expected);
    EXPECT_TRUE(heard.completions.empty());
}

// Adding under a name already in use does not replace the first listener. One parse therefore
// makes two calls.
TEST_F(XmlParserTest, AListenerAddedTwiceHearsTwice) {
    auto& parser = XmlParser::GetInstanceForXmlLocalization();
    int calls = 0;
    const auto listener = [&](const StringList&, const StringList&) { ++calls; };
    parser.mParsingEvent.add("twice", listener);
    parser.mParsingEvent.add("twice", listener);
    parser.startParsingFromData("<t><a>1</a></t>");
    runFrames(engine_, 2);
    EXPECT_EQ(calls, 2);
}

// Uses no fixture, because the first engine must be gone before the second is made, and a fixture
// would keep one alive throughout. The parser is reached through GetInstance in both runs, so a
// listener left from the first would raise oldRun.
TEST(XmlParserRuns, ANewEngineStartsWithoutTheLastRunsListeners) {
    int oldRun = 0, newRun = 0;
    {
        eng::Engine engine;
        XmlParser::GetInstance().mParsingEvent.add(
            "old", [&](const StringList&, const StringList&) { ++oldRun; });
    }
    eng::Engine engine;
    auto& parser = XmlParser::GetInstance();
    parser.mParsingEvent.add("new", [&](const StringList&, const StringList&) { ++newRun; });
    parser.startParsingFromData("<t><a>1</a></t>");
    runFrames(engine, 2);
    EXPECT_EQ(newRun, 1);
    EXPECT_EQ(oldRun, 0);
}

}  // namespace
