// hoops-server end to end: the real binary on 127.0.0.1, spoken to over HTTP. The board
// tests run once per storage backend.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "FileBytes.h"
#include "PostgresCluster.h"
#include "ServerProcess.h"

namespace hoops::server::test {
namespace {

// Game codes are matched with their letter case: "BasketBall_Classic" is among the requests
// refused below.
const std::string CLASSIC = "BasketBall_classic";
const std::string TIME_ATTACK = "BasketBall_TimeAttack";
const std::string GOAL_ATTACK = "BasketBall_goal_attack";
const std::string SCORE_PATH = "/score/TopTenScore.aspx?";
// The board's code is appended directly to this text, so "Gamecode=" has to stay at its end.
const std::string LIST_QUERY = "mode=1&ecount=10&order=desc&Gamecode=";

// Percent-encodes everything but letters, digits and "-._~", so a space becomes "%20" and a plus
// "%2B". The buffer belongs to curl and is given back with curl_free once its text has been
// copied.
std::string escaped(const std::string& text) {
    char* out = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    std::string result = out;
    curl_free(out);
    return result;
}

std::string listPath(const std::string& board) {
    return SCORE_PATH + LIST_QUERY + board;
}

// A submission is the list request with a player added to it. "Bo Lee" from Peru with 5 points
// ends in "&Name=Bo%20Lee&Country=Peru&Score=5&junk=17.42"; the server accepts `junk` as long as
// it is a number.
std::string submitPath(const std::string& board, const std::string& name,
                       const std::string& country, long score) {
    return listPath(board) + "&Name=" + escaped(name) + "&Country=" + escaped(country) +
           "&Score=" + std::to_string(score) + "&junk=17.42";
}

// `times` counts pieces, not bytes: repeated("é", 32) has 32 characters but 64 bytes in UTF-8,
// which matters for the length limits tested below.
std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Width and height from a PNG's IHDR chunk, or {0, 0} when it is not a PNG.
std::pair<int, int> pngSize(const std::string& bytes) {
    // 24 bytes are the 8 of the signature, 4 of chunk length, 4 of chunk type, 4 of width and 4 of
    // height. Checking the size first keeps the reads at offsets 16 and 20 inside the string.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    auto at = [&](size_t i) {
        // PNG stores numbers with the high byte first: 00 00 01 90 is 256 + 144 = 400. Without the
        // cast a byte from 0x80 up could be sign-extended and spoil the bits above it.
        auto b = [&](size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
        return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
    };
    return {at(16), at(20)};
}

// A connection to the server at `base` from the loopback address `source`; -1 on failure.
int rawConnect(const std::string& base, const char* source = "127.0.0.1") {
    // The last colon is the one before the port; the first belongs to "http:".
    int port = std::stoi(base.substr(base.rfind(':') + 1));
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // One second for a receive, so that a server that says nothing cannot hang a test.
    timeval timeout{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// What arrives on `fd` within a second (its receive timeout), up to 512 bytes; empty when
// the server closes without answering or says nothing.
std::string receive(int fd) {
    char buffer[512];
    // A single recv may bring just the first part of an answer, so callers compare no more than
    // its beginning.
    ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
}

// Whether the server has closed `fd` (end of stream) within `limit`, reading past any answer.
bool closedWithin(int fd, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[512];
    while (std::chrono::steady_clock::now() < deadline) {
        // MSG_DONTWAIT overrides the one-second receive timeout of the socket, so that short
        // limits such as 200 ms can be kept.
        ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        // 0 is an orderly end of stream, and an error such as a reset counts as closed too. EAGAIN
        // means that the connection is open with nothing to read; bytes that do arrive are dropped
        // and the loop goes on.
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Sends raw bytes on a fresh connection and returns the first line of whatever comes
// back within a second (empty when the server closes without answering).
std::string rawExchange(const std::string& base, const std::string& bytes,
                        const char* source = "127.0.0.1") {
    int fd = rawConnect(base, source);
    std::string reply;
    if (fd >= 0) {
        // The server may have closed the connection already; without MSG_NOSIGNAL the resulting
        // SIGPIPE would end the whole test program.
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        reply = receive(fd);
        close(fd);
    }
    // Without a line end find gives npos and the whole reply is returned. A connection that could
    // not be made gives an empty string as well.
    return reply.substr(0, reply.find("\r\n"));
}

// Process-wide set-up: the shared PostgreSQL cluster is stopped when the tests end.
class ClusterEnvironment : public ::testing::Environment {
  public:
    void TearDown() override { PostgresCluster::stopShared(); }
};
// Registered while globals are initialised, before the tests run; GoogleTest owns and deletes the
// object. Tests that do not use PostgreSQL start no cluster, and stopShared then has nothing to
// stop.
const auto* const CLUSTER_ENVIRONMENT = ::testing::AddGlobalTestEnvironment(new ClusterEnvironment);

// ---------------------------------------------------------------------------------------
// Boards, once per backend.

class BoardTest : public ::testing::TestWithParam<std::string> {
  protected:
    // GoogleTest builds a new fixture for each test, so each begins with empty boards: a new file
    // in its own folder for SQLite, a new database in the shared cluster for PostgreSQL.
    void SetUp() override {
        if (GetParam() == "sqlite") {
            mDatabase = "sqlite:" + (mFolder.path() / "scores.sqlite").string();
            return;
        }
        std::string whyMissing;
        auto* cluster = PostgresCluster::shared(whyMissing);
        // GTEST_SKIP returns from SetUp, and GoogleTest then leaves out the test body, so no
        // server is started with an empty `mDatabase`.
        if (!cluster) GTEST_SKIP() << "PostgreSQL tests skipped: " << whyMissing;
        mDatabase = cluster->freshDatabase();
    }

    // Servers started by one test share its database, which is what the restart and two-instance
    // tests build on. Rate 0 lifts the limit on submissions; the load test alone sends at least
    // 300 from one address.
    std::unique_ptr<ServerProcess> start(std::vector<std::string> extra = {}) {
        std::vector<std::string> arguments = {"--db", mDatabase, "--submit-rate", "0"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return std::make_unique<ServerProcess>(arguments);
    }

    // A submission that must be accepted; its answer.
    static std::string submit(const ServerProcess& server, const std::string& board,
                              const std::string& name, const std::string& country, long score) {
        auto answer = server.get(submitPath(board, name, country, score));
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used
        // in a function that returns a string.
        EXPECT_EQ(answer.status, 200) << name << ": " << answer.body;
        return answer.body;
    }

    static std::string list(const ServerProcess& server, const std::string& board) {
        auto answer = server.get(listPath(board));
        EXPECT_EQ(answer.status, 200) << answer.body;
        return answer.body;
    }

    // Servers are local to the test bodies and the folder belongs to the fixture, so they have
    // stopped before their database file is removed.
    TempFolder mFolder;
    std::string mDatabase;
};

TEST_P(BoardTest, ListsEachBoardBestFirstAsRecords) {
    auto server = start();
    // Checked before anything is submitted: an empty board is a 200 with an empty body, not an
    // error.
    for (const auto& board : {CLASSIC, TIME_ATTACK, GOAL_ATTACK}) {
        auto answer = server->get(listPath(board));
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, "");
        EXPECT_EQ(answer.headers["content-type"], "text/plain; charset=utf-8");
    }
    submit(*server, CLASSIC, "Bo_Lee", "India", 120);
    submit(*server, CLASSIC, "Ann", "Chile", 300);
    submit(*server, CLASSIC, "Cy", "Peru", 50);
    submit(*server, TIME_ATTACK, "Dee", "Fiji", 70);
    // Sent as 120, 300, 50 and listed as 300, 120, 50. A record is name, country and score joined
    // by '#' and closed by "<br/>"; Dee's score stays on its own board.
    EXPECT_EQ(list(*server, CLASSIC), "Ann#Chile#300<br/>Bo_Lee#India#120<br/>Cy#Peru#50<br/>");
    EXPECT_EQ(list(*server, TIME_ATTACK), "Dee#Fiji#70<br/>");
    EXPECT_EQ(list(*server, GOAL_ATTACK), "");
}

TEST_P(BoardTest, RankIsThePlaceOfTheSubmittedScore) {
    auto server = start();
    // The scores fall from 1000 to 100, so each newcomer is last and its rank equals `i`. An
    // accepted submission is answered with the record of the board's leader, followed by the rank
    // of the score just sent.
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(submit(*server, CLASSIC, "P" + std::to_string(i), "Land", 1100 - 100 * i),
                  "P1#Land#1000#" + std::to_string(i) + "<br/>");
    }
    // Six scores, 1000 down to 500, are above 450, so its place is 7. P10 with 100 drops out of
    // the ten.
    EXPECT_EQ(submit(*server, CLASSIC, "Seven", "Land", 450), "P1#Land#1000#7<br/>");
    // Rank 0 stands for a score outside the ten.
    EXPECT_EQ(submit(*server, CLASSIC, "Low", "Land", 50), "P1#Land#1000#0<br/>");
    EXPECT_EQ(submit(*server, CLASSIC, "Best", "Land", 2000), "Best#Land#2000#1<br/>");
    // The ten now end with P7's 400 and P8's 300; 301 takes the tenth place from P8.
    EXPECT_EQ(submit(*server, CLASSIC, "Tenth", "Land", 301), "Best#Land#2000#10<br/>");
    // A score below the player's own best is placed where it stands, behind that best: the
    // best player of the world who submits a poor game is not told "first" again.
    EXPECT_EQ(submit(*server, CLASSIC, "Best", "Land", 10), "Best#Land#2000#0<br/>");
    // Two entries are above 950: the player's own 2000 and P1's 1000. The place is therefore 3,
    // though the board itself does not change.
    EXPECT_EQ(submit(*server, CLASSIC, "Best", "Land", 950), "Best#Land#2000#3<br/>");
    EXPECT_EQ(submit(*server, CLASSIC, "P1", "Land", 900), "Best#Land#2000#4<br/>")
        << "an equal score reached later stands behind P2's 900";
    EXPECT_EQ(list(*server, CLASSIC),
              "Best#Land#2000<br/>P1#Land#1000<br/>P2#Land#900<br/>P3#Land#800<br/>"
              "P4#Land#700<br/>P5#Land#600<br/>P6#Land#500<br/>Seven#Land#450<br/>"
              "P7#Land#400<br/>Tenth#Land#301<br/>");
}

TEST_P(BoardTest, TiesGoToWhoeverReachedTheScoreFirst) {
    auto server = start();
    EXPECT_EQ(submit(*server, CLASSIC, "A", "Chad", 500), "A#Chad#500#1<br/>");
    EXPECT_EQ(submit(*server, CLASSIC, "B", "Chad", 500), "A#Chad#500#2<br/>");
    // Repeating one's own best gives the place of the entry already held: A reached 500 before B
    // and is still first.
    EXPECT_EQ(submit(*server, CLASSIC, "A", "Chad", 500), "A#Chad#500#1<br/>");
    EXPECT_EQ(submit(*server, CLASSIC, "B", "Chad", 501), "B#Chad#501#1<br/>");
    // Reaching 501 after B puts A behind B, although A was first at 500; what counts is when the
    // present score was reached.
    EXPECT_EQ(submit(*server, CLASSIC, "A", "Chad", 501), "B#Chad#501#2<br/>");
    EXPECT_EQ(list(*server, CLASSIC), "B#Chad#501<br/>A#Chad#501<br/>");

    // A full board of equal scores: a late equal score stays outside the ten.
    std::string expected;
    // Ten equal scores are listed in the order they were sent, so the expected text can be built
    // while submitting.
    for (int i = 0; i < 10; ++i) {
        submit(*server, TIME_ATTACK, "T" + std::to_string(i), "Oman", 100);
        expected += "T" + std::to_string(i) + "#Oman#100<br/>";
    }
    // T0 leads as the first to reach 100, and the late score would be eleventh, hence rank 0.
    EXPECT_EQ(submit(*server, TIME_ATTACK, "Late", "Oman", 100), "T0#Oman#100#0<br/>");
    EXPECT_EQ(list(*server, TIME_ATTACK), expected);
}

TEST_P(BoardTest, KeepsOneEntryPerPlayerWithTheBestScore) {
    auto server = start();
    EXPECT_EQ(submit(*server, CLASSIC, "Bo", "India", 300), "Bo#India#300#1<br/>");
    // 200 is placed behind the player's own 300 and is not stored: the list below still shows 300.
    EXPECT_EQ(submit(*server, CLASSIC, "Bo", "India", 200), "Bo#India#300#2<br/>");
    // A player is a name together with a country, so Bo from Chile gets an entry beside Bo from
    // India.
    EXPECT_EQ(submit(*server, CLASSIC, "Bo", "Chile", 250), "Bo#India#300#2<br/>");
    // Names differ by letter case too. "bo" stands behind 300 and 250, and its later 400 replaces
    // its own 100 without touching "Bo".
    EXPECT_EQ(submit(*server, CLASSIC, "bo", "India", 100), "Bo#India#300#3<br/>");
    EXPECT_EQ(list(*server, CLASSIC), "Bo#India#300<br/>Bo#Chile#250<br/>bo#India#100<br/>");
    EXPECT_EQ(submit(*server, CLASSIC, "bo", "India", 400), "bo#India#400#1<br/>");
    EXPECT_EQ(list(*server, CLASSIC), "bo#India#400<br/>Bo#India#300<br/>Bo#Chile#250<br/>");
}

TEST_P(BoardTest, StoresWhatArrivesExactly) {
    auto server = start();
    // The names and countries hold characters with a meaning in SQL strings, LIKE patterns, query
    // strings or COPY data, and text outside ASCII. The pair of 32 "é" and 64 "x" sits exactly on
    // the two length limits.
    const std::vector<std::pair<std::string, std::string>> players = {
        {"Robert');DROP_TABLE_scores;--", "India"},
        {"' OR '1'='1", "Chile"},
        {"50%_off&more=1", "Côte_d'Ivoire"},
        {"Bo_Lee", "United_Kingdom"},
        {"Zoë Ünal", "Türkiye"},
        {"名前テスト😀", "日本"},
        {repeated("é", 32), repeated("x", 64)},
        {"a+b", "\\N"},
    };
    std::string expected;
    // The highest score that is accepted; 1000001 is refused in the next test. Going down by 1000
    // a player makes the list order equal to the order of sending, and the nine entries in total
    // fit on the board.
    long score = 1000000;
    for (const auto& [name, country] : players) {
        submit(*server, GOAL_ATTACK, name, country, score);
        expected += name + "#" + country + "#" + std::to_string(score) + "<br/>";
        score -= 1000;
    }
    // Form encoding: a raw '+' in the query is a space.
    EXPECT_EQ(server->get(listPath(GOAL_ATTACK) + "&Name=Al+Bo&Country=Peru&Score=1").status, 200);
    expected += "Al Bo#Peru#1<br/>";
    EXPECT_EQ(list(*server, GOAL_ATTACK), expected);
}

struct BadQuery {
    std::string query;   // after "/score/TopTenScore.aspx?"
    std::string reason;  // a part of the one-line answer
};

TEST_P(BoardTest, RefusesMalformedRequestsAndStoresNothing) {
    auto server = start();
    // One known entry, so that the check at the end would notice a lost or changed record as well
    // as an added one.
    submit(*server, CLASSIC, "Keep", "India", 10);
    const std::string valid = LIST_QUERY + CLASSIC;
    const std::string tail = "&Country=Peru&Score=77";
    // Takes text that is already percent-encoded, because broken escapes such as "%zz" have to
    // reach the server unchanged.
    auto withName = [&](const std::string& encoded) { return valid + "&Name=" + encoded + tail; };
    auto withScore = [&](const std::string& score) {
        return valid + "&Name=Zed&Country=Peru&Score=" + score;
    };
    // The byte sequences refused as UTF-8 are a lone 0xFF, an overlong '/', a surrogate, a
    // character cut short and a code point above U+10FFFF. "%C2%85" is valid UTF-8 but the control
    // character U+0085. The limit of 32 for names counts characters: 33 "é" are too long, while 32
    // of them, 64 bytes, are accepted in the test before.
    const std::vector<BadQuery> cases = {
        {LIST_QUERY + "BasketBall_Classic", "game code"},
        {LIST_QUERY + "Other" + tail + "&Name=Zed", "game code"},
        {"mode=1&ecount=10&order=desc", "Gamecode"},
        {"mode=2&ecount=10&order=desc&Gamecode=" + CLASSIC, "mode"},
        {"mode=1&ecount=5&order=desc&Gamecode=" + CLASSIC, "ecount"},
        {"mode=1&ecount=10&order=asc&Gamecode=" + CLASSIC, "order"},
        {"ecount=10&order=desc&Gamecode=" + CLASSIC, "mode"},
        {valid + "&Foo=1", "Foo"},
        {valid + "&Gamecode=" + CLASSIC, "more than once"},
        {valid + "&Name=Zed&Name=Ann" + tail, "more than once"},
        {valid + "&Name" + tail, "Name"},
        {withName(""), "Name"},
        {valid + "&Name=Zed&Country=Peru", "Name, Country and Score"},
        {valid + "&Name=Zed&Country=&Score=5", "Country"},
        {withName(escaped(repeated("é", 33))), "longer than 32"},
        {valid + "&Name=Zed&Country=" + repeated("x", 65) + "&Score=5", "longer than 64"},
        {withName("a%23b"), "'#'"},
        {withName("%3Cb%3E"), "'<'"},
        {withName("a%01b"), "control"},
        {withName("a%09b"), "control"},
        {withName("a%7Fb"), "control"},
        {withName("a%C2%85b"), "control"},
        {withName("%FF"), "UTF-8"},
        {withName("%C0%AF"), "UTF-8"},
        {withName("%ED%A0%80"), "UTF-8"},
        {withName("%E2%82"), "UTF-8"},
        {withName("%F4%90%80%80"), "UTF-8"},
        {withName("a%zzb"), "'%'"},
        {withName("a%4"), "'%'"},
        {withName("a%00b"), "%00"},
        {withScore("0"), "Score"},
        {withScore("-5"), "Score"},
        {withScore("1000001"), "Score"},
        {withScore("12a"), "Score"},
        {withScore("007"), "Score"},
        {withScore("1.5"), "Score"},
        {withScore("+5"), "Score"},
        {withScore("99999999999999999999999"), "Score"},
        {withScore("5&junk=abc"), "junk"},
        {withScore("5&junk=" + repeated("1", 2100)), "longer than 2048"},
    };
    for (const auto& bad : cases) {
        auto answer = server->get(SCORE_PATH + bad.query);
        EXPECT_EQ(answer.status, 400) << bad.query;
        EXPECT_NE(answer.body.find(bad.reason), std::string::npos)
            << bad.query << " answered: " << answer.body;
        // The first line break must be the last character. An empty body would pass this
        // comparison, as size() - 1 wraps round to npos, but it already fails the search for the
        // reason above.
        EXPECT_EQ(answer.body.find('\n'), answer.body.size() - 1) << "one line: " << answer.body;
    }
    // The three boards are checked, as a refused request might have been stored under another game
    // code than the one it named.
    EXPECT_EQ(list(*server, CLASSIC), "Keep#India#10<br/>");
    EXPECT_EQ(list(*server, TIME_ATTACK), "");
    EXPECT_EQ(list(*server, GOAL_ATTACK), "");
}

// Each instance answers the top ten from memory: its own accepted submission shows at once,
// another instance's within a short time.
TEST_P(BoardTest, InstancesOnOneDatabaseShareTheBoards) {
    // Both servers run before the first score is sent, so neither can have learned of it by
    // loading the boards at its start.
    auto first = start();
    auto second = start();
    submit(*first, CLASSIC, "Ann", "Chile", 300);
    EXPECT_EQ(list(*first, CLASSIC), "Ann#Chile#300<br/>");
    EXPECT_EQ(submit(*second, CLASSIC, "Bo", "Peru", 400), "Bo#Peru#400#1<br/>");
    // By its own submission the second server also knows of Ann's score, which was sent to the
    // first.
    EXPECT_EQ(list(*second, CLASSIC), "Bo#Peru#400<br/>Ann#Chile#300<br/>");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::string seen;
    // The assignment inside the condition keeps the last answer, so a failure shows what the first
    // server listed when the two seconds were over.
    while ((seen = list(*first, CLASSIC)) != "Bo#Peru#400<br/>Ann#Chile#300<br/>" &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(seen, "Bo#Peru#400<br/>Ann#Chile#300<br/>");
    // A score that changes nothing in the ten leaves the answer as it was.
    EXPECT_EQ(submit(*first, TIME_ATTACK, "Cy", "Fiji", 5), "Cy#Fiji#5#1<br/>");
    EXPECT_EQ(list(*first, TIME_ATTACK), "Cy#Fiji#5<br/>");
    // 4 is placed behind the player's own 5, hence rank 2 while the list stays the same.
    EXPECT_EQ(submit(*first, TIME_ATTACK, "Cy", "Fiji", 4), "Cy#Fiji#5#2<br/>");
    EXPECT_EQ(list(*first, TIME_ATTACK), "Cy#Fiji#5<br/>");
}

// Ten players submit rising scores as fast as they are answered until the server is killed;
// after a restart every score that was answered 200 must be on the board. Each player's
// entry keeps its best score, so its stored score must be at least its last one answered.
TEST_P(BoardTest, EverySubmissionAnsweredIsKeptThroughAKill) {
    // Ten players fill the ten places of the list exactly, so each of them can be looked up after
    // the restart.
    constexpr int PLAYERS = 10;
    auto server = start();
    std::atomic<bool> killed{false};
    std::atomic<int> answered{0};
    // Plain numbers are enough here: a thread writes just its own elements, and the main thread
    // reads them after the joins.
    std::vector<long> lastAnswered(PLAYERS, 0), lastSent(PLAYERS, 0);
    std::vector<std::thread> players;
    for (int p = 0; p < PLAYERS; ++p) {
        // `p` is copied because the loop changes it while the threads run. The rest is captured by
        // reference and lives until the threads have been joined.
        players.emplace_back([&, p] {
            for (long score = 1; score <= 100000 && !killed; ++score) {
                // Noted before the request goes out, since the kill may come after the score is
                // stored but before its answer arrives.
                lastSent[p] = score;
                auto answer =
                    httpRequest(server->base() +
                                submitPath(CLASSIC, "Player" + std::to_string(p), "Peru", score));
                // The kill breaks the connection, which shows as status 0 and ends the thread.
                // Such a score does not count as answered.
                if (answer.status != 200) break;
                lastAnswered[p] = score;
                ++answered;
            }
        });
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (answered < 300 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The kill comes before the flag on purpose: with the flag set first the players would stop
    // sending, and the server would die idle instead of in the middle of writes.
    server->killHard();
    killed = true;
    for (auto& player : players) player.join();
    // Placed after the joins, because a failing ASSERT leaves the function and destroying a thread
    // that is still joinable ends the program.
    ASSERT_GE(answered, 300) << "the load never got going";

    auto restarted = start();
    auto board = list(*restarted, CLASSIC);
    for (int p = 0; p < PLAYERS; ++p) {
        auto name = "Player" + std::to_string(p) + "#Peru#";
        auto at = board.find(name);
        ASSERT_NE(at, std::string::npos) << name << " is missing from " << board;
        // stol stops at the '<' of "<br/>", so the rest of the board behind the score does no
        // harm.
        long stored = std::stol(board.substr(at + name.size()));
        // If 41 was the last score answered and 42 the last one sent, both 41 and 42 are right: 40
        // would be a lost promise, 43 a score nobody sent.
        EXPECT_GE(stored, lastAnswered[p]) << name;
        EXPECT_LE(stored, lastSent[p]) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, BoardTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

// What only PostgreSQL has: other servers' commits are heard of on a listening connection.
class PostgresBoardTest : public BoardTest {
  protected:
    // The first value of one row of `sql` on the test's database; empty on an error.
    std::string query(const std::string& sql) {
        // A connection of the test's own, apart from those of the servers. A failed connect needs
        // no check here: PQexec then gives no usable result, and the failure is reported below.
        PGconn* conn = PQconnectdb(mDatabase.c_str());
        PGresult* result = PQexec(conn, sql.c_str());
        std::string value;
        if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1) {
            // Copied into the string before PQclear frees the result that the pointer belongs to.
            value = PQgetvalue(result, 0, 0);
        } else {
            ADD_FAILURE() << sql << ": " << PQerrorMessage(conn);
        }
        PQclear(result);
        PQfinish(conn);
        return value;
    }
};

TEST_P(PostgresBoardTest, AServerWhoseNoticesConnectionIsCutCatchesUpWithTheOthers) {
    auto first = start();
    auto second = start();
    // pg_stat_activity shows the latest statement of a connection, so an idle listener is found by
    // its LISTEN. The database name keeps out servers of other databases, and this query does not
    // count itself as its text starts with SELECT.
    const std::string listeners =
        "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
        "AND query LIKE 'LISTEN %'";
    // Whether `get` gives `expected` within 5 s; the last value seen otherwise.
    auto within = [](const std::function<std::string()>& get, const std::string& expected) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::string seen;
        while ((seen = get()) != expected && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return seen;
    };
    auto bothListen = [&] { return query(listeners); };
    auto firstLists = [&] { return list(*first, CLASSIC); };
    // Both servers have to be listening before the cut, or there would be nothing to cut and the
    // test would prove nothing.
    ASSERT_EQ(within(bothListen, "2"), "2");
    // pg_terminate_backend gives true for a connection it has signalled, so the count of 2 also
    // confirms that both were reached.
    ASSERT_EQ(query(listeners + " AND pg_terminate_backend(pid)"), "2");

    // Committed while nobody listens: read when the connection is back.
    submit(*second, CLASSIC, "Bo", "Peru", 700);
    EXPECT_EQ(within(firstLists, "Bo#Peru#700<br/>"), "Bo#Peru#700<br/>");
    // Heard of again on the new connections.
    ASSERT_EQ(within(bothListen, "2"), "2");
    // Sent after both listen again, so this score can arrive as a notice, while the 700 before it
    // had to be caught up with.
    submit(*second, CLASSIC, "Bo", "Peru", 800);
    EXPECT_EQ(within(firstLists, "Bo#Peru#800<br/>"), "Bo#Peru#800<br/>");
}

// A derived fixture needs its own instantiation. It runs the tests declared for PostgresBoardTest;
// those of BoardTest are not repeated.
INSTANTIATE_TEST_SUITE_P(Backends, PostgresBoardTest, ::testing::Values("postgres"),
                         [](const auto& info) { return info.param; });

// ---------------------------------------------------------------------------------------
// Everything that does not depend on the backend, on SQLite.

class ServerTest : public ::testing::Test {
  protected:
    // Calls within one test name the same database file. A test that needs a second, separate
    // database uses another folder, as the busy-port test does.
    std::vector<std::string> arguments(std::vector<std::string> extra = {}) {
        std::vector<std::string> all = {"--db", "sqlite:" + (mFolder.path() / "s.sqlite").string()};
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    }
    TempFolder mFolder;
};

TEST_F(ServerTest, FlagLinksAndImagesByCountryName) {
    ServerProcess server(arguments());
    auto link = server.get("/CountryFlag/Getflag.aspx?country=India");
    EXPECT_EQ(link.status, 200);
    EXPECT_EQ(link.body, server.base() + "/CountryFlag/Flag/India.png");

    // The link is a complete URL and is fetched exactly as received, which shows that it leads to
    // a picture.
    auto india = httpRequest(link.body);
    EXPECT_EQ(india.status, 200);
    EXPECT_EQ(india.headers["content-type"], "image/png");
    EXPECT_EQ(pngSize(india.body), std::make_pair(64, 48));

    // Letter case and '_' for a space do not matter; "name" and "common_name" both count.
    const std::vector<std::pair<std::string, std::string>> sameFlag = {
        {"india", "India"},
        {"INDIA", "India"},
        {"United_Kingdom", "united%20kingdom"},
        {"South_Korea", "Korea,_Republic_of"},
        {"%C3%A5land_islands", "%C3%85LAND_ISLANDS"},
    };
    // These texts are percent-encoded already and go into the path unchanged. The last pair
    // differs by "å" and "Å", so ignoring letter case has to work outside ASCII too.
    for (const auto& [one, other] : sameFlag) {
        auto a = server.get("/CountryFlag/Flag/" + one + ".png");
        auto b = server.get("/CountryFlag/Flag/" + other + ".png");
        EXPECT_EQ(a.status, 200) << one;
        EXPECT_EQ(b.status, 200) << other;
        EXPECT_EQ(a.body, b.body) << one << " and " << other;
        EXPECT_EQ(server.get("/CountryFlag/Getflag.aspx?country=" + one).status, 200) << one;
    }
    // Guards against a server that would pass the comparisons above by sending the same picture
    // for whatever name it is given.
    EXPECT_NE(server.get("/CountryFlag/Flag/Chile.png").body, india.body);
    EXPECT_EQ(server.get("/CountryFlag/Getflag.aspx?country=C%C3%B4te_d%27Ivoire").body,
              server.base() + "/CountryFlag/Flag/C%C3%B4te_d%27Ivoire.png");

    // Names have to match as a whole: neither the beginning of a name nor a trailing '_' finds a
    // flag.
    for (const std::string unknown : {"Atlantis", "Ind", "India_"}) {
        EXPECT_EQ(server.get("/CountryFlag/Getflag.aspx?country=" + unknown).status, 404)
            << unknown;
        EXPECT_EQ(server.get("/CountryFlag/Flag/" + unknown + ".png").status, 404) << unknown;
    }
    EXPECT_EQ(server.get("/CountryFlag/Getflag.aspx").status, 400);
    EXPECT_EQ(server.get("/CountryFlag/Getflag.aspx?country=India&x=1").status, 400);

    // The base is given with a slash at its end, and the link must not come out with two.
    ServerProcess behindBalancer(arguments({"--public-base", "https://scores.example/"}));
    EXPECT_EQ(behindBalancer.get("/CountryFlag/Getflag.aspx?country=Chile").body,
              "https://scores.example/CountryFlag/Flag/Chile.png");
}

// Every name of the ISO table the country picker offers, as the game sends it ('_' for a
// space), finds that country's own flag; so do the names players type for some of them.
TEST_F(ServerTest, FlagLookupKnowsEveryNameThePickerOffersAndCommonAliases) {
    ServerProcess server(arguments());
    const std::filesystem::path flags = HOOPS_SERVER_FLAGS_DIR;
    auto expectFlag = [&](const std::string& country, const std::string& code) {
        auto link = server.get("/CountryFlag/Getflag.aspx?country=" + escaped(country));
        ASSERT_EQ(link.status, 200) << country;
        EXPECT_EQ(link.body, server.base() + "/CountryFlag/Flag/" + escaped(country) + ".png");
        auto image = httpRequest(link.body);
        EXPECT_EQ(image.status, 200) << country;
        EXPECT_TRUE(image.body == fileBytes(flags / (code + ".png")))
            << country << " is not " << code;
    };
    auto table = nlohmann::json::parse(fileBytes(HOOPS_ISO_3166_JSON));
    int names = 0;
    for (const auto& entry : table.at("3166-1")) {
        std::string code = entry.at("alpha_2");
        std::transform(code.begin(), code.end(), code.begin(), ::tolower);
        for (const char* key : {"name", "official_name", "common_name"}) {
            if (!entry.contains(key)) continue;
            std::string country = entry.at(key);
            std::replace(country.begin(), country.end(), ' ', '_');
            expectFlag(country, code);
            ++names;
        }
    }
    EXPECT_GT(names, 249 + 150);

    const std::vector<std::pair<std::string, std::string>> typed = {
        {"Russia", "ru"},
        {"USA", "us"},
        {"usa", "us"},
        {"Korea", "kr"},
        {"Czech_Republic", "cz"},
        {"Czech Republic", "cz"},
        {"Turkey", "tr"},
        {"TURKIYE", "tr"},
        {"Macedonia", "mk"},
        {"Palestine", "ps"},
        {"UK", "gb"},
        {"The_Gambia", "gm"},
        {"the_netherlands", "nl"},
        {"Cote_d'Ivoire", "ci"},
        {"Ivory_Coast", "ci"},
        {"Guinea_Bissau", "gw"},
        {"CURACAO", "cw"},
        {"Vatican", "va"},
        {"State_of_Palestine", "ps"},
        {"Reunion", "re"},
        {"Côte d\u2019Ivoire", "ci"},
    };
    for (const auto& [country, code] : typed) expectFlag(country, code);
    for (const std::string unknown : {"The", "The_", "Korea_", "U.S", "Englandd"}) {
        EXPECT_EQ(server.get("/CountryFlag/Getflag.aspx?country=" + unknown).status, 404)
            << unknown;
    }
}

// Without --public-base a link starts with the Host the client asked for, when that is a
// host a client can reach; otherwise with the address its connection reached.
TEST_F(ServerTest, FlagLinksStartWithTheRequestsHost) {
    ServerProcess server(arguments());
    const std::string port = server.base().substr(server.base().rfind(':') + 1);
    // The given Host replaces the one curl would send, while the connection still goes to the test
    // server; so the link shows which of the two it was built from.
    auto linkFor = [&](const std::string& host) {
        return httpRequest(server.base() + "/CountryFlag/Getflag.aspx?country=Peru", "GET",
                           {"Host: " + host})
            .body;
    };
    // An accepted host comes back letter for letter, with its capitals, its final dot and its
    // port.
    for (const std::string& host : std::vector<std::string>{
             "scores.example:8080", "scores.example", "Scores-1.Example.org.", "192.0.2.7:81",
             "[2001:db8::1]:8080", "[::1]", "localhost:" + port}) {
        EXPECT_EQ(linkFor(host), "http://" + host + "/CountryFlag/Flag/Peru.png") << host;
    }
    // The unspecified address is listed in several spellings, "0" and the IPv4-mapped form among
    // them, and "127.1" is a short form of 127.0.0.1. The others break the form of a host name, an
    // IPv6 literal or a port, whose range ends at 65535, or are too long.
    for (const std::string& host : std::vector<std::string>{"0.0.0.0:" + port,
                                                            "0.0.0.0",
                                                            "[::]:" + port,
                                                            "[::ffff:0.0.0.0]:" + port,
                                                            "0:" + port,
                                                            "127.1:" + port,
                                                            "evil.example/x",
                                                            "evil.example?x",
                                                            "a_b.example",
                                                            "a b",
                                                            "-a.example",
                                                            "a..example",
                                                            "x:99999",
                                                            "x:0",
                                                            "x:",
                                                            "[::1",
                                                            "[::1]x",
                                                            "[zz::1]",
                                                            "user@host",
                                                            std::string(300, 'a')}) {
        EXPECT_EQ(linkFor(host), server.base() + "/CountryFlag/Flag/Peru.png") << host;
    }
}

TEST_F(ServerTest, ServesTheShippedPromotionAndAdConfiguration) {
    ServerProcess server(arguments());
    const std::string folder = "/quillpond_app_content_v4/promotion/appsdialog/LargeAdsPromo/";
    auto promo = server.get(folder + "getPromoDetails.xml");
    ASSERT_EQ(promo.status, 200);
    EXPECT_EQ(promo.headers["content-type"], "text/xml; charset=utf-8");
    int apps = 0;
    for (size_t at = promo.body.find("<app>"); at != std::string::npos;
         at = promo.body.find("<app>", at + 1)) {
        // "<app>" has five characters: in "<app>abc</app>" the end tag is at 8, so the id starts
        // at 5 and is 8 - 0 - 5 = 3 long.
        auto id = promo.body.substr(at + 5, promo.body.find("</app>", at) - at - 5);
        auto picture = server.get(folder + id + ".png");
        EXPECT_EQ(picture.status, 200) << id;
        EXPECT_EQ(pngSize(picture.body), std::make_pair(400, 344)) << id;
        ++apps;
    }
    // Without this check a list with no apps at all would pass, as the loop would have nothing to
    // test.
    EXPECT_GE(apps, 2);

    auto ads = server.get(
        "/admin/status_files/get_ads_visibility_status.php?urlversion=1&p=com.x.y&v=3&xml=1");
    ASSERT_EQ(ads.status, 200);
    for (const char* element :
         {"<IsCheckUpdate>1</IsCheckUpdate>", "<ShowPerc>11</ShowPerc>", "<IsShowFB>1</IsShowFB>",
          "<ISDelayFB>1</ISDelayFB>", "<IsShowFBonStart>1</IsShowFBonStart>"}) {
        EXPECT_NE(ads.body.find(element), std::string::npos) << element;
    }
    // The first and the last occurrence are the same, so the element is there exactly once and a
    // reader cannot pick up a second value.
    EXPECT_EQ(ads.body.find("<ShowPerc>"), ads.body.rfind("<ShowPerc>"));
}

TEST_F(ServerTest, AdNetworksAnswerACreativeForAUnitAndCanBeMadeToFailToFill) {
    ServerProcess server(arguments());
    auto creative = [&](const std::string& network, const std::string& format,
                        const std::string& unit) {
        return server.get("/ads/" + network + "/" + format + "?unit=" + unit);
    };
    // The slash inside the unit is sent as "%2F", and the server has to decode it before looking
    // the unit up.
    auto google = creative("google", "interstitial", "ca-app-pub-4820193657281046%2F3071946258");
    ASSERT_EQ(google.status, 200) << google.body;
    // The answer is plain text of two lines, first the path of the picture on this server and then
    // the address a click opens. It is compared in full, line ends included.
    EXPECT_EQ(google.body,
              "picture /ads/creatives/google-interstitial.png\n"
              "click https://store.example.com/apps/details?id=com.quillpond.skyhop\n");
    auto picture = server.get("/ads/creatives/google-interstitial.png");
    ASSERT_EQ(picture.status, 200);
    EXPECT_EQ(picture.body.substr(1, 3), "PNG");
    EXPECT_EQ(picture.headers["content-type"], "image/png");
    // Each creative of the list is there to be shown.
    for (const char* name : {"google-banner", "facebook-interstitial", "facebook-banner",
                             "test-interstitial", "test-banner"})
        EXPECT_EQ(server.get(std::string("/ads/creatives/") + name + ".png").status, 200) << name;

    EXPECT_NE(creative("google", "banner", "ca-app-pub-0000000000000000%2F1000000002")
                  .body.find("test-banner.png"),
              std::string::npos)
        << "a unit's own line wins";
    EXPECT_NE(creative("facebook", "banner", "5029384716250938_2648193057461829")
                  .body.find("facebook-banner.png"),
              std::string::npos);

    // The unit missing, empty, given twice, joined by an unknown parameter, holding a '<' and 65
    // characters long. These are bad requests with 400, while a network the server does not know
    // is a 404 below.
    for (const std::string& bad :
         {std::string("/ads/google/banner"), std::string("/ads/google/banner?unit="),
          std::string("/ads/google/banner?unit=a&unit=b"),
          std::string("/ads/google/banner?unit=a&x=1"),
          std::string("/ads/google/banner?unit=a%3Cb"),
          "/ads/google/banner?unit=" + std::string(65, '1')})
        EXPECT_EQ(server.get(bad).status, 400) << bad;
    EXPECT_EQ(server.get("/ads/other/banner?unit=1").status, 404);

    ServerProcess noFill(arguments({"--no-fill", "google"}));
    // 204 stands for "no ad to show" and has no body. The network that was not named goes on
    // answering, so one can be made to fail while the other fills.
    EXPECT_EQ(noFill.get("/ads/google/interstitial?unit=1").status, 204);
    EXPECT_EQ(noFill.get("/ads/google/interstitial?unit=1").body, "");
    EXPECT_EQ(noFill.get("/ads/facebook/interstitial?unit=1").status, 200);
    // An unknown network stops the start: the server does not announce an address, and the
    // constructor turns that into the exception.
    EXPECT_THROW(ServerProcess(arguments({"--no-fill", "other"})), std::runtime_error);
}

TEST_F(ServerTest, RefusesToStartOnAnAdListThatIsNoList) {
    auto content = mFolder.path() / "content";
    std::filesystem::create_directories(content / "ads");
    // The stream is a temporary that is closed at the end of the statement, so the line is on disk
    // before the server starts. The line names an absolute path where a creative's picture
    // belongs.
    std::ofstream(content / "ads" / "house_ads.tsv") << "google\tinterstitial\t*\t/etc/passwd\tx\n";
    EXPECT_THROW(ServerProcess(arguments({"--content", content.string()})), std::runtime_error);
}

TEST_F(ServerTest, NeverServesAPathOutsideTheContentFolder) {
    TempFolder outside;
    auto content = mFolder.path() / "content";
    std::filesystem::create_directories(content / "sub");
    std::ofstream(content / "sub" / "inside.txt") << "inside";
    std::ofstream(content / ".hidden") << "hidden";
    std::ofstream(outside.path() / "secret.txt") << "secret";
    // Two links lead out of the content folder, one to a file and one to a folder; the third stays
    // inside and must go on working. So links are judged by where they lead, not refused as such.
    std::filesystem::create_symlink(outside.path() / "secret.txt", content / "escape.txt");
    std::filesystem::create_symlink(outside.path(), content / "away");
    std::filesystem::create_symlink(content / "sub" / "inside.txt", content / "alias.txt");
    ServerProcess server(arguments({"--content", content.string()}));

    EXPECT_EQ(server.get("/sub/inside.txt").body, "inside");
    EXPECT_EQ(server.get("/alias.txt").body, "inside");
    // From the content folder, "../<outside>/secret.txt" is the secret file.
    const std::string up = "/" + outside.path().filename().string() + "/secret.txt";
    // The paths use dot segments plain and encoded, encoded slashes, backslashes, links, a hidden
    // file and folders. "/sub/./inside.txt" and "/sub//inside.txt" mean a file that exists, yet
    // are refused for their spelling. httpRequest sends them as written, or curl would tidy them
    // up first.
    const std::vector<std::string> refused = {
        "/.." + up,
        "/sub/../.." + up,
        "/sub/%2e%2e/%2E%2E" + up,
        "/sub%2f..%2f.." + up,
        "/escape.txt",
        "/away/secret.txt",
        "/.hidden",
        "/sub/./inside.txt",
        "/sub//inside.txt",
        "/sub/",
        "/sub",
        "/" + (outside.path() / "secret.txt").string(),
        "/sub\\..\\..\\secret.txt",
    };
    for (const auto& path : refused) {
        auto answer = server.get(path);
        // Either status is fine; what matters is that the body, error text included, contains
        // nothing of the files.
        EXPECT_TRUE(answer.status == 400 || answer.status == 404) << path << ": " << answer.status;
        EXPECT_EQ(answer.body.find("secret"), std::string::npos) << path;
        EXPECT_EQ(answer.body.find("hidden"), std::string::npos) << path;
    }
    EXPECT_EQ(server.get("/nothing-here.png").status, 404);
}

TEST_F(ServerTest, OnlyGetIsServed) {
    ServerProcess server(arguments());
    // A complete and valid submission: if one of the methods were treated like GET, Zed would be
    // on the board that is read after the loop.
    auto submission = server.base() + submitPath(CLASSIC, "Zed", "Peru", 5);
    for (const std::string method : {"POST", "PUT", "DELETE", "HEAD", "PATCH", "OPTIONS"}) {
        auto answer = httpRequest(submission, method);
        EXPECT_EQ(answer.status, 405) << method;
        // An answer of 405 has to name the methods that are allowed.
        EXPECT_EQ(answer.headers["allow"], "GET") << method;
    }
    EXPECT_EQ(server.get(listPath(CLASSIC)).body, "");
    EXPECT_EQ(server.get("/score/Other.aspx").status, 404);
}

TEST_F(ServerTest, SurvivesMalformedTraffic) {
    ServerProcess server(arguments());
    // The heads and the path of 40000 bytes are far beyond a normal request. Others announce more
    // than they send, declare a huge chunk or stop before the blank line that ends a head. Each
    // pair holds the bytes and the start of the reply that is wanted.
    const std::vector<std::pair<std::string, std::string>> exchanges = {
        {"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03garbage\r\n\r\n", ""},
        {"GET / HTTP/1.1\r\nHost: x\r\nX-Pad: " + repeated("p", 40000) + "\r\n\r\n", "HTTP/1.1 4"},
        {"GET /" + repeated("a", 40000) + " HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 414"},
        {"GET " + listPath(CLASSIC) + " HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999\r\n\r\n" +
             repeated("b", 40000),
         ""},
        {"GET " + listPath(CLASSIC) + " HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc",
         "HTTP/1.1 400"},
        {"GET " + listPath(CLASSIC) +
             " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
             "ffffffffffffffff\r\n",
         ""},
        {"GET " + listPath(CLASSIC), ""},  // a request that never ends
    };
    // An empty expectation: closing without an answer is as good as a 4xx.
    for (const auto& [bytes, expected] : exchanges) {
        // Each exchange has a connection of its own, so what one leaves unread cannot affect the
        // next. The request that does not end costs up to the one-second receive timeout.
        auto reply = rawExchange(server.base(), bytes);
        bool fine = expected.empty() ? reply.empty() || reply.starts_with("HTTP/1.1 4")
                                     : reply.starts_with(expected);
        EXPECT_TRUE(fine) << bytes.substr(0, 60) << " answered " << reply;
    }
    // The same process must still be able to store and list a score after everything it was sent.
    EXPECT_EQ(server.get(submitPath(CLASSIC, "Still", "Here", 5)).status, 200);
    EXPECT_EQ(server.get(listPath(CLASSIC)).body, "Still#Here#5<br/>");
}

TEST_F(ServerTest, RefusesARequestThatDeclaresABodyBeforeReadingIt) {
    ServerProcess server(arguments());
    const std::string head = "GET " + listPath(CLASSIC) + " HTTP/1.1\r\nHost: x\r\n";
    // The body's length is declared large, small, in chunks or behind an Expect header. Any
    // declared body is refused, whatever its size.
    for (const std::string declared :
         {"Content-Length: 100000\r\n", "Content-Length: 1\r\n", "Transfer-Encoding: chunked\r\n",
          "Expect: 100-continue\r\nContent-Length: 5\r\n"}) {
        int fd = rawConnect(server.base());
        ASSERT_GE(fd, 0);
        // The head only: the answer must not wait for the body.
        auto bytes = head + declared + "\r\n";
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        EXPECT_TRUE(receive(fd).starts_with("HTTP/1.1 400")) << declared;
        // The connection has to be closed after the refusal; if it were kept, body bytes sent late
        // would be read as the start of another request.
        EXPECT_TRUE(closedWithin(fd, std::chrono::seconds(2))) << declared;
        close(fd);
    }
    // A length of 0 declares that there is no body, so this request is served as usual.
    EXPECT_TRUE(
        rawExchange(server.base(), head + "Content-Length: 0\r\n\r\n").starts_with("HTTP/1.1 200"));
}

// A head whose framing two readers could take differently is refused and its connection
// closed, so nothing after it is read as a request of its own.
TEST_F(ServerTest, RefusesAHeadWhoseFramingIsAmbiguous) {
    ServerProcess server(arguments());
    const std::string head = "GET " + listPath(CLASSIC) + " HTTP/1.1\r\nHost: x\r\n";
    const std::string next = "GET " + listPath(CLASSIC) + " HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::vector<std::pair<std::string, std::string>> heads = {
        {"conflicting lengths", "Content-Length: 0\r\nContent-Length: 44\r\n"},
        {"a repeated length", "Content-Length: 0\r\ncontent-length: 0\r\n"},
        {"length and chunks", "Content-Length: 0\r\nTransfer-Encoding: chunked\r\n"},
        {"chunks and length", "Transfer-Encoding: chunked\r\nContent-Length: 0\r\n"},
        {"a folded line", "X-Note: one\r\n two\r\n"},
        {"a folded line with a tab", "X-Note: one\r\n\ttwo\r\n"},
        {"a folded length", "X-Note: one\r\n Content-Length: 44\r\n"},
        {"a blank before the colon", "Content-Length : 0\r\n"},
        {"a first header line that starts blank", " Content-Length: 0\r\n"},
    };
    for (const auto& [name, headers] : heads) {
        int fd = rawConnect(server.base());
        ASSERT_GE(fd, 0);
        // A second request right behind it: it must not be answered.
        auto bytes = head + headers + "\r\n" + next;
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        std::string answer;
        for (std::string piece; (piece = receive(fd)).size();) answer += piece;
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 400")) << name << ": " << answer;
        EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << name << ": " << answer;
        EXPECT_TRUE(closedWithin(fd, std::chrono::seconds(2))) << name;
        close(fd);
    }
    // Headers with blanks of every kind after the colon and empty values are fine.
    EXPECT_TRUE(rawExchange(server.base(),
                            head + "X-A:   \t spaced\r\nX-B:\r\nX-C: \r\nContent-Length: 0\r\n\r\n")
                    .starts_with("HTTP/1.1 200"));
}

// A head sent a byte at a time is cut at the deadline, though the client never goes silent
// for long; a client that sends its head at once is not affected.
TEST_F(ServerTest, AWholeRequestHeadMustArriveWithinItsDeadline) {
    ServerProcess server(arguments({"--head-timeout", "1"}));
    int slow = rawConnect(server.base());
    ASSERT_GE(slow, 0);
    // The head breaks off inside a header's value. The loop goes on with 'a's, so the blank line
    // that would complete the request does not come.
    const std::string head = "GET " + listPath(CLASSIC) + " HTTP/1.1\r\nHost: x\r\nX-Slow: ";
    auto start = std::chrono::steady_clock::now();
    bool cut = false;
    for (size_t i = 0; i < head.size() + 100 && !cut; ++i) {
        char next = i < head.size() ? head[i] : 'a';
        if (send(slow, &next, 1, MSG_NOSIGNAL) != 1) cut = true;
        // The check takes up to 200 ms and so also sets the pace, about five bytes a second. The
        // head has 111 bytes, so it would take over 20 seconds to send and the deadline of one
        // second falls well inside it.
        cut = cut || closedWithin(slow, std::chrono::milliseconds(200));
        // Gives up after ten seconds, so that a server without a deadline fails the checks below
        // instead of holding the test for all 211 bytes.
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) break;
    }
    auto took = std::chrono::steady_clock::now() - start;
    close(slow);
    EXPECT_TRUE(cut);
    // A little under the deadline of one second to allow for the clocks of two processes; the
    // upper limit leaves room for a slow machine.
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, std::chrono::seconds(4));

    // A kept-alive connection answers each request; idle past the deadline, it is closed.
    int kept = rawConnect(server.base());
    ASSERT_GE(kept, 0);
    auto request = "GET " + listPath(CLASSIC) + " HTTP/1.1\r\nHost: x\r\n\r\n";
    for (int i = 0; i < 3; ++i) {
        send(kept, request.data(), request.size(), MSG_NOSIGNAL);
        EXPECT_TRUE(receive(kept).starts_with("HTTP/1.1 200")) << i;
        // The pause is shorter than the deadline of one second, so the connection must still be
        // open for the next request.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_TRUE(closedWithin(kept, std::chrono::seconds(3)));
    close(kept);
}

// Slow heads from many addresses cannot fill the server: when its slots run short the
// oldest connections still waiting for a head are cut, and a client that sends its request
// at once is answered.
TEST_F(ServerTest, SlowHeadsMakeRoomOldestFirstWhenTheSlotsRunShort) {
    ServerProcess server(
        arguments({"--max-connections", "20", "--threads", "2", "--head-timeout", "30"}));
    const std::string request = "GET " + listPath(CLASSIC) + " HTTP/1.1\r\nHost: x\r\n\r\n";
    std::vector<int> slow;
    for (int i = 0; i < 40; ++i) {
        auto source = "127.0.2." + std::to_string(i + 1);
        slow.push_back(rawConnect(server.base(), source.c_str()));
        ASSERT_GE(slow.back(), 0);
        send(slow.back(), "G", 1, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(rawExchange(server.base(), request, "127.0.0.3").starts_with("HTTP/1.1 200"));
    EXPECT_TRUE(closedWithin(slow.front(), std::chrono::seconds(2)))
        << "the oldest slow head is still held";
    EXPECT_FALSE(closedWithin(slow.back(), std::chrono::milliseconds(500)))
        << "the newest slow head was cut before older ones";
    for (int fd : slow) close(fd);
}

// One address holding its share of connections is refused more; other addresses are not.
TEST_F(ServerTest, OneAddressCannotTakeMoreThanItsShareOfConnections) {
    // The long head timeout keeps the unfinished connections open: with a short one the server
    // would close them itself, and their slots would be free again.
    ServerProcess server(arguments({"--max-per-address", "3", "--head-timeout", "30"}));
    std::vector<int> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(rawConnect(server.base(), "127.0.0.2"));
        ASSERT_GE(held.back(), 0);
        // One byte begins a request and leaves it unfinished, so the connection stays in use.
        send(held.back(), "G", 1, MSG_NOSIGNAL);
    }
    const std::string request = "GET " + listPath(CLASSIC) + " HTTP/1.1\r\nHost: x\r\n\r\n";
    // Accepted by the system, then closed by the server without an answer. The server counts
    // a connection once one of its threads has taken it, which on a busy machine can come
    // after the fourth one arrives: a fourth is refused once the three are counted.
    bool refused = false;
    for (int attempt = 0; attempt < 100 && !refused; ++attempt) {
        // An empty reply is the sign of a refusal. An attempt that was still served closes its
        // connection again, so it does not add to the three that are held.
        refused = rawExchange(server.base(), request, "127.0.0.2").empty();
        if (!refused) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(refused) << "a fourth connection from one address is never refused";
    EXPECT_TRUE(rawExchange(server.base(), request, "127.0.0.3").starts_with("HTTP/1.1 200"));
    EXPECT_EQ(server.get(listPath(CLASSIC)).status, 200);
    // Closing one of the three must make room for exactly the kind of request that was refused
    // before.
    close(held.back());
    held.pop_back();
    // Its slot is given back once the server has seen the close.
    bool answered = false;
    for (int attempt = 0; attempt < 50 && !answered; ++attempt) {
        answered = rawExchange(server.base(), request, "127.0.0.2").starts_with("HTTP/1.1 200");
        if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(answered);
    for (int fd : held) close(fd);
}

TEST_F(ServerTest, LimitsSubmissionsPerClient) {
    ServerProcess server(arguments({"--submit-rate", "3"}));
    // The whole allowance of a minute may be used at once: three submissions in a row pass, and
    // the fourth is refused.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(server.get(submitPath(CLASSIC, "P" + std::to_string(i), "Peru", i)).status, 200);
    }
    auto refused = server.get(submitPath(CLASSIC, "P4", "Peru", 4));
    EXPECT_EQ(refused.status, 429);
    ASSERT_TRUE(refused.headers.count("retry-after"));
    // httpRequest stores header names in small letters, so this is the spelling to look for. The
    // ASSERT before it keeps stoi from being given an empty string, which would throw.
    int wait = std::stoi(refused.headers["retry-after"]);
    EXPECT_GE(wait, 1);
    EXPECT_LE(wait, 20);  // three a minute: one back every 20 s
    // Reading the boards is not limited, and the refused score was not stored.
    EXPECT_EQ(server.get(listPath(CLASSIC)).body, "P3#Peru#3<br/>P2#Peru#2<br/>P1#Peru#1<br/>");
}

// Every numeric option has a range; a value outside it stops the start with the option and
// the range.
TEST_F(ServerTest, ANumericOptionOutsideItsRangeStopsTheStart) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--threads", "0"}, "--threads: Value 0 not in range 1 to 1024"},
        {{"--threads", "5000"}, "--threads: Value 5000 not in range 1 to 1024"},
        {{"--max-connections", "0"}, "--max-connections: Value 0 not in range 1 to 1000000"},
        {{"--batch", "0"}, "--batch: Value 0 not in range 1 to 100000"},
        {{"--submit-rate", "-1"}, "--submit-rate: Value -1 not in range 0 to 1000000"},
        {{"--max-per-address", "2000000"},
         "--max-per-address: Value 2000000 not in range 0 to 1000000"},
        {{"--head-timeout", "4000"}, "--head-timeout: Value 4000 not in range 0 to 3600"},
        {{"--listen", "127.0.0.1:70000"},
         "--listen 127.0.0.1:70000: the port must be from 0 to 65535"},
        {{"--listen", "127.0.0.1:-1"}, "the port must be from 0 to 65535"},
    };
    for (const auto& [options, message] : cases) {
        auto arguments = options;
        arguments.insert(arguments.end(),
                         {"--db", "sqlite:" + (mFolder.path() / "r.sqlite").string()});
        auto run = runUntilExit(arguments, std::chrono::seconds(30));
        EXPECT_GT(run.exitCode, 0) << options[0] << " " << options[1];
        EXPECT_NE(run.errorOutput.find(message), std::string::npos) << run.errorOutput;
    }
}

TEST_F(ServerTest, ASecondServerOnABusyPortStopsWithAClearError) {
    ServerProcess first(arguments());
    const std::string port = first.base().substr(first.base().rfind(':') + 1);
    TempFolder other;
    // The command names its own address, so no second --listen is added. A database of its own
    // leaves the port as the one thing the two servers compete for.
    auto run = runUntilExit(
        {"--db", "sqlite:" + (other.path() / "s.sqlite").string(), "--listen", "127.0.0.1:" + port},
        std::chrono::seconds(30));
    // Greater than 0 rules out both a normal end and the -1 of a server that was still running
    // after 30 seconds.
    EXPECT_GT(run.exitCode, 0) << run.errorOutput;
    EXPECT_NE(run.errorOutput.find("cannot listen"), std::string::npos) << run.errorOutput;
    // The first one still answers.
    EXPECT_EQ(first.get(listPath(CLASSIC)).status, 200);
}

// ---------------------------------------------------------------------------------------
// Replays: uploads re-simulated by a pool of verifier processes, and a top ten of verified
// scores only. The verifier here is the protocol's test child (its replays are commands).

const std::string REPLAY_PATH = "/score/Replay.aspx?";

std::string uploadPath(const std::string& board, const std::string& name,
                       const std::string& country, long score) {
    return REPLAY_PATH + "Gamecode=" + board + "&Name=" + escaped(name) +
           "&Country=" + escaped(country) + "&Score=" + std::to_string(score);
}

HttpAnswer upload(const ServerProcess& server, const std::string& path, const std::string& replay) {
    return httpRequest(server.base() + path, "POST", {}, &replay);
}

std::string okReplay(const std::string& board, long score) {
    return "ok " + board + " " + std::to_string(score);
}

// Whether `get` gives `expected` within `limit`; the last value seen otherwise.
std::string within(const std::function<std::string()>& get, const std::string& expected,
                   std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::string seen;
    while ((seen = get()) != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return seen;
}

class ReplayTest : public BoardTest {
  protected:
    std::unique_ptr<ServerProcess> startVerifying(std::vector<std::string> extra = {}) {
        std::vector<std::string> all = {"--verify", "--verifier", HOOPS_TEST_VERIFIER,
                                        "--verifiers", "2"};
        all.insert(all.end(), extra.begin(), extra.end());
        return start(all);
    }
    // Runs `sql` on the database as an earlier server left it, before any start.
    void runOnDatabase(const std::string& sql) {
        if (GetParam() == "sqlite") {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(mDatabase.substr(7).c_str(), &db), SQLITE_OK);
            char* error = nullptr;
            const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
            const std::string why = error ? error : "";
            sqlite3_free(error);
            sqlite3_close(db);
            ASSERT_EQ(rc, SQLITE_OK) << why;
        } else {
            PGconn* conn = PQconnectdb(mDatabase.c_str());
            PGresult* result = PQexec(conn, sql.c_str());
            const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
            const std::string why = PQerrorMessage(conn);
            PQclear(result);
            PQfinish(conn);
            ASSERT_TRUE(ok) << why;
        }
    }
};

TEST_P(ReplayTest, ARequiredVerifiedTopTenListsOnlyScoresTheirReplaysShow) {
    auto server = startVerifying({"--require-verified"});
    auto plain = start();  // the same boards, listed as before
    // Forged: no replay, and a replay that scores less than the submission.
    EXPECT_EQ(submit(*server, CLASSIC, "Cheater", "India", 1000000), "Cheater#India#1000000#1<br/>")
        << "the place it would take once verified";
    submit(*server, CLASSIC, "Liar", "Peru", 500);
    auto low = upload(*server, uploadPath(CLASSIC, "Liar", "Peru", 500), okReplay(CLASSIC, 30));
    EXPECT_EQ(low.status, 422);
    EXPECT_EQ(low.body,
              "refused the replay scores 30 in BasketBall_classic, not 500 in "
              "BasketBall_classic\n");
    auto otherBoard =
        upload(*server, uploadPath(CLASSIC, "Liar", "Peru", 500), okReplay(TIME_ATTACK, 500));
    EXPECT_EQ(otherBoard.status, 422);
    EXPECT_NE(otherBoard.body.find("in BasketBall_TimeAttack"), std::string::npos);
    auto unsent = upload(*server, uploadPath(CLASSIC, "Nobody", "Chad", 77), okReplay(CLASSIC, 77));
    EXPECT_EQ(unsent.status, 422);
    EXPECT_EQ(unsent.body, "refused no submission of this score by this player on this board\n");
    auto refusedByVerifier =
        upload(*server, uploadPath(CLASSIC, "Liar", "Peru", 500), "refuse bad checksum");
    EXPECT_EQ(refusedByVerifier.body, "refused bad checksum\n");
    EXPECT_EQ(list(*server, CLASSIC), "");

    // A real game: listed from the moment its upload is answered.
    EXPECT_EQ(submit(*server, CLASSIC, "Real", "Chile", 40), "Real#Chile#40#1<br/>");
    auto started = std::chrono::steady_clock::now();
    auto real = upload(*server, uploadPath(CLASSIC, "Real", "Chile", 40), okReplay(CLASSIC, 40));
    EXPECT_EQ(real.status, 200);
    EXPECT_EQ(real.body, "verified\n");
    EXPECT_EQ(list(*server, CLASSIC), "Real#Chile#40<br/>");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    // A lower verified score of the same player does not replace the better one; a later
    // equal score of another player stands behind it; the next submission is answered with
    // the place it will take.
    submit(*server, CLASSIC, "Real", "Chile", 20);
    EXPECT_EQ(upload(*server, uploadPath(CLASSIC, "Real", "Chile", 20), okReplay(CLASSIC, 20)).body,
              "verified\n");
    EXPECT_EQ(submit(*server, CLASSIC, "Twin", "Fiji", 40), "Real#Chile#40#2<br/>");
    upload(*server, uploadPath(CLASSIC, "Twin", "Fiji", 40), okReplay(CLASSIC, 40) + " twin");
    EXPECT_EQ(submit(*server, CLASSIC, "Next", "Oman", 39), "Real#Chile#40#3<br/>");
    EXPECT_EQ(list(*server, CLASSIC), "Real#Chile#40<br/>Twin#Fiji#40<br/>");

    // Each listed place has its replay, as uploaded.
    auto best = server->get(REPLAY_PATH + "Gamecode=" + CLASSIC + "&rank=1");
    EXPECT_EQ(best.status, 200);
    EXPECT_EQ(best.body, okReplay(CLASSIC, 40));
    EXPECT_EQ(best.headers["content-type"], "application/octet-stream");
    EXPECT_EQ(server->get(REPLAY_PATH + "Gamecode=" + CLASSIC + "&rank=3").status, 404);
    EXPECT_EQ(server->get(REPLAY_PATH + "Gamecode=" + TIME_ATTACK + "&rank=1").status, 404);

    // Without --require-verified the boards are as they always were; a place whose listed
    // score is not the verified one has no replay.
    const std::string everyClaim =
        "Cheater#India#1000000<br/>Liar#Peru#500<br/>Real#Chile#40<br/>Twin#Fiji#40<br/>"
        "Next#Oman#39<br/>";
    EXPECT_EQ(within([&] { return list(*plain, CLASSIC); }, everyClaim, std::chrono::seconds(2)),
              everyClaim);
    EXPECT_EQ(plain->get(REPLAY_PATH + "Gamecode=" + CLASSIC + "&rank=1").status, 404);
    EXPECT_EQ(plain->get(REPLAY_PATH + "Gamecode=" + CLASSIC + "&rank=3").body,
              okReplay(CLASSIC, 40));
    // It takes no uploads itself.
    auto notHere = upload(*plain, uploadPath(CLASSIC, "Real", "Chile", 40), okReplay(CLASSIC, 40));
    EXPECT_EQ(notHere.status, 404);
    EXPECT_EQ(notHere.body, "refused this server takes no replays\n");
}

// A replay backs the entry it was first verified for: the same bytes uploaded for another
// name or country of the same score are refused, the entry it backs keeps it, and its own
// player may send it again.
TEST_P(ReplayTest, AReplayBacksOnePlayerOnly) {
    auto server = startVerifying({"--require-verified"});
    const std::string game = okReplay(CLASSIC, 40);
    submit(*server, CLASSIC, "Real", "Chile", 40);
    EXPECT_EQ(upload(*server, uploadPath(CLASSIC, "Real", "Chile", 40), game).body, "verified\n");
    for (const auto& [name, country] :
         {std::pair<std::string, std::string>{"Thief", "Chile"}, {"Real", "Peru"}}) {
        submit(*server, CLASSIC, name, country, 40);
        auto reused = upload(*server, uploadPath(CLASSIC, name, country, 40), game);
        EXPECT_EQ(reused.status, 422) << name << " " << country;
        EXPECT_EQ(reused.body, "refused this replay backs another player's entry already\n");
    }
    EXPECT_EQ(upload(*server, uploadPath(CLASSIC, "Real", "Chile", 40), game).body, "verified\n");
    EXPECT_EQ(list(*server, CLASSIC), "Real#Chile#40<br/>");
    // Another game of the same score is the thief's own.
    EXPECT_EQ(upload(*server, uploadPath(CLASSIC, "Thief", "Chile", 40), game + " own").body,
              "verified\n");
    EXPECT_EQ(list(*server, CLASSIC), "Real#Chile#40<br/>Thief#Chile#40<br/>");
    EXPECT_EQ(server->get(REPLAY_PATH + "Gamecode=" + CLASSIC + "&rank=1").body, game);
}

// The verified mark lives in the database: an instance that verifies nothing lists what
// another verified, within a second.
TEST_P(ReplayTest, AReplayVerifiedByOneInstanceCountsForAll) {
    auto verifying = startVerifying();
    auto listing = start({"--require-verified"});
    submit(*listing, TIME_ATTACK, "Ann", "Chile", 61);
    EXPECT_EQ(list(*listing, TIME_ATTACK), "");
    auto answer =
        upload(*verifying, uploadPath(TIME_ATTACK, "Ann", "Chile", 61), okReplay(TIME_ATTACK, 61));
    EXPECT_EQ(answer.body, "verified\n");
    EXPECT_EQ(within([&] { return list(*listing, TIME_ATTACK); }, "Ann#Chile#61<br/>",
                     std::chrono::seconds(1)),
              "Ann#Chile#61<br/>");
    EXPECT_EQ(listing->get(REPLAY_PATH + "Gamecode=" + TIME_ATTACK + "&rank=1").body,
              okReplay(TIME_ATTACK, 61));
}

// A database made before replays were verified gains the verified columns; its entries
// stay listed as before, and none counts as verified.
TEST_P(ReplayTest, ABoardStoredBeforeVerificationIsMigrated) {
    const std::string oldSchema =
        "CREATE TABLE scores (board TEXT NOT NULL, name TEXT NOT NULL, country TEXT NOT NULL, "
        "score BIGINT NOT NULL, reached BIGINT NOT NULL, PRIMARY KEY (board, name, country));"
        "INSERT INTO scores VALUES ('BasketBall_classic', 'Old', 'Peru', 90, 1)";
    runOnDatabase(oldSchema);
    auto server = startVerifying({"--require-verified"});
    auto plain = start();
    EXPECT_EQ(list(*plain, CLASSIC), "Old#Peru#90<br/>");
    EXPECT_EQ(list(*server, CLASSIC), "");
    EXPECT_EQ(upload(*server, uploadPath(CLASSIC, "Old", "Peru", 90), okReplay(CLASSIC, 90)).body,
              "verified\n");
    EXPECT_EQ(list(*server, CLASSIC), "Old#Peru#90<br/>");
}

// A database whose replays were verified before a replay was tied to the entry it backs: from
// the first start on, each stored replay backs the entry it is stored under, and the bytes
// (which anyone may download as the world's best) are refused for another player.
TEST_P(ReplayTest, AReplayStoredBeforeItWasTiedToItsEntryBacksThatEntryOnly) {
    const std::string game = okReplay(CLASSIC, 40);
    const bool sqlite = GetParam() == "sqlite";
    runOnDatabase(
        "CREATE TABLE scores (board TEXT NOT NULL, name TEXT NOT NULL, country TEXT NOT NULL, "
        "score BIGINT NOT NULL, reached BIGINT NOT NULL, verified_score BIGINT, "
        "verified_reached BIGINT, PRIMARY KEY (board, name, country));"
        "INSERT INTO scores VALUES ('BasketBall_classic', 'Real', 'Chile', 40, 1, 40, 1);"
        "CREATE TABLE replays (board TEXT NOT NULL, name TEXT NOT NULL, country TEXT NOT NULL, "
        "score BIGINT NOT NULL, replay " +
        std::string(sqlite ? "BLOB" : "BYTEA") +
        " NOT NULL, PRIMARY KEY (board, name, country));"
        "INSERT INTO replays VALUES ('BasketBall_classic', 'Real', 'Chile', 40, " +
        (sqlite ? "CAST('" + game + "' AS BLOB)" : "convert_to('" + game + "', 'UTF8')") + ")");
    auto server = startVerifying({"--require-verified"});
    EXPECT_EQ(list(*server, CLASSIC), "Real#Chile#40<br/>");
    EXPECT_EQ(server->get(REPLAY_PATH + "Gamecode=" + CLASSIC + "&rank=1").body, game);
    submit(*server, CLASSIC, "Thief", "Chile", 40);
    auto stolen = upload(*server, uploadPath(CLASSIC, "Thief", "Chile", 40), game);
    EXPECT_EQ(stolen.status, 422);
    EXPECT_EQ(stolen.body, "refused this replay backs another player's entry already\n");
    EXPECT_EQ(upload(*server, uploadPath(CLASSIC, "Real", "Chile", 40), game).body, "verified\n");
    EXPECT_EQ(list(*server, CLASSIC), "Real#Chile#40<br/>");
}

INSTANTIATE_TEST_SUITE_P(Backends, ReplayTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

struct HostileReplay {
    std::string replay;
    std::string reason;  // a part of the refusal
};

// A verifier that crashes, hangs, spins, allocates without bound or breaks the protocol is
// killed and replaced; the replay is refused with the reason, and the next one is verified
// by a fresh process. Good replays in a row go to the same process.
TEST_F(ServerTest, AVerifierThatMisbehavesCostsOneChildNotTheServer) {
    auto log = mFolder.path() / "verifiers.log";
    setenv("HOOPS_TEST_VERIFIER_LOG", log.c_str(), 1);
    ServerProcess server(
        arguments({"--verify", "--verifier", HOOPS_TEST_VERIFIER, "--verifiers", "1",
                   "--verify-cpu-ms", "300", "--verify-memory-mb", "256",
                   // Room for 300 ms of processor time on a loaded machine.
                   "--verify-wall-ms", "8000", "--verify-wait-ms", "20000", "--submit-rate", "0"}));
    unsetenv("HOOPS_TEST_VERIFIER_LOG");
    auto pids = [&] {
        std::vector<std::string> lines;
        std::istringstream in(fileBytes(log));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    };
    const std::vector<HostileReplay> cases = {
        {"crash", "the verifier stopped on it (signal 11"},
        {"quit", "the verifier stopped on it (exit code 0)"},
        {"hang", "the verifier answered nothing within 8000 ms"},
        {"spin", "it took more than 300 ms of processor time"},
        {"allocate", "the verifier stopped on it (signal 6"},
        {"garbage", "the verifier's answer is not understood"},
        {"twice", "the verifier answered more than one line"},
    };
    long score = 1;
    auto good = [&] {
        ++score;
        EXPECT_EQ(server.get(submitPath(CLASSIC, "Good", "Peru", score)).status, 200);
        return upload(server, uploadPath(CLASSIC, "Good", "Peru", score), okReplay(CLASSIC, score));
    };
    for (const auto& hostile : cases) {
        EXPECT_EQ(good().body, "verified\n");
        EXPECT_EQ(good().body, "verified\n");
        EXPECT_EQ(server.get(submitPath(CLASSIC, "Bad", "Peru", 5)).status, 200);
        auto answer = upload(server, uploadPath(CLASSIC, "Bad", "Peru", 5), hostile.replay);
        EXPECT_EQ(answer.status, 422) << hostile.replay;
        EXPECT_TRUE(answer.body.starts_with("refused " + hostile.reason))
            << hostile.replay << " answered " << answer.body;
        auto seen = pids();
        ASSERT_GE(seen.size(), 3u);
        EXPECT_EQ(seen[seen.size() - 3], seen[seen.size() - 2]) << "one process for both";
    }
    EXPECT_EQ(good().body, "verified\n");
    auto seen = pids();
    // Every hostile replay's process was replaced: 8 processes answered in all.
    std::set<std::string> distinct(seen.begin(), seen.end());
    EXPECT_EQ(distinct.size(), cases.size() + 1);
    EXPECT_EQ(server.get(listPath(CLASSIC)).body,
              "Good#Peru#" + std::to_string(score) + "<br/>Bad#Peru#5<br/>");
}

// An upload not decided within the wait is answered "queued"; it is verified all the same.
TEST_F(ServerTest, ASlowVerificationIsAnsweredQueuedAndStillCounts) {
    ServerProcess server(arguments({"--verify", "--verifier", HOOPS_TEST_VERIFIER,
                                    "--require-verified", "--verify-wait-ms", "100"}));
    server.get(submitPath(GOAL_ATTACK, "Slow", "Peru", 12));
    auto answer = upload(server, uploadPath(GOAL_ATTACK, "Slow", "Peru", 12),
                         "sleep 600 " + GOAL_ATTACK + " 12");
    EXPECT_EQ(answer.status, 202);
    EXPECT_EQ(answer.body, "queued\n");
    EXPECT_EQ(server.get(listPath(GOAL_ATTACK)).body, "");
    EXPECT_EQ(within([&] { return server.get(listPath(GOAL_ATTACK)).body; }, "Slow#Peru#12<br/>",
                     std::chrono::seconds(3)),
              "Slow#Peru#12<br/>");
}

// A server told to stop answers the uploads it holds, also one a verifier is stuck on, and
// does not wait for the verifier's limits.
TEST_F(ServerTest, AStoppingServerAnswersTheUploadsItHolds) {
    auto server = std::make_unique<ServerProcess>(
        arguments({"--verify", "--verifier", HOOPS_TEST_VERIFIER, "--verifiers", "1",
                   "--verify-wait-ms", "60000", "--verify-cpu-ms", "60000"}));
    server->get(submitPath(CLASSIC, "Bo", "Peru", 9));
    std::vector<HttpAnswer> answers(2);
    std::vector<std::thread> uploads;
    for (auto& answer : answers) {
        uploads.emplace_back(
            [&] { answer = upload(*server, uploadPath(CLASSIC, "Bo", "Peru", 9), "hang"); });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto stopping = std::chrono::steady_clock::now();
    server.reset();
    for (auto& thread : uploads) thread.join();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(3));
    for (const auto& answer : answers) {
        EXPECT_EQ(answer.status, 503);
        EXPECT_EQ(answer.body, "refused the server is stopping; send it again\n");
    }
}

// Uploads refused from their head (no length, too long: before the replay is read),
// malformed ones (answered once their body is read), truncated ones and a flood: each answered or
// dropped, and the server goes on answering.
TEST_F(ServerTest, HostileUploadsNeitherCrashNorStallTheServer) {
    ServerProcess server(arguments({"--verify", "--verifier", HOOPS_TEST_VERIFIER, "--verifiers",
                                    "1", "--replay-max-bytes", "1000", "--verify-queue", "2",
                                    "--verify-wait-ms", "100", "--submit-rate", "0"}));
    server.get(submitPath(CLASSIC, "Bo", "Peru", 9));
    const std::string target = uploadPath(CLASSIC, "Bo", "Peru", 9);
    const std::string head = "POST " + target + " HTTP/1.1\r\nHost: x\r\n";
    const std::vector<std::pair<std::string, std::string>> heads = {
        {head + "Content-Length: 1001\r\n\r\n", "HTTP/1.1 413"},
        {head + "Content-Length: 99999999999999999999\r\n\r\n", "HTTP/1.1 413"},
        {head + "Transfer-Encoding: chunked\r\n\r\n", "HTTP/1.1 411"},
        {head + "\r\n", "HTTP/1.1 411"},
        {head + "Content-Length: 0\r\n\r\n", "HTTP/1.1 400"},
        {"POST " + REPLAY_PATH + "Gamecode=" + CLASSIC + "&Name=Bo&Country=Peru HTTP/1.1\r\n" +
             "Host: x\r\nContent-Length: 5\r\n\r\nabcde",
         "HTTP/1.1 400"},
        {"POST " + REPLAY_PATH + "Gamecode=Other&Name=Bo&Country=Peru&Score=9 HTTP/1.1\r\n" +
             "Host: x\r\nContent-Length: 5\r\n\r\nabcde",
         "HTTP/1.1 400"},
        {"PUT " + target + " HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\n", "HTTP/1.1 405"},
    };
    for (const auto& [bytes, expected] : heads) {
        int fd = rawConnect(server.base());
        ASSERT_GE(fd, 0);
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        auto reply = receive(fd);
        EXPECT_TRUE(reply.starts_with(expected)) << bytes << " answered " << reply;
        close(fd);
    }
    // Truncated: a tenth of the declared replay, then the client goes.
    for (int i = 0; i < 20; ++i) {
        int fd = rawConnect(server.base());
        auto bytes = head + "Content-Length: 1000\r\n\r\n" + repeated("x", 100);
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        close(fd);
    }
    // A flood on a slow verifier: beyond the two waiting, uploads are refused as busy.
    std::vector<std::thread> flood;
    std::atomic<int> busy{0}, queued{0};
    for (int i = 0; i < 16; ++i) {
        flood.emplace_back([&] {
            auto answer = upload(server, target, "sleep 300 " + CLASSIC + " 9");
            if (answer.status == 503) ++busy;
            if (answer.status == 202) ++queued;
        });
    }
    for (auto& thread : flood) thread.join();
    EXPECT_GT(busy, 0);
    EXPECT_GT(queued, 0);
    EXPECT_EQ(server.get(listPath(CLASSIC)).body, "Bo#Peru#9<br/>");
    EXPECT_EQ(within([&] { return upload(server, target, okReplay(CLASSIC, 9)).body; },
                     "verified\n", std::chrono::seconds(10)),
              "verified\n");
}

TEST_F(ServerTest, LimitsUploadsPerClient) {
    ServerProcess server(
        arguments({"--verify", "--verifier", HOOPS_TEST_VERIFIER, "--submit-rate", "2"}));
    server.get(submitPath(CLASSIC, "Bo", "Peru", 9));
    const std::string target = uploadPath(CLASSIC, "Bo", "Peru", 9);
    EXPECT_EQ(upload(server, target, okReplay(CLASSIC, 9)).status, 200);
    EXPECT_EQ(upload(server, target, okReplay(CLASSIC, 9)).status, 200);
    auto third = upload(server, target, okReplay(CLASSIC, 9));
    EXPECT_EQ(third.status, 429);
    EXPECT_FALSE(third.headers["retry-after"].empty());
    EXPECT_EQ(server.get(submitPath(CLASSIC, "Bo", "Peru", 9)).status, 200)
        << "uploads do not use the submissions' tokens";
}

// The start reads the header and the schema only; the pages are checked while the server
// answers, and damage found there stops the writes.
TEST_F(ServerTest, DamageDeepInTheFileIsFoundAfterTheStartAndStopsTheWrites) {
    auto path = mFolder.path() / "deep.sqlite";
    {
        ServerProcess server({"--db", "sqlite:" + path.string(), "--submit-rate", "0"});
        for (int i = 1; i <= 400; ++i) {
            ASSERT_EQ(server
                          .get(submitPath(CLASSIC, repeated("N", 28) + std::to_string(i),
                                          repeated("C", 60), i))
                          .status,
                      200);
        }
    }
    // A leaf of the scores table in the middle of it: the ten best are in its last leaf.
    long page = 0, pageSize = 0;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "SELECT pageno, pgsize FROM dbstat WHERE name = 'scores' "
                                     "AND pagetype = 'leaf' ORDER BY pageno",
                                     -1, &stmt, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        std::vector<std::pair<long, long>> leaves;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            leaves.emplace_back(sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1));
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        ASSERT_GE(leaves.size(), 5u);
        std::tie(page, pageSize) = leaves[leaves.size() / 2];
    }
    ASSERT_FALSE(std::filesystem::exists(path.string() + "-wal"));
    auto bytes = fileBytes(path);
    std::fill_n(bytes.begin() + (page - 1) * pageSize, pageSize, '\x5a');
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    ServerProcess server({"--db", "sqlite:" + path.string(), "--submit-rate", "0"});
    auto top = server.get(listPath(CLASSIC));
    EXPECT_EQ(top.status, 200);
    EXPECT_TRUE(top.body.starts_with(repeated("N", 28) + "400#")) << top.body;
    bool found = false;
    for (int i = 0; i < 100 && !found; ++i) {
        found = server.errorOutput().find("is damaged") != std::string::npos;
        if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(found) << server.errorOutput();
    EXPECT_NE(server.errorOutput().find(path.string()), std::string::npos);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(server.get(submitPath(CLASSIC, "Late" + std::to_string(i), "Peru", 999)).status,
                  503);
    }
    EXPECT_EQ(server.get(listPath(CLASSIC)).body, top.body) << "the boards are still answered";
    // One line for the first refusal; the others are counted, not written one by one.
    auto log = server.errorOutput();
    size_t lines = 0;
    for (auto at = log.find("storage failing"); at != std::string::npos;
         at = log.find("storage failing", at + 1)) {
        ++lines;
    }
    EXPECT_GE(lines, 1u) << log;
    EXPECT_LE(lines, 2u) << log;
}

TEST_F(ServerTest, RefusesToStartOnADamagedDatabase) {
    const std::string garbage = repeated("this is not a database. ", 400);
    auto path = mFolder.path() / "damaged.sqlite";
    std::ofstream(path, std::ios::binary) << garbage;
    auto run = runUntilExit({"--db", "sqlite:" + path.string()}, std::chrono::seconds(30));
    EXPECT_GT(run.exitCode, 0);
    EXPECT_NE(run.errorOutput.find(path.string()), std::string::npos) << run.errorOutput;
    EXPECT_NE(run.errorOutput.find("damaged"), std::string::npos) << run.errorOutput;
    EXPECT_EQ(fileBytes(path), garbage) << "the damaged file must be left as it was";

    // A database whose pages were overwritten after its header.
    auto broken = mFolder.path() / "broken.sqlite";
    {
        ServerProcess server({"--db", "sqlite:" + broken.string()});
        for (int i = 1; i <= 50; ++i) {
            server.get(submitPath(CLASSIC, repeated("N", 30) + std::to_string(i), "Peru", i));
        }
    }
    std::filesystem::remove(broken.string() + "-wal");
    std::filesystem::remove(broken.string() + "-shm");
    auto bytes = fileBytes(broken);
    ASSERT_GT(bytes.size(), 8192u);
    std::fill(bytes.begin() + 4096, bytes.end(), '\x5a');
    std::ofstream(broken, std::ios::binary | std::ios::trunc) << bytes;
    run = runUntilExit({"--db", "sqlite:" + broken.string()}, std::chrono::seconds(30));
    EXPECT_GT(run.exitCode, 0);
    EXPECT_NE(run.errorOutput.find(broken.string()), std::string::npos) << run.errorOutput;
    EXPECT_EQ(fileBytes(broken), bytes);

    // A file cut short, found from its header without reading the pages.
    auto cut = mFolder.path() / "cut.sqlite";
    {
        ServerProcess server({"--db", "sqlite:" + cut.string()});
        for (int i = 1; i <= 50; ++i) {
            server.get(submitPath(CLASSIC, repeated("N", 30) + std::to_string(i), "Peru", i));
        }
    }
    ASSERT_FALSE(std::filesystem::exists(cut.string() + "-wal"));
    auto whole = fileBytes(cut);
    const std::string half = whole.substr(0, whole.size() / 2 / 4096 * 4096);
    std::ofstream(cut, std::ios::binary | std::ios::trunc) << half;
    run = runUntilExit({"--db", "sqlite:" + cut.string()}, std::chrono::seconds(30));
    EXPECT_GT(run.exitCode, 0);
    EXPECT_NE(run.errorOutput.find("shorter than its header says"), std::string::npos)
        << run.errorOutput;
    EXPECT_EQ(fileBytes(cut), half);
}

}  // namespace
}  // namespace hoops::server::test
