// hoops-server: the game's score boards, country flags, house promotion and ad
// configuration over plain HTTP.
#include <netdb.h>
#include <signal.h>
#include <sys/resource.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <thread>

#include "ContentFolder.h"
#include "CountryFlags.h"
#include "HttpServer.h"
#include "PostgresStore.h"
#include "ReplayVerifier.h"
#include "ScoreStore.h"
#include "SiteFolder.h"

namespace {

using namespace hoops::server;

// Builds the default for --db as text only, creating no folder or file. A variable that is set but
// empty counts as unset. With XDG_DATA_HOME unset and HOME=/srv/game the result is
// sqlite:/srv/game/.local/share/hoops-server/scores.sqlite; with neither, the path is relative to
// the working directory.
std::string defaultDatabase() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (dataHome && *dataHome) {
        base = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.local/share";
    }
    return "sqlite:" + base + "/hoops-server/scores.sqlite";
}

// "HOST:PORT" or "[IPv6]:PORT" to a socket address; throws with the reason.
sockaddr_storage parseListen(const std::string& text) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos || colon + 1 == text.size()) {
        throw std::runtime_error("--listen " + text + ": expected ADDR:PORT");
    }
    std::string host = text.substr(0, colon);
    std::string port = text.substr(colon + 1);
    // getaddrinfo takes any number and keeps its low 16 bits (70000 would listen on 4464).
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit) ||
        std::stoul(port) > 65535) {
        throw std::runtime_error("--listen " + text + ": the port must be from 0 to 65535");
    }
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) {
        throw std::runtime_error("--listen " + text + ": " + gai_strerror(rc));
    }
    sockaddr_storage address{};
    std::memcpy(&address, found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    return address;
}

// Keeps the brackets of an IPv6 host, which the printed URL needs. main calls it after parseListen
// has accepted the same text, so a colon is present.
std::string hostText(const std::string& listen) {
    return listen.substr(0, listen.rfind(':'));
}
}  // namespace

// A data folder of the server: the installed one beside the program
// (../share/hoops-server/NAME), else the build's.
std::string dataFolder(const char* built, const char* name) {
    // The link names the running program whatever the working directory is: /usr/bin/hoops-server
    // leads to /usr/share/hoops-server/NAME. Failures go into `ec` instead of being thrown and end
    // in the built path, which is returned without a check that it exists.
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto installed = self.parent_path().parent_path() / "share" / "hoops-server" / name;
        if (std::filesystem::is_directory(installed, ec)) return installed.string();
    }
    return built;
}

int main(int argc, char** argv) {
    CLI::App app{"hoops-server: score boards, flags, promotion and ad configuration over HTTP"};
    std::string listen = "127.0.0.1:8080";
    std::string database = defaultDatabase();
    std::string content = dataFolder(HOOPS_SERVER_CONTENT_DIR, "content");
    std::string flagsFolder = dataFolder(HOOPS_SERVER_FLAGS_DIR, "flags");
    std::string publicBase;
    HttpSettings settings;
    settings.threads = std::max(2u, std::thread::hardware_concurrency());
    app.add_option("--listen", listen, "address and port to listen on (port 0: any free one)")
        ->capture_default_str();
    app.add_option("--db", database, "sqlite:PATH or postgresql://user@host:port/database")
        ->capture_default_str();
    app.add_option("--content", content, "folder of the promotion and ad configuration files")
        ->capture_default_str();
    app.add_option("--flags", flagsFolder, "folder of countries.tsv and the flag PNGs")
        ->capture_default_str();
    std::string siteFolder;
    app.add_option("--site", siteFolder,
                   "folder of the game's page for browsers (scripts/web's build/web), served at /");
    app.add_option("--public-base", publicBase,
                   "scheme and host written into flag links (default: the request's Host)");
    app.add_option("--submit-rate", settings.submitRate,
                   "submissions a minute per client address (0: no limit)")
        ->check(CLI::Range(0, 1000000))
        ->capture_default_str();
    app.add_option("--batch", settings.maxBatch,
                   "submissions stored in one transaction at the most (1: one each)")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    app.add_option("--threads", settings.threads, "request threads")
        ->check(CLI::Range(1, 1024))
        ->capture_default_str();
    app.add_option("--max-connections", settings.maxConnections, "open connections at the most")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    app.add_option("--no-fill", settings.adNoFill,
                   "an ad network (google, facebook) that answers no ad; repeatable");
    app.add_option("--max-per-address", settings.maxPerAddress,
                   "open connections from one client address at the most (0: no cap)")
        ->check(CLI::Range(0, 1000000))
        ->capture_default_str();
    app.add_option("--head-timeout", settings.headTimeoutSeconds,
                   "seconds a client has to send a whole request head (0: no deadline)")
        ->check(CLI::Range(0, 3600))
        ->capture_default_str();
    bool verify = false;
    std::string verifierPath;
    VerifySettings verifySettings;
    verifySettings.processes = std::max(1u, std::thread::hardware_concurrency() / 2);
    unsigned cpuMs = 2000, wallMs = 0, memoryMb = 512, waitMs = 1000;
    app.add_flag("--verify", verify,
                 "re-simulate uploaded replays and mark the scores they show as verified");
    app.add_flag("--require-verified", settings.verifiedOnly,
                 "the top ten lists verified scores only");
    app.add_option("--verifier", verifierPath,
                   "the verifier program (default: hoops-verify beside this program)");
    app.add_option("--verifiers", verifySettings.processes, "verifier processes")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--verify-cpu-ms", cpuMs, "processor time one replay may take")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--verify-wall-ms", wallMs,
                   "wall-clock time one replay may take (0: ten times the processor time)")
        ->capture_default_str();
    app.add_option("--verify-memory-mb", memoryMb,
                   "address space of a verifier process (0: no limit)")
        ->capture_default_str();
    app.add_option("--verify-wait-ms", waitMs,
                   "an upload not decided within this long is answered \"queued\"")
        ->capture_default_str();
    app.add_option("--verify-queue", verifySettings.maxQueued, "uploads waiting at the most")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--replay-max-bytes", settings.replayMaxBytes, "largest replay upload taken")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    if (verify) {
        verifySettings.program = findVerifier(verifierPath);
        if (verifySettings.program.empty()) {
            std::fprintf(
                stderr, "hoops-server: no verifier program at %s\n",
                verifierPath.empty() ? "hoops-verify beside hoops-server" : verifierPath.c_str());
            return 1;
        }
        verifySettings.limits.cpuPerReplay = std::chrono::milliseconds(cpuMs);
        // A verifier asleep uses no processor time: the wall-clock bound catches it.
        verifySettings.limits.wallPerReplay =
            std::chrono::milliseconds(wallMs != 0 ? wallMs : std::uint64_t{cpuMs} * 10);
        verifySettings.limits.memoryBytes = std::size_t{memoryMb} << 20;
        verifySettings.answerWait = std::chrono::milliseconds(waitMs);
        settings.verify = verifySettings;
    }

    // The signals are taken by sigwait below; blocked before any thread starts, so that
    // every thread inherits the mask. SIGPIPE from a vanished client is not an error.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // Every connection is a descriptor: the soft limit (often 1024) would refuse clients
    // well before --max-connections.
    if (rlimit files{}; getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    try {
        settings.listen = parseListen(listen);
        CountryFlags flags(flagsFolder);
        ContentFolder contentFolder(content);
        std::optional<SiteFolder> site;
        if (!siteFolder.empty()) settings.site = &site.emplace(siteFolder);
        auto store = openScoreStore(database, {settings.verifiedOnly});
        settings.publicBase = publicBase;
        HttpServer server(settings, *store, flags, contentFolder);
        std::printf("hoops-server: listening on http://%s:%u (database %s, %zu country names)\n",
                    hostText(listen).c_str(), server.port(), redactedUrl(database).c_str(),
                    flags.size());
        std::fflush(stdout);
        int signalNumber = 0;
        sigwait(&stopSignals, &signalNumber);
        std::printf("hoops-server: stopping\n");
        std::fflush(stdout);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "hoops-server: %s\n", error.what());
        return 1;
    }
    return 0;
}
