// The game's side of the score protocol: addresses, answer readers, and the loaders against
// a real hoops-server on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ServerProcess.h"
#include "engine/core/Engine.h"
#include "gameplay/TarnUrl.h"
#include "leaderboard/ScoreText.h"
#include "leaderboard/ServerLoaders.h"

using hoops::server::test::ServerProcess;
using hoops::server::test::TempFolder;

// A record counts only if a separator closes its score, so n records need 3n + 1 fields. That is
// why ten records take 31 fields and an answer cut off in a record loses just that record.
TEST(ScoreText, TopTenReaderOnATableOfAnswers) {
    struct Case {
        std::string answer;
        std::vector<std::string> names;  // names of the records read
    };
    // Players p0 to p10 with scores 100 down to 90; the eleventh, p10, must not be read.
    std::string eleven;
    for (int i = 0; i < 11; ++i)
        eleven += "p" + std::to_string(i) + "#c#" + std::to_string(100 - i) + "<br/>";
    // Traced by fields: "Ann#India#90" has three and gives no record; with "<br/>Bo#Chile#" added
    // there are six, still one short of a second record. Four bare "<br/>" make five empty fields,
    // which is one record with an empty name.
    const Case cases[] = {
        {"", {}},
        {"Ann#India#90<br/>Bo_Lee#United_Kingdom#80<br/>Cy#Peru#70<br/>", {"Ann", "Bo_Lee", "Cy"}},
        {"Ann#India#90", {}},                     // the only record is not closed
        {"Ann#India#90<br/>Bo#Chile", {"Ann"}},   // truncated in the second record
        {"Ann#India#90<br/>Bo#Chile#", {"Ann"}},  // truncated just after its score's '#'
        {"garbage without separators", {}},
        {"<br/><br/><br/><br/>", {""}},  // empty fields are read as they are
        {eleven, {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9"}},
    };
    for (const Case& c : cases) {
        const auto records = readTopTen(c.answer);
        std::vector<std::string> names;
        for (const auto& r : records) names.push_back(r.name);
        EXPECT_EQ(names, c.names) << c.answer;
    }
    EXPECT_EQ(splitTopTenFields(""), std::vector<std::string>{""})
        << "an empty list is one empty field";
    // The reader's work ends with its 31 fields: 8 MiB of separators are 31 empty fields, and
    // ten records followed by anything are the ten records.
    const std::string hashes(8 << 20, '#');
    EXPECT_EQ(splitTopTenFields(hashes), std::vector<std::string>(kTopTenFields, ""));
    EXPECT_EQ(readTopTen(hashes).size(), 10u);
    // The ten records end in a separator, which makes 30 closed fields; the first '#' then closes
    // an empty 31st, and the rest is not needed.
    EXPECT_EQ(readTopTen(eleven.substr(0, eleven.rfind("p10")) + hashes).size(), 10u);
    // Both separators count alike, and the last field stops at its own separator instead of taking
    // in the rest: "c", not "c#d".
    EXPECT_EQ(splitTopTenFields("a#b<br/>c#d", 3), (std::vector<std::string>{"a", "b", "c"}));
    // The reader keeps underscores as sent. Turning them into spaces is a separate step for
    // display.
    const auto three = readTopTen("Ann#India#90<br/>Bo_Lee#United_Kingdom#80<br/>");
    ASSERT_EQ(three.size(), 2u);
    EXPECT_EQ(three[1].country, "United_Kingdom");
    EXPECT_EQ(three[1].score, "80");
    EXPECT_EQ(RemoveSpaceAndOtherSymbol(three[1].name), "Bo Lee");
    EXPECT_EQ(RemoveSpaceAndOtherSymbol(three[1].country), "United Kingdom");
}

// The reader cuts five characters, the length of "<br/>", splits the rest at '#' and takes the
// fourth field as the rank. "Ann#India#900#7<br/>" becomes "Ann#India#900#7" and gives 7.
TEST(ScoreText, SubmitAnswerReader) {
    struct Case {
        std::string answer;
        std::optional<int> rank;
    };
    // Rank 0 is a valid answer and differs from no answer at all. No answer comes from a text
    // shorter than five characters, a missing fourth field, or one that is empty or not a number;
    // fields after the fourth are ignored.
    const Case cases[] = {
        {"Ann#India#900#1<br/>", 1},
        {"Ann#India#900#7<br/>", 7},
        {"Ann#India#900#0<br/>", 0},
        {"Ann#India#900#0xxxxx", 0},  // the last five characters are dropped whatever they are
        {"Ann#India#900#seven<br/>", std::nullopt},
        {"Ann#India#900<br/>", std::nullopt},
        {"#<br", std::nullopt},
        {"", std::nullopt},
        {"Ann#India#900#<br/>", std::nullopt},
        {"Ann#India#900#3#extra<br/>", 3},
    };
    for (const Case& c : cases) {
        const auto a = readSubmitAnswer(c.answer);
        EXPECT_EQ(a ? std::optional<int>(a->rank) : std::nullopt, c.rank) << c.answer;
    }
    const auto a = readSubmitAnswer("Bo_Lee#United_Kingdom#1200#2<br/>");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->topName, "Bo_Lee");
    EXPECT_EQ(a->topCountry, "United_Kingdom");
    EXPECT_EQ(a->topScore, "1200");
}

TEST(ScoreText, DisplayTexts) {
    EXPECT_EQ(FirstCharToUpper(""), "Not Found");
    EXPECT_EQ(FirstCharToUpper("india"), "India");
    EXPECT_EQ(FirstCharToUpper("India"), "India");
    EXPECT_EQ(RemoveSpaceAndOtherSymbol("a_b#c_"), "a b#c ");
    // A name from another server is drawn without its control characters.
    const std::pair<std::string, std::string> drawn[] = {
        {"Bo\x1b[2J_Lee", "Bo[2J Lee"},
        {"Bell\a\a", "Bell"},
        {"Two\r\nLines", "TwoLines"},
        {std::string("Nul\0Name", 8), "NulName"},
        {"C1\xc2\x9b"
         "31m",
         "C131m"},
        {"Bad\xff"
         "Byte",
         "BadByte"},
        {"\xc3\x85land_Islands", "\xc3\x85land Islands"},
    };
    for (const auto& [sent, shown] : drawn)
        EXPECT_EQ(RemoveSpaceAndOtherSymbol(sent), shown) << sent;
}

TEST(TarnUrlTest, AddressesCarryEncodedValues) {
    eng::Settings settings;
    // One base has no closing slash and the other has one; both must give addresses with a single
    // slash at the join.
    settings.set("score_server", std::string("http://scores.test"));
    settings.set("content_server", std::string("http://content.test/"));
    TarnUrl::configure(settings);
    EXPECT_EQ(TarnUrl::topTenUrl(TarnUrl::GAME_CODE_TIME_ATTACK),
              "http://scores.test/score/"
              "TopTenScore.aspx?mode=1&ecount=10&order=desc&Gamecode=BasketBall_TimeAttack");
    // Spaces turn into '_' before encoding, and the last value is written with two decimals, so
    // 12.5 is sent as 12.50.
    EXPECT_EQ(TarnUrl::submitUrl(TarnUrl::GAME_CODE_CLASSIC, "Bo Lee", "United Kingdom", 120, 12.5),
              "http://scores.test/score/"
              "TopTenScore.aspx?mode=1&ecount=10&order=desc&Gamecode=BasketBall_classic"
              "&Name=Bo_Lee&Country=United_Kingdom&Score=120&junk=12.50");
    // Left as they are, '&' would begin a new parameter and '#' would cut off the rest of the
    // address.
    EXPECT_NE(TarnUrl::submitUrl("c", "A&B#C", "X", 1, 0).find("&Name=A%26B%23C&"),
              std::string::npos);
    EXPECT_EQ(TarnUrl::flagLookupUrl("New Zealand"),
              "http://scores.test/CountryFlag/Getflag.aspx?country=New_Zealand");
    // The picture comes from the content server, while the lookup above goes to the score server.
    EXPECT_EQ(TarnUrl::flagImageUrl("India"), "http://content.test/CountryFlag/Flag/India.png");
    // The configuration is static and outlives the test, so it is set back for whichever test runs
    // next in this process.
    TarnUrl::configure(eng::Settings());
}

namespace {

// Records each delivery as one more element, so the sizes count calls. A null texture is stored
// too, which lets a failed picture be told from one that has not arrived.
class Screen : public eng::Component {
  public:
    std::vector<std::string> texts, texts2;
    std::vector<eng::TexturePtr> images;
    void onText(std::string t) { texts.push_back(std::move(t)); }
    void onText2(std::string t) { texts2.push_back(std::move(t)); }
    void onImage(eng::TexturePtr t) { images.push_back(std::move(t)); }
};

// A game engine whose settings point at a real hoops-server on a free port.
struct RoundTrip : ::testing::Test {
    // Declared before the server, which needs its path when it is built and is destroyed before
    // the folder goes.
    TempFolder folder;
    ServerProcess server{{"--db", "sqlite:" + (folder.path() / "scores.sqlite").string(),
                          "--content", HOOPS_SERVER_CONTENT_DIR, "--submit-rate", "0"}};
    std::unique_ptr<eng::Engine> engine;
    // Not owned here: the engine's object holds the component, so the pointer is dead once that
    // object is destroyed or the engine is reset.
    Screen* screen = nullptr;

    void SetUp() override {
        eng::EngineConfig config;
        config.settings.set("score_server", server.base());
        config.settings.set("content_server", server.base());
        engine = std::make_unique<eng::Engine>(config);
        // The address builder is static and does not follow the engine by itself, so it takes over
        // the settings here, before a test builds an address.
        TarnUrl::configure(engine->settings());
        screen = &engine->createObject("Screen").addComponent<Screen>();
    }
    void TearDown() override {
        engine.reset();
        TarnUrl::configure(eng::Settings());
    }
    // Runs frames until `done` or five seconds pass.
    template <class F>
    void runUntil(F done) {
        // Real time, because the server answers in real time however far the frames move the
        // game's clock. Running out of time is not reported, so callers check what they waited
        // for.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < end) {
            engine->frame(eng::kFixedStep);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Uses a new loader for each call and waits until screen->texts grows. "<nothing>" means that
    // no call came in time, which differs from "", the valid answer of an empty board. With
    // failures on, a failed request arrives as "exception".
    std::string fetchText(const std::string& url, bool failures = true) {
        auto loader = std::make_shared<LoadTextFromServer>();
        loader->_mTextLoaderEvent.add(screen, &Screen::onText);
        const std::size_t before = screen->texts.size();
        loader->StartTextLoading(url, screen, failures);
        runUntil([&] { return screen->texts.size() > before; });
        return screen->texts.size() > before ? screen->texts.back() : "<nothing>";
    }
};

}  // namespace

TEST_F(RoundTrip, ListSubmitRanksAndFlags) {
    const std::string& code = TarnUrl::GAME_CODE_TIME_ATTACK;
    EXPECT_EQ(fetchText(TarnUrl::topTenUrl(code)), "") << "a fresh board is empty";

    struct Submit {
        std::string name, country;
        int score;
        int rank;
    };
    // The rank is the one held at the moment of submitting. Scores fall from 500 to 230, so each
    // player lands one place lower; Late with 10 would be eleventh and gets 0, and A&B 1 with 600
    // then goes in at the top.
    const Submit submits[] = {
        {"Ann", "India", 500, 1}, {"Bo Lee", "United Kingdom", 400, 2},
        {"c3", "Peru", 300, 3},   {"c4", "Peru", 290, 4},
        {"c5", "Peru", 280, 5},   {"c6", "Peru", 270, 6},
        {"c7", "Peru", 260, 7},   {"c8", "Peru", 250, 8},
        {"c9", "Peru", 240, 9},   {"c10", "Peru", 230, 10},
        {"Late", "Chile", 10, 0}, {"A&B 1", "Peru", 600, 1},
    };
    for (const Submit& s : submits) {
        // Each answer is awaited before the next submit, so the board grows in array order and the
        // expected ranks hold.
        const std::string answer =
            fetchText(TarnUrl::submitUrl(code, s.name, s.country, s.score, engine->time()));
        const auto read = readSubmitAnswer(answer);
        ASSERT_TRUE(read) << s.name << ": " << answer;
        EXPECT_EQ(read->rank, s.rank) << s.name << ": " << answer;
    }
    const auto top = readTopTen(fetchText(TarnUrl::topTenUrl(code)));
    // Twelve were submitted: Late never made the list and A&B 1 pushed c10 out of it.
    ASSERT_EQ(top.size(), 10u);
    EXPECT_EQ(top[0].name, "A&B_1") << "stored exactly as sent, after the game's own replacements";
    // The '#' arrives intact because it was encoded, but inside a list it would split the record
    // into one field too many.
    EXPECT_EQ(fetchText(TarnUrl::submitUrl(code, "No#Hash", "Peru", 700, engine->time())),
              "exception")
        << "the server refuses a name it could not list back";
    // Bo Lee was second when submitted and moved to the third place when A&B 1 came in first.
    EXPECT_EQ(top[2].name, "Bo_Lee");
    EXPECT_EQ(RemoveSpaceAndOtherSymbol(top[2].country), "United Kingdom");
    EXPECT_EQ(readTopTen(fetchText(TarnUrl::topTenUrl(TarnUrl::GAME_CODE_CLASSIC))).size(), 0u)
        << "each mode has its own board";

    // Flag lookup for a row, then the image it names; and the image by country name.
    const std::string link = fetchText(TarnUrl::flagLookupUrl("United Kingdom"));
    EXPECT_NE(link.find("/CountryFlag/Flag/"), std::string::npos) << link;
    auto image = std::make_shared<LoadImageFromServer>();
    image->_mTextureLoaderEvent.add(screen, &Screen::onImage);
    std::string trimmed = link;
    // The cast matters because isspace() is undefined for negative values, which a plain char can
    // hold.
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back())))
        trimmed.pop_back();
    image->LoadImage(trimmed, screen, {64, 48});
    runUntil([&] { return !screen->images.empty(); });
    ASSERT_EQ(screen->images.size(), 1u);
    ASSERT_NE(screen->images[0], nullptr);
    EXPECT_EQ(screen->images[0]->width(), 64);
    EXPECT_EQ(screen->images[0]->height(), 48);

    image->_mTextureLoaderEvent.add(screen,
                                    &Screen::onImage);  // the list is empty after a delivery
    // A failed picture is delivered as well, as null; without that call the wait below would run
    // out and the size check would fail.
    image->LoadImage(TarnUrl::flagImageUrl("Atlantis"), screen, {64, 48});
    runUntil([&] { return screen->images.size() > 1; });
    ASSERT_EQ(screen->images.size(), 2u);
    EXPECT_EQ(screen->images[1], nullptr) << "an unknown country's flag is a null texture";
}

TEST_F(RoundTrip, FailuresAreExceptionForTheFirstListOnly) {
    const std::string bad =
        server.base() + "/score/TopTenScore.aspx?mode=1&ecount=10&order=desc&Gamecode=Nope";
    // This leaves one entry in screen->texts, which is the 1 expected at the end.
    EXPECT_EQ(fetchText(bad), "exception");

    auto quiet = std::make_shared<LoadTextFromServer>();
    quiet->_mTextLoaderEvent.add(screen, &Screen::onText);
    quiet->_mTextLoaderEvent2.add(screen, &Screen::onText2);
    // Same bad address, but with failures switched off, so neither of the two lists may be called.
    quiet->StartTextLoading(bad, screen, false);
    auto second = std::make_shared<LoadTextFromServer>();
    // Here failures are left at their default and only the second list has a listener, so a call
    // to it would show up in texts2.
    second->_mTextLoaderEvent2.add(screen, &Screen::onText2);
    second->StartTextLoading("http://127.0.0.1:1/refused", screen);
    for (int i = 0; i < 100; ++i) engine->frame(eng::kFixedStep);
    EXPECT_EQ(screen->texts.size(), 1u) << "failures switched off: nobody is called";
    EXPECT_TRUE(screen->texts2.empty()) << "the second list never hears of a failure";
    // A delivery empties the list, so a remaining listener shows that none took place.
    EXPECT_EQ(quiet->_mTextLoaderEvent.size(), 1u) << "a failure leaves the first list subscribed";
}

TEST_F(RoundTrip, AnswerForAScreenThatClosedReachesNobody) {
    auto loader = std::make_shared<LoadTextFromServer>();
    loader->_mTextLoaderEvent.add(screen, &Screen::onText);
    int calls = 0;
    // Subscribed under a name and not under the screen, so it would count a delivery even after
    // the screen is gone.
    loader->_mTextLoaderEvent.add("probe", [&](std::string) { ++calls; });
    loader->StartTextLoading(TarnUrl::topTenUrl(TarnUrl::GAME_CODE_CLASSIC), screen);
    // Destroyed right after the request starts, so the answer finds its screen closed. The loader
    // itself is still held by this test, and screen must not be used from here on.
    engine->destroy(screen->gameObject());
    // There is no event to wait for when nothing should happen, so a fixed 100 frames with 2 ms
    // pauses give the answer at least 200 ms to arrive.
    for (int i = 0; i < 100; ++i) {
        engine->frame(eng::kFixedStep);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(calls, 0);
}
