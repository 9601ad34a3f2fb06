// Verifications a second through hoops-server's verifier pool: starts the server with
// --verify on a throwaway SQLite file, submits a score for many players, then has clients
// upload a replay for each of them (each upload waits for its verdict) and counts the
// "verified" answers.
//   hoops-verify-bench --verifier PATH [--replay FILE --board G --score S]
//                      [--verifiers N] [--clients N] [--players N] [--seconds S]
// Without --replay every upload is the text "ok G S" and the player's number, which only the
// tests' verifier reads: that measures the server's own part (framing, limits, the database's
// mark). With --replay every player uploads the same file: a replay backs one entry, so only
// the first is verified and the others are refused after their re-simulation, which costs the
// verifier the same; the rate of decisions counts both.
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ServerProcess.h"

using namespace hoops::server::test;
using Clock = std::chrono::steady_clock;

namespace {

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: hoops-verify-bench --verifier PATH [--replay FILE --board G --score S] "
                 "[--verifiers N] [--clients N] [--players N] [--seconds S]\n");
    std::exit(2);
}

size_t keep(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

}  // namespace

int main(int argc, char** argv) {
    std::string verifier, replayFile, board = "BasketBall_TimeAttack", score = "61";
    int verifiers = 1, clients = 8, players = 20000;
    double seconds = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i], value = argv[i + 1];
        if (key == "--verifier")
            verifier = value;
        else if (key == "--replay")
            replayFile = value;
        else if (key == "--board")
            board = value;
        else if (key == "--score")
            score = value;
        else if (key == "--verifiers")
            verifiers = std::stoi(value);
        else if (key == "--clients")
            clients = std::stoi(value);
        else if (key == "--players")
            players = std::stoi(value);
        else if (key == "--seconds")
            seconds = std::stod(value);
        else
            usage();
    }
    if (verifier.empty() || argc % 2 == 0) usage();
    std::string replay;
    if (!replayFile.empty()) {
        std::ifstream in(replayFile, std::ios::binary);
        replay.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (replay.empty()) {
            std::fprintf(stderr, "hoops-verify-bench: cannot read %s\n", replayFile.c_str());
            return 1;
        }
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    TempFolder folder;
    ServerProcess server({"--db", "sqlite:" + (folder.path() / "bench.sqlite").string(),
                          "--submit-rate", "0", "--verify", "--verifier", verifier, "--verifiers",
                          std::to_string(verifiers), "--verify-wait-ms", "600000", "--verify-queue",
                          "100000"});

    // Each client on one kept-alive connection; `work(curl, player)` for players
    // client, client + clients, ... while `more()`.
    auto run = [&](auto&& work, auto&& more) {
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                CURL* curl = curl_easy_init();
                curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep);
                curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
                for (int p = c; p < players && more(); p += clients) work(curl, p);
                curl_easy_cleanup(curl);
            });
        }
        for (auto& thread : threads) thread.join();
    };
    auto query = [&](int p) {
        return "Gamecode=" + board + "&Name=Bench" + std::to_string(p) +
               "&Country=Peru&Score=" + score;
    };
    run(
        [&](CURL* curl, int p) {
            std::string body;
            auto url =
                server.base() + "/score/TopTenScore.aspx?mode=1&ecount=10&order=desc&" + query(p);
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
            curl_easy_perform(curl);
        },
        [] { return true; });

    std::atomic<long> verified{0}, tied{0}, other{0};
    std::mutex latencyMutex;
    std::vector<double> latencies;
    const auto started = Clock::now();
    const auto end = started + std::chrono::duration<double>(seconds);
    run(
        [&](CURL* curl, int p) {
            std::string body;
            auto url = server.base() + "/score/Replay.aspx?" + query(p);
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
            // Each player's own text for the tests' verifier: one replay backs one entry.
            const std::string upload =
                replayFile.empty() ? "ok " + board + " " + score + " " + std::to_string(p) : replay;
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, upload.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(upload.size()));
            auto sent = Clock::now();
            const bool answered = curl_easy_perform(curl) == CURLE_OK;
            if (answered && body == "verified\n") {
                ++verified;
            } else if (answered && !replayFile.empty() &&
                       body == "refused this replay backs another player's entry already\n") {
                ++tied;
            } else if (other++ == 0) {
                std::fprintf(stderr, "hoops-verify-bench: an upload was answered %s", body.c_str());
            }
            std::lock_guard lock(latencyMutex);
            latencies.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        },
        [&] { return Clock::now() < end; });
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double q) {
        return latencies.empty() ? 0.0 : latencies[static_cast<size_t>(q * (latencies.size() - 1))];
    };
    const long decided = verified + tied;
    std::printf(
        "verifiers %d, clients %d, %s: %ld decided in %.1f s = %.1f a second (%ld "
        "verified, %ld refused only as a second use of the replay, %ld otherwise); answer "
        "median %.1f ms, 99th %.1f ms\n",
        verifiers, clients,
        replayFile.empty() ? "the tests' verifier"
                           : ("replay of " + std::to_string(replay.size()) + " bytes").c_str(),
        decided, elapsed, decided / elapsed, verified.load(), tied.load(), other.load(), at(0.5),
        at(0.99));
    return other == 0 && verified > 0 ? 0 : 1;
}
