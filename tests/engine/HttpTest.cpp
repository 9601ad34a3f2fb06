// The HTTP client against a real server on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

#include "LoopbackPort.h"
#include "engine/core/Engine.h"
#include "engine/core/Http.h"

using namespace eng;

namespace {

class LocalServer {
  public:
    LocalServer() {
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("hi#there<br/>", "text/plain");
        });
        server_.Get("/big", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(std::string(5000, 'b'), "text/plain");
        });
        server_.Get("/big-chunked", [](const httplib::Request&, httplib::Response& r) {
            r.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                const std::string part(1000, 'c');
                for (int i = 0; i < 5; ++i) sink.write(part.data(), part.size());
                sink.done();
                return true;
            });
        });
        server_.Get("/slow", [](const httplib::Request&, httplib::Response& r) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            r.set_content("late", "text/plain");
        });
        server_.Get("/slowish", [](const httplib::Request&, httplib::Response& r) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            r.set_content("late", "text/plain");
        });
        server_.Get("/to-hello", [](const httplib::Request&, httplib::Response& r) {
            r.set_redirect("/hello");
        });
        server_.Get("/to-ftp", [](const httplib::Request&, httplib::Response& r) {
            r.set_redirect("ftp://127.0.0.1/file");
        });
        server_.Get("/to-file", [](const httplib::Request&, httplib::Response& r) {
            r.set_redirect("file:///etc/passwd");
        });
        // Holds its answer until the test lets it go; the logger runs once it is written.
        server_.Get("/held", [this](const httplib::Request&, httplib::Response& r) {
            std::unique_lock lock(mutex_);
            heldReceived_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return heldReleased_; });
            r.set_content("late", "text/plain");
        });
        server_.set_logger([this](const httplib::Request& q, const httplib::Response&) {
            if (q.path != "/held") return;
            std::lock_guard lock(mutex_);
            heldWritten_ = true;
            changed_.notify_all();
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalServer() {
        releaseHeld();
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    bool heldReceived() {
        std::lock_guard lock(mutex_);
        return heldReceived_;
    }
    void releaseHeld() {
        std::lock_guard lock(mutex_);
        heldReleased_ = true;
        changed_.notify_all();
    }
    bool waitHeldWritten() {
        std::unique_lock lock(mutex_);
        // Gives false when nothing was written within 5 seconds, so the caller's assertion fails
        // instead of blocking.
        return changed_.wait_for(lock, std::chrono::seconds(5), [this] { return heldWritten_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool heldReceived_ = false, heldReleased_ = false, heldWritten_ = false;
    // Declared after the mutex and the flags its handlers use, so it is destroyed before them.
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Drives the client for at most 400 turns. The request is returned even if it has not finished, so
// callers must check it.
std::shared_ptr<HttpRequest> fetch(HttpClient& client, const std::string& url) {
    auto r = client.get(url);
    for (int i = 0; i < 400 && !r->done(); ++i) client.wait(20);
    return r;
}

}  // namespace

TEST(Http, AnswersAndErrors) {
    LocalServer server;
    HttpLimits limits;
    limits.maxBytes = 4096;
    limits.totalTimeoutMs = 400;
    HttpClient client(limits);
    struct Case {
        std::string url;
        bool ok;
        std::string body;      // when ok
        std::string errorHas;  // when not
        bool whole = false;    // the error is that text and nothing more
    };
    const Case cases[] = {
        {server.url("/hello"), true, "hi#there<br/>", ""},
        {server.url("/missing"), false, "", "HTTP 404", true},
        // A failure names its cause, never how long it waited for it.
        {"http://127.0.0.1:" + std::to_string(unusedLoopbackPort()) + "/", false, "",
         "could not connect", true},
        {server.url("/slow"), false, "", "timed out", true},
        {server.url("/big"), false, "", "larger than 4096"},
        {server.url("/big-chunked"), false, "", "larger than 4096"},
        {server.url("/to-hello"), true, "hi#there<br/>", ""},
        {server.url("/to-ftp"), false, "", ""},
        {server.url("/to-file"), false, "", ""},
        {"ftp://127.0.0.1/x", false, "", "only http and https"},
        {"file:///etc/passwd", false, "", "only http and https"},
    };
    for (const Case& c : cases) {
        auto r = fetch(client, c.url);
        ASSERT_TRUE(r->done()) << c.url;
        EXPECT_EQ(r->ok(), c.ok) << c.url << ": " << r->error();
        if (c.ok)
            EXPECT_EQ(r->body(), c.body) << c.url;
        else {
            EXPECT_FALSE(r->error().empty()) << c.url;
            EXPECT_NE(r->error().find(c.errorHas), std::string::npos)
                << c.url << ": " << r->error();
            if (c.whole) {
                EXPECT_EQ(r->error(), c.errorHas) << c.url;
            }
            EXPECT_TRUE(r->body().empty()) << c.url << ": a failed request carries no partial body";
        }
    }
}

// Held answers are delivered in the order the requests were made, however the server's
// answers overtake each other: a slow answer, a quick one, a request that fails at its start;
// a request made by a receiver is answered after those before it.
TEST(Http, AnswersComeInTheOrderTheRequestsWereMade) {
    LocalServer server;
    HttpClient client;
    client.holdAnswers(true);
    std::vector<std::string> order;
    auto note = [&](const std::string& name) {
        return [&order, name](HttpRequest&) { order.push_back(name); };
    };
    client.get(server.url("/slowish"), [&](HttpRequest& r) {
        order.push_back("slow " + r.body());
        client.get(server.url("/hello"), note("asked by slow"));
    });
    client.get(server.url("/hello"), note("quick"));
    client.get("ftp://127.0.0.1/x", note("refused"));
    while (client.inFlight() > 0) client.wait(10);
    EXPECT_TRUE(order.empty()) << "held answers wait for settle()";
    client.settle();
    EXPECT_EQ(order, (std::vector<std::string>{"slow late", "quick", "refused", "asked by slow"}));
    EXPECT_EQ(client.inFlight(), 0u);
}

TEST(Http, OpensItsLibraryInTheBackgroundAfterTheFirstPoll) {
    LocalServer server;
    HttpClient client;
    std::vector<std::function<void()>> jobs;
    // The jobs are kept and not run, so the test decides when the library gets opened.
    client.setBackground([&](std::function<void()> job) { jobs.push_back(std::move(job)); });
    auto r = client.get(server.url("/hello"));
    client.poll();
    EXPECT_TRUE(jobs.empty()) << "the first frame is drawn before libcurl is opened";
    EXPECT_EQ(client.inFlight(), 1u);
    client.poll();
    // One job opens it; none when an earlier client of this process opened it already.
    EXPECT_LE(jobs.size(), 1u);
    for (auto& job : jobs) job();
    for (int i = 0; i < 400 && !r->done(); ++i) client.wait(20);
    EXPECT_TRUE(r->ok()) << r->error();
    EXPECT_EQ(r->body(), "hi#there<br/>");
    // Once open, a request starts at once and no more jobs are posted.
    const std::size_t posted = jobs.size();
    auto again = fetch(client, server.url("/hello"));
    EXPECT_TRUE(again->ok()) << again->error();
    EXPECT_EQ(jobs.size(), posted);
}

TEST(Http, EachRequestCanCapItsAnswerBelowTheClientsLimit) {
    LocalServer server;
    HttpLimits limits;
    limits.maxBytes = 4096;
    HttpClient small(limits);
    // The first client keeps the 4096 it was built with; this change reaches only the next one.
    // The last case below relies on that.
    limits.maxBytes = 8192;
    HttpClient large(limits);
    // The 5000-byte answer fits a cap of 5000, not one of 4999; a cap above the client's limit
    // leaves the limit in force.
    struct Case {
        HttpClient* client;
        std::string path;
        // The smaller of this and the client's limit applies. 0 means no cap of its own, so the
        // 5000 bytes pass under the limit of 8192.
        std::size_t cap;
        std::string errorHas;  // empty: the answer is taken
    };
    const Case cases[] = {
        {&large, "/big", 5000, ""},
        {&large, "/big", 4999, "larger than 4999"},
        {&large, "/big-chunked", 4999, "larger than 4999"},
        {&large, "/big", 0, ""},
        {&large, "/big", 100000, ""},
        {&small, "/big", 100000, "larger than 4096"},
    };
    for (const Case& c : cases) {
        auto r = c.client->get(server.url(c.path), {}, {}, c.cap);
        for (int i = 0; i < 400 && !r->done(); ++i) c.client->wait(20);
        ASSERT_TRUE(r->done()) << c.path;
        EXPECT_EQ(r->ok(), c.errorHas.empty()) << c.path << " capped at " << c.cap;
        if (!c.errorHas.empty()) {
            EXPECT_NE(r->error().find(c.errorHas), std::string::npos) << r->error();
        }
    }
}

TEST(Http, RequestWhoseOwnerIsGoneCallsNobody) {
    LocalServer server;
    Engine engine;
    class Screen : public Component {};
    auto& stays = engine.createObject("Stays").addComponent<Screen>();
    auto& leaves = engine.createObject("Leaves").addComponent<Screen>();
    int staysCalls = 0, leavesCalls = 0;
    // Adds 1 only for a successful answer, so a failed request would leave the count at 0 and fail
    // the test too.
    auto a = engine.http().get(
        server.url("/hello"), [&](HttpRequest& r) { staysCalls += r.ok(); }, stays.handle());
    auto b = engine.http().get(
        server.url("/hello"), [&](HttpRequest&) { ++leavesCalls; }, leaves.handle());
    engine.destroy(leaves.gameObject());
    // Waits for the first request only, as the test does not rely on the other one ever being
    // done.
    for (int i = 0; i < 200 && !a->done(); ++i) {
        engine.frame(kFixedStep);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Extra frames give a late answer to the second request the chance to make a wrong call before
    // the counts are read.
    for (int i = 0; i < 10; ++i) engine.frame(kFixedStep);
    EXPECT_EQ(staysCalls, 1);
    EXPECT_EQ(leavesCalls, 0);
    EXPECT_EQ(engine.http().inFlight(), 0u);
}

// The answer is already in the socket when its owner goes: the client reads it to the end and
// tells nobody (the request is not dropped on the way, so only the check at the end saves it).
TEST(Http, AnswerArrivingAfterItsOwnerWentCallsNobody) {
    LocalServer server;
    Engine engine;
    class Screen : public Component {};
    auto& leaves = engine.createObject("Leaves").addComponent<Screen>();
    int calls = 0;
    auto r = engine.http().get(
        server.url("/held"), [&](HttpRequest&) { ++calls; }, leaves.handle());
    // The request has to be at the server before the owner goes, so that only its answer is still
    // to come.
    for (int i = 0; i < 400 && !server.heldReceived(); ++i) {
        engine.frame(kFixedStep);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(server.heldReceived());
    engine.destroy(leaves.gameObject());
    engine.frame(kFixedStep);  // the owner is removed at the end of this frame
    server.releaseHeld();
    // No frame runs between the owner's removal and this point. Once the answer is written, the
    // single frame below meets both the finished answer and the missing owner; without this wait
    // it might find nothing to read.
    ASSERT_TRUE(server.waitHeldWritten());
    engine.frame(kFixedStep);
    EXPECT_TRUE(r->done());
    // The request still completes with its body; the missing owner only keeps the callback from
    // running.
    EXPECT_TRUE(r->ok()) << r->error();
    EXPECT_EQ(r->body(), "late");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(engine.http().inFlight(), 0u);
}

TEST(Http, PercentEncodingOfQueryValues) {
    // Each pair is checked in both directions. Escapes work on bytes: "ë" is two bytes in UTF-8
    // and becomes %C3%AB, and a space becomes %20 and not a plus sign.
    const std::pair<std::string, std::string> cases[] = {
        {"Bo_Lee", "Bo_Lee"},
        {"United Kingdom", "United%20Kingdom"},
        {"a&b#c", "a%26b%23c"},
        {"-._~", "-._~"},
        {"Zoë", "Zo%C3%AB"},
        {"100%", "100%25"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(urlEncode(in), out) << in;
        EXPECT_EQ(urlDecode(out), in) << out;
    }
    // "zz" is not hexadecimal, and "%4" ends before its second digit.
    EXPECT_EQ(urlDecode("%zz%4"), "%zz%4") << "malformed escapes are kept";
}
