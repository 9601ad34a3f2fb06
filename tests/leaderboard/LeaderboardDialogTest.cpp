// The menu's leaderboard dialog, headless: the top ten of a real hoops-server on 127.0.0.1
// fills the rows and their flags one row after the other; a tab chosen while flags are on
// their way leaves no row with the other mode's list or flag; a local server's crafted
// answers show how countries are written and looked up, and what counts as a failure.
#include <httplib.h>

#include <fstream>
#include <mutex>
#include <thread>

#include "../screens/ScreensFixture.h"
#include "ServerProcess.h"
#include "engine/render/Painter2D.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "leaderboard/ScoreModuleHandler.h"

namespace {

using hoops::server::test::ServerProcess;

// A copy of what one row shows at the time of asking; a row that is not found gives empty strings
// and no flag.
struct Row {
    std::string name, country, score;
    eng::TexturePtr flag;
};

class LeaderboardDialog : public ScreensFixture {
  protected:
    // Only stores the callback, with its own copy of base, so the address has to be chosen before
    // launch() for the game under test to use it. A later call replaces the earlier address for
    // the next launch.
    void pointScoresAt(const std::string& base) {
        configure = [base](eng::EngineConfig& c) {
            c.settings.set("score_server", base);
            c.settings.set("content_server", base);
        };
    }
    // Steps as the headless runner does: every answer in flight and every picture being
    // decoded is in before the next step, so each step moves the flag chain on by one answer.
    void settledSteps(int n) {
        for (int i = 0; i < n; ++i) {
            while (engine->http().inFlight() > 0) engine->http().wait(10);
            engine->worker().waitIdle();
            steps(1);
        }
    }
    // The condition is tested before each step, so one that already holds costs no step. It is
    // evaluated once more for the result and must therefore be free of side effects.
    bool settleUntil(const std::function<bool()>& done, int limit = 300) {
        for (int i = 0; i < limit && !done(); ++i) settledSteps(1);
        return done();
    }
    // Needs a launched game, since the handler's instance must exist. A failed ASSERT leaves only
    // this helper; the calling test runs on.
    void open(int tab) {
        ScoreModuleHandler* board = ScoreModuleHandler::GetInstance();
        ASSERT_NE(board, nullptr);
        board->ButtonClicked(tab);
        ASSERT_TRUE(ScoreModuleHandler::IsVisible());
    }
    // Found in the dialog, shown or hidden.
    static eng::GameObject* descendant(eng::GameObject* o, const std::string& name) {
        // Searches depth first and tests the object itself before its children, so the first match
        // in that order wins. A null start gives null.
        if (!o || o->name() == name) return o;
        for (eng::GameObject* child : o->children())
            if (eng::GameObject* found = descendant(child, name)) return found;
        return nullptr;
    }
    Row row(int r) {
        eng::GameObject* o = descendant(ScoreModuleHandler::mLeaderBoardDialog.get(),
                                        ScoreModuleHandler::ROW_PREFIX + std::to_string(r));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns
        // void; the next line leaves by hand instead.
        EXPECT_NE(o, nullptr) << "row " << r;
        if (!o) return {};
        std::vector<eng::Text*> texts;
        std::vector<eng::Image*> images;
        o->getComponentsInChildren(texts);
        o->getComponentsInChildren(images);
        // Relies on the order in which components are found: the texts are name, country and
        // score, and the flag is the second image, not the first. A row with fewer of them makes
        // at() throw instead of reading past the end.
        return {texts.at(0)->text(), texts.at(1)->text(), texts.at(2)->text(),
                images.at(1)->sprite()};
    }
    // The flag picture of `country` as the server's link names it.
    static bool isFlagOf(const eng::TexturePtr& t, const std::string& country) {
        // The leading folder makes the whole file name count. The size is compared first, because
        // for a name shorter than the ending the subtraction would wrap around and compare() would
        // throw.
        const std::string end = "/CountryFlag/Flag/" + country + ".png";
        return t && t->name().size() >= end.size() &&
               t->name().compare(t->name().size() - end.size(), end.size(), end) == 0;
    }
    // Requests started so far whose address contains `part`, with their times.
    std::vector<double> requestsFor(const std::string& part) {
        std::vector<double> at;
        // A request leaves one trace entry when it starts and another with "status" or "error"
        // when it ends. Skipping the latter counts each request once, and the times stay in trace
        // order.
        for (const auto& e : traced("http"))
            if (!e.contains("status") && !e.contains("error") &&
                e["url"].get<std::string>().find(part) != std::string::npos)
                at.push_back(e["t"].get<double>());
        return at;
    }
    // The chain is over: nothing in flight and a few steps without a new request.
    void settleFully() {
        // Counts steps in a row that add nothing to the http trace; a start or an end of a request
        // sets the count back to 0. Five are needed because the chain can pause for a step between
        // an answer and its next request. After 400 steps it gives up without failing.
        for (int quiet = 0, i = 0; quiet < 5 && i < 400; ++i) {
            const std::size_t before = traced("http").size();
            settledSteps(1);
            quiet = traced("http").size() == before ? quiet + 1 : 0;
        }
    }
};

class LeaderboardOnServer : public LeaderboardDialog {
  protected:
    // The server member is built before this body runs, so its address is already known here.
    LeaderboardOnServer() { pointScoresAt(server.base()); }
    void submit(const std::string& code, const std::string& name, const std::string& country,
                int score) {
        // The values go into the address as they are, without encoding, so callers write '_' for a
        // space and avoid characters such as '&' and '#'.
        const auto answer =
            server.get("/score/TopTenScore.aspx?mode=1&ecount=10&order=desc&Gamecode=" + code +
                       "&Name=" + name + "&Country=" + country + "&Score=" + std::to_string(score) +
                       "&junk=1");
        ASSERT_EQ(answer.status, 200) << name << ": " << answer.body;
    }
    // The fixture's folder belongs to the base class and so exists before this member needs its
    // path. Each test gets a new fixture and with it a database of its own.
    ServerProcess server{
        {"--db", "sqlite:" + (dir.path() / "scores.sqlite").string(), "--submit-rate", "0"}};
};

TEST_F(LeaderboardOnServer, ATopTenOfThreeFillsRowsOneToThreeAndTheirFlagsRowByRow) {
    submit("BasketBall_classic", "ann", "United_States", 300);
    submit("BasketBall_classic", "Bo_Lee", "India", 200);
    submit("BasketBall_classic", "Cy", "Peru", 100);
    launch();
    open(ScoreModuleHandler::TAB_CLASSIC);
    settleFully();

    const eng::TexturePtr globe = texture(ScoreModuleHandler::DEFAULT_FLAG);
    ASSERT_NE(globe, nullptr);
    // Country as shown and country as asked for are kept apart: "United_States" is submitted,
    // "United States" is shown, and the flag is requested with the underscore again. The submitted
    // "ann" has to appear as "Ann".
    const struct {
        const char *name, *country, *score, *flag;
    } want[] = {{"Ann", "United States", "300", "United_States"},
                {"Bo Lee", "India", "200", "India"},
                {"Cy", "Peru", "100", "Peru"}};
    for (int r = 1; r <= 3; ++r) {
        const Row got = row(r);
        const auto& w = want[r - 1];
        EXPECT_EQ(got.name, w.name) << "row " << r;
        EXPECT_EQ(got.country, w.country) << "row " << r;
        EXPECT_EQ(got.score, w.score) << "row " << r;
        EXPECT_TRUE(isFlagOf(got.flag, w.flag)) << "row " << r;
        EXPECT_EQ(requestsFor(std::string("Getflag.aspx?country=") + w.flag).size(), 1u)
            << "row " << r << " is looked up once, with '_' for its spaces";
    }
    for (int r = 4; r <= ScoreModuleHandler::ROWS; ++r) {
        const Row got = row(r);
        // Joining the three texts checks them at once: the sum is empty only if each part is.
        EXPECT_EQ(got.name + got.country + got.score, "") << "row " << r;
        EXPECT_TRUE(got.flag == globe)
            << "row " << r << ": " << (got.flag ? got.flag->name() : "none");
    }
    EXPECT_EQ(requestsFor("Getflag.aspx").size(), 3u) << "rows without a player ask nothing";
    // Row 1's lookup comes only once its list is in, and each next one after the last flag.
    const auto lookups = requestsFor("Getflag.aspx"), pictures = requestsFor("/CountryFlag/Flag/");
    ASSERT_EQ(pictures.size(), 3u);
    // Together these give the order lookup 1, picture 1, lookup 2, picture 2, lookup 3. The
    // comparison is strict, so two requests started at the same trace time would fail it too.
    EXPECT_LT(lookups[0], pictures[0]);
    EXPECT_LT(pictures[0], lookups[1]);
    EXPECT_LT(pictures[1], lookups[2]);
    EXPECT_FALSE(shown(ScoreModuleHandler::EMPTY_TEXT));

    // A board nobody has played yet says so over its empty rows.
    tap(ScoreModuleHandler::GOAL_ATTACK_TAB);
    settleFully();
    for (int r = 1; r <= ScoreModuleHandler::ROWS; ++r) EXPECT_EQ(row(r).name, "") << "row " << r;
    eng::GameObject* empty = engine->find(ScoreModuleHandler::EMPTY_TEXT);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getComponentInChildren<eng::Text>()->text(), "No scores yet. Be the first!");
}

TEST_F(LeaderboardOnServer, ATabChosenWhileFlagsLoadLeavesNoRowWithTheOtherModesFlag) {
    // Ten players keep the flag chain busy long enough to be interrupted. The two modes share no
    // country, so a leftover text, flag or request can be told apart by its name.
    const char* const classic[] = {"France", "Japan",  "Brazil", "Chile",  "Kenya",
                                   "Norway", "Poland", "Spain",  "Sweden", "Egypt"};
    // Falling scores from 1000 to 991 keep the list in array order, so classic[i] is in row i + 1
    // and Japan, with 999, is in row 2.
    for (int i = 0; i < 10; ++i)
        submit("BasketBall_classic", "c" + std::to_string(i), classic[i], 1000 - i);
    const char* const timeAttack[] = {"Germany", "Canada", "Italy"};
    for (int i = 0; i < 3; ++i)
        submit("BasketBall_TimeAttack", "t" + std::to_string(i), timeAttack[i], 500 - i);
    launch();
    open(ScoreModuleHandler::TAB_CLASSIC);
    // Mid-chain: row 2 has its flag, row 3's lookup is on its way.
    ASSERT_TRUE(settleUntil([&] { return isFlagOf(row(2).flag, "Japan"); }));
    // Tapped without settling first; otherwise the classic chain would be over and there would be
    // nothing to interrupt.
    tap(ScoreModuleHandler::TIME_ATTACK_TAB);
    settleFully();

    const auto switched = requestsFor("Gamecode=BasketBall_TimeAttack");
    ASSERT_EQ(switched.size(), 1u);
    // The country's name is in the lookup address as well as in the picture's, so this covers both
    // kinds of request. A country the chain never reached has no times and passes.
    for (const char* country : classic)
        for (double t : requestsFor(country))
            EXPECT_LT(t, switched[0]) << country << " asked for after the switch";
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(row(r).country, timeAttack[r - 1]) << "row " << r;
        EXPECT_TRUE(isFlagOf(row(r).flag, timeAttack[r - 1])) << "row " << r;
    }
    // The new list is shorter than the old one, so these rows have to be cleared and not merely
    // left unwritten.
    for (int r = 4; r <= ScoreModuleHandler::ROWS; ++r) {
        EXPECT_EQ(row(r).name, "") << "row " << r << " keeps no classic player";
        EXPECT_TRUE(row(r).flag == texture(ScoreModuleHandler::DEFAULT_FLAG)) << "row " << r;
    }
    // A value that is no tab reloads the mode shown.
    ScoreModuleHandler::GetInstance()->ButtonClicked(7);
    settleFully();
    // One load from the tap and one from the reload; classic stays at the one request made by
    // open().
    EXPECT_EQ(requestsFor("Gamecode=BasketBall_TimeAttack").size(), 2u);
    EXPECT_EQ(requestsFor("Gamecode=BasketBall_classic").size(), 1u);
}

// A score server on 127.0.0.1 that answers what the test says: the list, a flag link for
// United_States only (with white space around it, as a link may have) and that flag.
class CraftedServer {
  public:
    // Handlers run on the server's threads while the test changes the answers, so mutex_ guards
    // list, status and lookups_. png_ needs no lock, as it is filled before the thread starts and
    // never changed afterwards.
    CraftedServer() {
        std::ifstream in(std::string(HOOPS_ASSETS_DIR) + "/counting/1.png", std::ios::binary);
        png_.assign(std::istreambuf_iterator<char>(in), {});
        // One request per connection, so no idle connection is kept open for stop() to wait on.
        server_.set_keep_alive_max_count(1);
        server_.Get("/score/TopTenScore.aspx", [this](const auto&, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            res.status = status;
            res.set_content(list, "text/plain");
        });
        server_.Get("/CountryFlag/Getflag.aspx", [this](const httplib::Request& req, auto& res) {
            std::lock_guard lock(mutex_);
            // Noted before the answer is chosen, so lookups that end in 404 are recorded as well.
            lookups_.push_back(req.get_param_value("country"));
            if (req.get_param_value("country") == "United_States")
                res.set_content(" " + root() + "/us.png\r\n", "text/plain");
            else
                res.status = 404;
        });
        server_.Get("/us.png", [this](const auto&, httplib::Response& res) {
            res.set_content(png_, "image/png");
        });
        // Binding comes before the thread starts, so root() has the real port from here on. The
        // constructor then waits until the server runs, so that requests and the destructor's
        // stop() meet a listening server.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CraftedServer() {
        // stop() makes the listening call return and only then can join() finish. Destroying a
        // thread that has not been joined would end the program.
        server_.stop();
        thread_.join();
    }
    std::string root() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Returns a copy made under the lock, so the caller can compare it while handlers go on
    // adding.
    std::vector<std::string> lookups() {
        std::lock_guard lock(mutex_);
        return lookups_;
    }
    // Text and status change under one lock, so a request never gets the new list with the old
    // status.
    void answer(std::string text, int code = 200) {
        std::lock_guard lock(mutex_);
        list = std::move(text);
        status = code;
    }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::string png_, list;
    int status = 200;
    std::vector<std::string> lookups_;
};

class LeaderboardOnCraftedServer : public LeaderboardDialog {
  protected:
    LeaderboardOnCraftedServer() { pointScoresAt(server.root()); }
    CraftedServer server;
};

TEST_F(LeaderboardOnCraftedServer, CountriesShowWithSpacesOrNotFoundAndAreLookedUpWithUnderscores) {
    // Row 2 has nothing between its two '#', and this empty country is shown as "Not Found" and
    // looked up as "Not_Found". Peru gets a 404 too, since the server knows one flag only.
    server.answer("al#United_States#30<br/>bo##20<br/>Christopher_Alexander_Longname#Peru#10<br/>");
    launch();
    open(ScoreModuleHandler::TAB_GOAL_ATTACK);
    settleFully();

    EXPECT_EQ(requestsFor("Gamecode=BasketBall_goal_attack").size(), 1u);
    EXPECT_EQ(row(1).name, "Al");
    EXPECT_EQ(row(1).country, "United States");
    EXPECT_EQ(row(2).country, "Not Found");
    EXPECT_EQ(row(3).name, "Christopher Alexander Longname");
    // Comparing the whole list fixes the order of the lookups and rules out repeated ones.
    EXPECT_EQ(server.lookups(), (std::vector<std::string>{"United_States", "Not_Found", "Peru"}))
        << "a failed lookup of row 2 leaves its default flag and the chain goes on";
    ASSERT_NE(row(1).flag, nullptr);
    EXPECT_EQ(row(1).flag->name(), server.root() + "/us.png") << "the link's white space goes";
    EXPECT_TRUE(row(2).flag == texture(ScoreModuleHandler::DEFAULT_FLAG));

    // A name too long for its row shows its beginning and an ellipsis, inside the row.
    eng::GameObject* third =
        descendant(ScoreModuleHandler::mLeaderBoardDialog.get(), "ScoreBoardPlayer3");
    ASSERT_NE(third, nullptr);
    eng::Text* name = third->getComponentInChildren<eng::Text>();
    // Measured with the text's own size and weight; with another style the width would say nothing
    // about what the row draws.
    const eng::TextStyle style{.fontSize = name->fontSize(), .bold = name->bold()};
    eng::Painter2D& painter = graphics->painter();
    const float width = 196;
    const std::string shown = name->shownText(painter, width, style);
    EXPECT_EQ(shown.rfind("Christopher", 0), 0u) << shown;
    // The ellipsis is one character but three bytes in UTF-8, hence the last three bytes.
    EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026") << shown;
    EXPECT_LE(painter.measureText(shown, style).x, width) << shown;
}

// Another server's names may hold control characters: a line break would wrap over the row
// below, an escape is no letter. The rows show the rest.
TEST_F(LeaderboardOnCraftedServer, RowsShowNamesAndCountriesWithoutControlCharacters) {
    server.answer(std::string("bo\r\nLee#Peru\x1b[2J#30<br/>ann\a\0#In\tdia#20<br/>", 44));
    launch();
    open(ScoreModuleHandler::TAB_GOAL_ATTACK);
    settleFully();
    EXPECT_EQ(row(1).name, "BoLee");
    EXPECT_EQ(row(1).country, "Peru[2J");
    EXPECT_EQ(row(2).name, "Ann");
    EXPECT_EQ(row(2).country, "India");
}

TEST_F(LeaderboardOnCraftedServer, AFailedListClosesTheDialogWithFailedToConnect) {
    // In the first case the status is 200 and both records are well formed, but "exception" in any
    // mix of upper and lower case makes the whole answer a failure, so not even ann is shown.
    const struct {
        const char* what;
        std::string list;
        int status;
        bool serverUp;
    } cases[] = {
        {"a player named with exception", "ann#Peru#30<br/>mr_ExCePtIoN#Chile#20<br/>", 200, true},
        {"an error status", "", 500, true},
        {"no server", "", 200, false},
    };
    for (const auto& c : cases) {
        server.answer(c.list, c.status);
        // Takes effect with the launch below and is not undone, so the case without a server has
        // to stay last.
        if (!c.serverUp) pointScoresAt("http://127.0.0.1:9");
        launch();
        open(ScoreModuleHandler::TAB_CLASSIC);
        settleFully();
        EXPECT_FALSE(ScoreModuleHandler::IsVisible()) << c.what;
        const auto toasts = traced("toast");
        // One toast in each round: this counts on launch() beginning a fresh trace, and it
        // protects the index below.
        ASSERT_EQ(toasts.size(), 1u) << c.what;
        EXPECT_EQ(toasts[0]["text"], "Failed to connect. Please try again") << c.what;
        // The row can still be read because the search also finds objects of a hidden dialog.
        EXPECT_EQ(row(1).name, "") << c.what;
        EXPECT_TRUE(requestsFor("Getflag.aspx").empty()) << c.what;
    }
}

}  // namespace
