// HTTP GET on libcurl's multi interface (in a browser: on the browser's fetch), polled once
// per frame so no call ever blocks the main loop. Only http and https, redirects included;
// time-outs and a size cap on answers.
// libcurl is opened with the first request; when the client has a way to open it in the
// background (the engine's worker), it does so from the second poll on (the engine polls once
// a frame, so the first frame is drawn before), and requests asked for meanwhile start once it
// is open. wait() opens it on the spot.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Handle.h"

typedef void CURLM;
typedef void CURL;

namespace eng {

class Trace;
struct Curl;
struct FetchEvents;

class HttpRequest {
  public:
    const std::string& url() const { return url_; }
    bool done() const { return done_; }
    // Finished without an error and with a 2xx status.
    bool ok() const { return done_ && error_.empty(); }
    long status() const { return status_; }
    // A failed request (no answer, a time-out, an HTTP error status, an oversize answer)
    // has a one-line error text.
    const std::string& error() const { return error_; }
    const std::string& body() const { return body_; }
    std::vector<std::uint8_t> bytes() const { return {body_.begin(), body_.end()}; }

  private:
    friend class HttpClient;
    friend struct FetchEvents;
    std::string url_;
    bool done_ = false;
    long status_ = 0;
    std::string error_;
    std::string body_;
    // A POST's body (sent as it is); none for a GET.
    std::optional<std::string> postBody_;
    std::size_t maxBytes_ = 0;
    bool tooLarge_ = false;
    Handle owner_;
    bool hasOwner_ = false;
    std::function<void(HttpRequest&)> onDone_;
    // The transfer: libcurl's easy handle, or the browser's fetch.
    CURL* easy_ = nullptr;
    // The browser's fetch ended (its answer is in), and when it started.
    bool fetchEnded_ = false;
    double startedMs_ = 0.0;
    // Its place in the order the requests were asked for: answers are delivered in it.
    std::uint64_t order_ = 0;
};

// The most each kind of answer may take; a larger one is no answer of that kind.
namespace answer_cap {
inline constexpr std::size_t kTopTen = 16 * 1024;       // ten records of two 32-letter texts
inline constexpr std::size_t kSubmission = 4 * 1024;    // one record
inline constexpr std::size_t kFlagLink = 4 * 1024;      // one address
inline constexpr std::size_t kPicture = 1024 * 1024;    // a flag or a promotion card
inline constexpr std::size_t kXmlDocument = 64 * 1024;  // the promotion list
}  // namespace answer_cap

struct HttpLimits {
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000;
    std::size_t maxBytes = 8 * 1024 * 1024;
    long maxRedirects = 5;
};

class HttpClient {
  public:
    explicit HttpClient(HttpLimits limits = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a GET. `onDone` runs from poll() when the request ends, unless `owner` (a
    // component's handle) is gone by then: a request whose owner left calls nobody and is
    // dropped. A URL that is not http or https fails at once (the request is done).
    // `maxBytes` caps this answer below the client's limit (0: the limit alone): each kind of
    // answer has a size it never needs to pass, and a larger one fails as oversize.
    std::shared_ptr<HttpRequest> get(const std::string& url,
                                     std::function<void(HttpRequest&)> onDone = {},
                                     Handle owner = {}, std::size_t maxBytes = 0);
    // The same as a POST of `body` (an upload), traced as a GET is.
    std::shared_ptr<HttpRequest> post(const std::string& url, std::string body,
                                      std::function<void(HttpRequest&)> onDone = {},
                                      Handle owner = {}, std::size_t maxBytes = 0);
    // From now on every request fails at once with `reason` and nothing leaves the process
    // (a replay being re-simulated sends nothing).
    void setOffline(std::string reason) { failure_ = std::move(reason); }
    // Advances every transfer without blocking and delivers those that ended, in the order
    // they were asked for (unless answers are held).
    void poll();
    // Blocks up to `timeoutMs` for socket activity, then polls (tests and tools only).
    void wait(int timeoutMs);
    // Held answers are delivered only by settle(), never by poll(): where outside answers
    // take no game time (a headless run), when a request ends must not change what happens.
    void holdAnswers(bool hold) { holding_ = hold; }
    // Waits until no request is in flight and delivers every answer in the order the requests
    // were asked for, then those of the requests their receivers asked for, and so on.
    void settle();
    std::size_t inFlight() const { return active_.size(); }
    // Where the library is opened without holding up a frame; without it, the first request
    // opens it on the spot.
    void setBackground(std::function<void(std::function<void()>)> run) {
        background_ = std::move(run);
    }

    void setTrace(Trace* trace, std::function<double()> clock) {
        trace_ = trace;
        clock_ = std::move(clock);
    }
    const HttpLimits& limits() const { return limits_; }

  private:
    std::shared_ptr<HttpRequest> request(const std::string& url, std::optional<std::string> body,
                                         std::function<void(HttpRequest&)> onDone, Handle owner,
                                         std::size_t maxBytes);
    void finish(const std::shared_ptr<HttpRequest>& r);
    // Delivers the requests that ended, in the order they were asked for.
    void deliver();
    void ended(const std::shared_ptr<HttpRequest>& r) { ended_.push_back(r); }
    // Whether libcurl is open, opening it (`wait`: here and now; else in the background) when
    // it is not; requests waiting for it start, or fail, as soon as it is known.
    bool libraryReady(bool wait);
    void start(HttpRequest& r);
    void drop(HttpRequest& r);
    // Advances the transfers and sets aside those that ended.
    void transfer();
    // Drops the requests whose owner is gone (not while answers are held).
    void dropOrphans();
    static std::size_t onData(char* data, std::size_t size, std::size_t n, void* user);

    HttpLimits limits_;
    const Curl* curl_ = nullptr;
    // Why libcurl could not be opened: every request fails with it.
    std::string failure_;
    bool loading_ = false, polled_ = false;
    std::function<void(std::function<void()>)> background_;
    CURLM* multi_ = nullptr;
    // Every request not yet ended; those of them that wait for the library to open.
    std::vector<std::shared_ptr<HttpRequest>> active_, waiting_;
    // Requests that ended (or failed at their start) and are not delivered yet.
    std::vector<std::shared_ptr<HttpRequest>> ended_;
    std::uint64_t asked_ = 0;
    bool holding_ = false;
    Trace* trace_ = nullptr;
    std::function<double()> clock_;
};

// Percent-encodes a value for a URL query: letters, digits, '-', '.', '_' and '~' stay.
std::string urlEncode(std::string_view value);
// Decodes %XX escapes and '+' as space; malformed escapes are kept as they are.
std::string urlDecode(std::string_view value);

}  // namespace eng
