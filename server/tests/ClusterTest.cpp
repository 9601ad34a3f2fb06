// Several hoops-server instances on one PostgreSQL, on loopback: a throwaway cluster with
// synced commits, three instances, concurrent submissions spread over all three, one
// instance killed with SIGKILL mid-load and started again; then every acknowledged
// submission must be on the board, each instance must answer the same top ten as the
// database, each player must hold their best score, equal scores must be in the order
// they were reached, and each answered rank must agree with what was acknowledged before
// the submission was sent and what was sent before it was answered. Before that, the submission
// rate with one, two and three instances, against the disk's rate of synced 4 KiB writes.
//
// Usage: hoops-cluster-test [--seconds S] [--rate-seconds S] [--clients N] [--folder DIR]
// Exit code 0: passed; 1: a check failed; 77: PostgreSQL's server programs are missing.
#include <curl/curl.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "PostgresCluster.h"
#include "ServerProcess.h"

namespace hoops::server::test {
namespace {

using Clock = std::chrono::steady_clock;

// Equal scores are common on the first board (so ties are tested), rare on the second
// (so ranks change all the time).
const std::vector<std::pair<std::string, long>> BOARDS = {{"BasketBall_classic", 200},
                                                          {"BasketBall_TimeAttack", 1000000}};
constexpr int PLAYERS = 300;
constexpr int INSTANCES = 3;

struct Settings {
    double seconds = 8;      // the load with a kill in its middle
    double rateSeconds = 3;  // each of the rate runs; 0: none
    int clients = 48;
    std::string folder;
};

std::string listPath(const std::string& board) {
    return "/score/TopTenScore.aspx?mode=1&ecount=10&order=desc&Gamecode=" + board;
}

// A submission as sent, and when it was acknowledged (200), if it was, with the rank its
// answer gave.
struct Sent {
    int board = 0;
    int player = 0;
    long score = 0;
    Clock::time_point sent, acked;
    bool ok = false;
    int rank = -1;
};

// The running instances; a restarted one gets a new port, so clients look the address up
// for every request.
class Instances {
  public:
    Instances(int count, const std::vector<std::string>& arguments) : mArguments(arguments) {
        for (int i = 0; i < count; ++i) {
            mServers.push_back(std::make_unique<ServerProcess>(mArguments));
        }
    }
    std::string base(std::size_t i) const {
        std::shared_lock lock(mMutex);
        return mServers[i] ? mServers[i]->base() : std::string();
    }
    std::size_t size() const { return mServers.size(); }
    void kill(std::size_t i) {
        std::unique_lock lock(mMutex);
        mServers[i]->killHard();
        mServers[i].reset();
    }
    void restart(std::size_t i) {
        auto server = std::make_unique<ServerProcess>(mArguments);
        std::unique_lock lock(mMutex);
        mServers[i] = std::move(server);
    }

  private:
    std::vector<std::string> mArguments;
    mutable std::shared_mutex mMutex;
    std::vector<std::unique_ptr<ServerProcess>> mServers;
};

size_t keepBody(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// The rank of a submission's answer `name#country#score#rank<br/>`; -1 when it is none.
int rankOf(const std::string& body) {
    auto end = body.rfind("<br/>");
    auto start = body.rfind('#', end);
    if (end == std::string::npos || start == std::string::npos || end != body.size() - 5) {
        return -1;
    }
    try {
        return std::stoi(body.substr(start + 1, end - start - 1));
    } catch (const std::exception&) {
        return -1;
    }
}

// Clients send submissions until `stop`, each on kept-alive connections to every instance,
// the instance changing with every request. `distinctPlayers`: every request a new player
// (each one a write, as in the benchmark); otherwise PLAYERS players on both boards.
std::vector<Sent> load(const Instances& instances, int clients, std::atomic<bool>& stop,
                       bool distinctPlayers) {
    std::vector<std::vector<Sent>> perClient(static_cast<size_t>(clients));
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            std::vector<CURL*> handles;
            std::string body;
            for (size_t i = 0; i < instances.size(); ++i) {
                CURL* curl = curl_easy_init();
                curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
                curl_easy_setopt(curl, CURLOPT_TIMEOUT, 15L);
                curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keepBody);
                curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
                handles.push_back(curl);
            }
            std::mt19937 random(static_cast<unsigned>(c) * 7919u + 17u);
            auto& mine = perClient[static_cast<size_t>(c)];
            for (size_t n = 0; !stop; ++n) {
                Sent sent;
                sent.board = distinctPlayers ? 0 : static_cast<int>(random() % BOARDS.size());
                sent.player = distinctPlayers ? static_cast<int>(n) * clients + c
                                              : static_cast<int>(random() % PLAYERS);
                sent.score = 1 + static_cast<long>(random() % BOARDS[sent.board].second);
                auto instance = (n + static_cast<size_t>(c)) % instances.size();
                auto base = instances.base(instance);
                if (base.empty()) {  // killed, not back yet
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    continue;
                }
                auto url = base + listPath(BOARDS[sent.board].first) + "&Name=p" +
                           std::to_string(sent.player) +
                           "&Country=Peru&Score=" + std::to_string(sent.score) +
                           "&junk=" + std::to_string(n);
                CURL* curl = handles[instance];
                curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
                body.clear();
                sent.sent = Clock::now();
                long status = 0;
                if (curl_easy_perform(curl) == CURLE_OK) {
                    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
                }
                sent.acked = Clock::now();
                sent.ok = status == 200;
                if (sent.ok) sent.rank = rankOf(body);
                mine.push_back(sent);
            }
            for (CURL* curl : handles) curl_easy_cleanup(curl);
        });
    }
    for (auto& thread : threads) thread.join();
    std::vector<Sent> all;
    for (auto& mine : perClient) all.insert(all.end(), mine.begin(), mine.end());
    return all;
}

long acknowledged(const std::vector<Sent>& sent) {
    return std::count_if(sent.begin(), sent.end(), [](const Sent& s) { return s.ok; });
}

// Synced 4 KiB writes a second on the cluster's disk, for `seconds`.
double fsyncRate(const std::string& folder, double seconds) {
    auto path = folder + "/fsync-probe";
    int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    std::vector<char> block(4096, 'x');
    long rounds = 0;
    auto start = Clock::now();
    while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
        if (pwrite(fd, block.data(), block.size(), 0) != 4096 || fdatasync(fd) != 0) break;
        ++rounds;
    }
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    close(fd);
    unlink(path.c_str());
    return rounds / elapsed;
}

struct Row {
    std::string name;
    long score = 0;
};

// A board as the database holds it, best first, ties in the order they were reached.
std::vector<Row> boardRows(const std::string& url, const std::string& board) {
    PGconn* conn = PQconnectdb(url.c_str());
    std::vector<Row> rows;
    const char* values[] = {board.c_str()};
    PGresult* result = PQexecParams(conn,
                                    "SELECT name, score FROM scores WHERE board = $1 "
                                    "ORDER BY score DESC, reached ASC",
                                    1, nullptr, values, nullptr, nullptr, 0);
    if (PQresultStatus(result) == PGRES_TUPLES_OK) {
        for (int i = 0; i < PQntuples(result); ++i) {
            rows.push_back({PQgetvalue(result, i, 0), std::atol(PQgetvalue(result, i, 1))});
        }
    } else {
        std::fprintf(stderr, "cluster: cannot read %s: %s", board.c_str(),
                     PQresultErrorMessage(result));
    }
    PQclear(result);
    PQfinish(conn);
    return rows;
}

std::string formatted(const std::vector<Row>& rows) {
    std::string out;
    for (size_t i = 0; i < rows.size() && i < 10; ++i) {
        out += rows[i].name + "#Peru#" + std::to_string(rows[i].score) + "<br/>";
    }
    return out;
}

// One player's submissions to a board, best score first, with the earliest time of each
// score or a better one: when one was sent, and when one was acknowledged.
class Earliest {
  public:
    void add(long score, Clock::time_point at) { mMarks.push_back({score, at}); }
    void finish() {
        std::sort(mMarks.begin(), mMarks.end(),
                  [](const Mark& a, const Mark& b) { return a.score > b.score; });
        for (size_t i = 1; i < mMarks.size(); ++i) {
            mMarks[i].at = std::min(mMarks[i].at, mMarks[i - 1].at);
        }
    }
    // Whether a score of at least `score` came before `time`.
    bool before(long score, Clock::time_point time) const {
        auto end = std::partition_point(mMarks.begin(), mMarks.end(),
                                        [&](const Mark& m) { return m.score >= score; });
        return end != mMarks.begin() && (end - 1)->at < time;
    }

  private:
    struct Mark {
        long score;
        Clock::time_point at;
    };
    std::vector<Mark> mMarks;
};

class Checks {
  public:
    void expect(bool ok, const std::string& what) {
        if (ok) return;
        if (++mFailures <= 20) std::printf("cluster: FAILED: %s\n", what.c_str());
    }
    int failures() const { return mFailures; }

  private:
    int mFailures = 0;
};

// The checks on what the load left, against what it sent.
void checkBoards(const std::vector<Sent>& sent, const Instances& instances,
                 const std::string& database, Checks& checks) {
    for (size_t b = 0; b < BOARDS.size(); ++b) {
        const auto& board = BOARDS[b].first;
        auto rows = boardRows(database, board);
        std::map<std::string, long> stored;
        for (const auto& row : rows) {
            checks.expect(stored.emplace(row.name, row.score).second, row.name + " twice");
        }

        // Every acknowledged score is stored or beaten by the same player; every stored
        // score was sent by that player.
        struct Player {
            long bestAcked = 0;
            std::map<long, Clock::time_point> firstSent, firstAcked;  // by score
        };
        std::map<std::string, Player> players;
        for (const auto& s : sent) {
            if (s.board != static_cast<int>(b)) continue;
            auto& player = players["p" + std::to_string(s.player)];
            if (auto [at, fresh] = player.firstSent.emplace(s.score, s.sent); !fresh) {
                at->second = std::min(at->second, s.sent);
            }
            if (s.ok) {
                player.bestAcked = std::max(player.bestAcked, s.score);
                auto [at, fresh] = player.firstAcked.emplace(s.score, s.acked);
                if (!fresh) at->second = std::min(at->second, s.acked);
            }
        }
        for (const auto& [name, player] : players) {
            auto found = stored.find(name);
            if (player.bestAcked > 0) {
                checks.expect(
                    found != stored.end() && found->second >= player.bestAcked,
                    board + ": " + name + " acknowledged " + std::to_string(player.bestAcked) +
                        " but holds " +
                        (found == stored.end() ? "nothing" : std::to_string(found->second)));
            }
            if (found != stored.end()) {
                checks.expect(player.firstSent.count(found->second) == 1,
                              board + ": " + name + " holds a score never sent");
            }
        }
        for (const auto& [name, score] : stored) {
            checks.expect(players.count(name) == 1, board + ": " + name + " was never sent");
        }

        // Equal scores: a player whose score was acknowledged before another player even
        // sent it must be ahead of that player.
        long tiePairs = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            for (size_t j = i + 1; j < rows.size() && rows[j].score == rows[i].score; ++j) {
                const auto& ahead = players[rows[i].name];
                const auto& behind = players[rows[j].name];
                auto acked = behind.firstAcked.find(rows[i].score);
                auto sentAhead = ahead.firstSent.find(rows[i].score);
                if (acked == behind.firstAcked.end() || sentAhead == ahead.firstSent.end()) {
                    continue;
                }
                ++tiePairs;
                checks.expect(!(acked->second < sentAhead->second),
                              board + ": " + rows[j].name + " reached " +
                                  std::to_string(rows[i].score) + " before " + rows[i].name +
                                  " sent it, but is behind");
            }
        }

        // Ranks, whichever instance answered. Ahead of a submission when it was stored were
        // at least the players with a higher score acknowledged before it was sent (the
        // submitting player's own better entry too), and the players with an equal one,
        // unless the submitting player may have held that score already (then its place is
        // that entry's); and at most the other players who had sent a score as high, and the
        // submitting player's own higher one, before it was answered. One entry each.
        std::map<int, Earliest> sentBy, ackedBy;
        std::map<int, std::vector<const Sent*>> own;
        for (const auto& s : sent) {
            if (s.board != static_cast<int>(b)) continue;
            sentBy[s.player].add(s.score, s.sent);
            if (s.ok) ackedBy[s.player].add(s.score, s.acked);
            own[s.player].push_back(&s);
        }
        for (auto& [player, marks] : sentBy) marks.finish();
        for (auto& [player, marks] : ackedBy) marks.finish();
        long ranksChecked = 0;
        for (const auto& s : sent) {
            if (s.board != static_cast<int>(b) || !s.ok) continue;
            const auto& mine = own[s.player];
            bool heldAlready = std::any_of(mine.begin(), mine.end(), [&](const Sent* other) {
                return other != &s && other->score == s.score && other->sent < s.acked;
            });
            int surelyAhead = 0, maybeAhead = 0;
            for (const auto& [player, marks] : ackedBy) {
                bool equalCounts = player != s.player && !heldAlready;
                surelyAhead += marks.before(s.score + (equalCounts ? 0 : 1), s.sent) ? 1 : 0;
            }
            for (const auto& [player, marks] : sentBy) {
                if (player != s.player) maybeAhead += marks.before(s.score, s.acked) ? 1 : 0;
            }
            maybeAhead += std::any_of(mine.begin(), mine.end(), [&](const Sent* other) {
                return other->score > s.score && other->sent < s.acked;
            });
            bool right = s.rank == 0
                             ? maybeAhead >= 10
                             : s.rank >= 1 && s.rank - 1 >= surelyAhead && s.rank - 1 <= maybeAhead;
            ++ranksChecked;
            checks.expect(right, board + ": p" + std::to_string(s.player) + "'s " +
                                     std::to_string(s.score) + " answered rank " +
                                     std::to_string(s.rank) + " with " +
                                     std::to_string(surelyAhead) + " to " +
                                     std::to_string(maybeAhead) + " entries ahead");
        }

        // Every instance answers the database's top ten (another's commits show within a
        // short bound: waited for here).
        auto expected = formatted(rows);
        auto start = Clock::now();
        double settled = -1;
        while (Clock::now() - start < std::chrono::seconds(3)) {
            bool same = true;
            for (size_t i = 0; i < instances.size(); ++i) {
                same = same && instances.base(i).size() > 0 &&
                       httpRequest(instances.base(i) + listPath(board)).body == expected;
            }
            if (same) {
                settled = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        checks.expect(settled >= 0, board + ": the instances do not answer the database's top ten");
        std::printf(
            "cluster: %s: %zu players stored, %ld equal-score pairs in a known order, %ld "
            "answered ranks checked; every instance answered the database's top ten after "
            "%.0f ms\n",
            board.c_str(), rows.size(), tiePairs, ranksChecked, settled);
    }
}

int run(const Settings& settings) {
    std::string whyMissing;
    auto cluster = PostgresCluster::start(true, settings.folder, whyMissing);
    if (!cluster) {
        std::printf("cluster: skipped: %s\n", whyMissing.c_str());
        return 77;
    }
    auto serverArguments = [](const std::string& database) {
        // As behind a proxy: every client comes from 127.0.0.1.
        return std::vector<std::string>{"--db",      database, "--submit-rate",     "0",
                                        "--threads", "4",      "--max-per-address", "0"};
    };

    if (settings.rateSeconds > 0) {
        for (int count = 1; count <= INSTANCES; ++count) {
            // The disk's rate right before each run: on a shared machine it moves a lot.
            double fsyncs = fsyncRate(settings.folder, std::min(2.0, settings.rateSeconds));
            Instances instances(count, serverArguments(cluster->freshDatabase()));
            std::atomic<bool> stop{false};
            std::thread timer([&] {
                std::this_thread::sleep_for(std::chrono::duration<double>(settings.rateSeconds));
                stop = true;
            });
            auto start = Clock::now();
            auto sent = load(instances, settings.clients, stop, true);
            timer.join();
            double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            double rate = acknowledged(sent) / elapsed;
            std::printf(
                "cluster: %d instance%s, %d clients: %.0f submissions a second; the "
                "disk just before: %.0f synced 4 KiB writes a second (%.2fx)\n",
                count, count > 1 ? "s" : "", settings.clients, rate, fsyncs,
                fsyncs > 0 ? rate / fsyncs : 0);
        }
    }

    auto database = cluster->freshDatabase();
    Instances instances(INSTANCES, serverArguments(database));
    std::atomic<bool> stop{false};
    std::thread killer([&] {
        std::this_thread::sleep_for(std::chrono::duration<double>(settings.seconds / 2));
        instances.kill(1);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        instances.restart(1);
        std::this_thread::sleep_for(std::chrono::duration<double>(settings.seconds / 2 - 1));
        stop = true;
    });
    auto sent = load(instances, settings.clients, stop, false);
    killer.join();
    long failed = static_cast<long>(sent.size()) - acknowledged(sent);
    std::printf(
        "cluster: %zu submissions over %d instances, one killed and restarted: %ld "
        "acknowledged, %ld not (sent to the killed one, or cut by the kill)\n",
        sent.size(), INSTANCES, acknowledged(sent), failed);

    Checks checks;
    checks.expect(acknowledged(sent) > 100, "the load never got going");
    checkBoards(sent, instances, database, checks);
    if (checks.failures() > 0) {
        std::printf("cluster: %d checks failed\n", checks.failures());
        return 1;
    }
    std::printf("cluster: passed\n");
    return 0;
}

}  // namespace
}  // namespace hoops::server::test

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    hoops::server::test::Settings settings;
    const char* tmp = std::getenv("TMPDIR");
    settings.folder = tmp && *tmp ? tmp : "/tmp";
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i], value = argv[i + 1];
        if (key == "--seconds") {
            settings.seconds = std::max(2.0, std::stod(value));
        } else if (key == "--rate-seconds") {
            settings.rateSeconds = std::stod(value);
        } else if (key == "--clients") {
            settings.clients = std::max(1, std::stoi(value));
        } else if (key == "--folder") {
            settings.folder = value;
        } else {
            std::fprintf(stderr,
                         "usage: hoops-cluster-test [--seconds S] [--rate-seconds S] "
                         "[--clients N] [--folder DIR]\n");
            return 2;
        }
    }
    try {
        return hoops::server::test::run(settings);
    } catch (const std::exception& error) {
        std::printf("cluster: FAILED: %s\n", error.what());
        return 1;
    }
}
