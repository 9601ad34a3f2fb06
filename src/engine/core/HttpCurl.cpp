// The desktop's transfers: libcurl's multi interface, advanced once a frame.
#include "engine/core/Http.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include <curl/curl.h>

#include "engine/core/LateLibrary.h"
#include "engine/core/Log.h"

namespace eng {

// libcurl and the libraries it brings (TLS, Kerberos, LDAP, SSH, IDN and more: two dozen) are
// opened on first use, not when the game starts: loading them took 25 ms of the launch.
struct Curl {
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_multi_init) multiInit = nullptr;
    decltype(&::curl_multi_cleanup) multiCleanup = nullptr;
    decltype(&::curl_multi_add_handle) multiAdd = nullptr;
    decltype(&::curl_multi_remove_handle) multiRemove = nullptr;
    decltype(&::curl_multi_perform) multiPerform = nullptr;
    decltype(&::curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&::curl_multi_poll) multiPoll = nullptr;
    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&::curl_easy_setopt) easySetopt = nullptr;
    decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&::curl_easy_strerror) easyStrerror = nullptr;
};

namespace {

// Opens libcurl once per process, on whichever thread asks first; the others wait for it.
class CurlLoader {
  public:
    const Curl* get() {
        std::call_once(once_, [this] {
            curl_ = open(error_);
            ready_.store(true, std::memory_order_release);
        });
        return curl_;
    }
    bool ready() const { return ready_.load(std::memory_order_acquire); }
    const std::string& error() const { return error_; }

  private:
    static const Curl* open(std::string& error) {
        static Curl c;
        LateLibrary library("libcurl.so.4");
        library.find("curl_global_init", c.globalInit)
            .find("curl_multi_init", c.multiInit)
            .find("curl_multi_cleanup", c.multiCleanup)
            .find("curl_multi_add_handle", c.multiAdd)
            .find("curl_multi_remove_handle", c.multiRemove)
            .find("curl_multi_perform", c.multiPerform)
            .find("curl_multi_info_read", c.multiInfoRead)
            .find("curl_multi_poll", c.multiPoll)
            .find("curl_easy_init", c.easyInit)
            .find("curl_easy_cleanup", c.easyCleanup)
            .find("curl_easy_setopt", c.easySetopt)
            .find("curl_easy_getinfo", c.easyGetinfo)
            .find("curl_easy_strerror", c.easyStrerror);
        if (!library.ok()) {
            error = library.error();
            return nullptr;
        }
        // Once for the process (it is not thread-safe, so here, under the loader's once).
        if (c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            error = "libcurl did not start";
            return nullptr;
        }
        return &c;
    }

    std::once_flag once_;
    std::atomic<bool> ready_{false};
    const Curl* curl_ = nullptr;
    std::string error_;
};

CurlLoader& loader() {
    static CurlLoader l;
    return l;
}

// Why a transfer failed, in words that depend on the cause alone: curl's own message names
// the milliseconds it waited, which are the machine's and not the game's.
std::string failureText(CURLcode code, const Curl& c) {
    switch (code) {
        case CURLE_COULDNT_CONNECT:
            return "could not connect";
        case CURLE_OPERATION_TIMEDOUT:
            return "timed out";
        case CURLE_COULDNT_RESOLVE_HOST:
            return "host not found";
        default:
            return c.easyStrerror(code);
    }
}

}  // namespace

HttpClient::HttpClient(HttpLimits limits) : limits_(limits) {}

HttpClient::~HttpClient() {
    for (auto& r : active_) drop(*r);
    if (multi_) curl_->multiCleanup(multi_);
}

void HttpClient::drop(HttpRequest& r) {
    if (!r.easy_) return;
    curl_->multiRemove(multi_, r.easy_);
    curl_->easyCleanup(r.easy_);
    r.easy_ = nullptr;
}

bool HttpClient::libraryReady(bool wait) {
    if (curl_ || !failure_.empty()) return curl_ != nullptr;
    CurlLoader& l = loader();
    if (!l.ready()) {
        if (!wait) {
            // Not before the first poll has passed: the first frame is drawn without it.
            if (!loading_ && background_ && polled_) {
                loading_ = true;
                background_([] { loader().get(); });
            }
            if (background_) return false;
        }
    }
    curl_ = l.get();
    if (curl_) multi_ = curl_->multiInit();
    if (!multi_) {
        curl_ = nullptr;
        failure_ = l.error().empty() ? "libcurl did not start" : l.error();
    }
    // Requests that waited for the library start now, or fail with its reason.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& r : waiting) {
        if (curl_) {
            start(*r);
        } else {
            r->error_ = failure_;
            ended(r);
            std::erase(active_, r);
        }
    }
    return curl_ != nullptr;
}

std::size_t HttpClient::onData(char* data, std::size_t size, std::size_t n, void* user) {
    auto* r = static_cast<HttpRequest*>(user);
    const std::size_t len = size * n;
    if (r->body_.size() + len > r->maxBytes_) {
        r->tooLarge_ = true;
        return 0;  // aborts the transfer with CURLE_WRITE_ERROR
    }
    r->body_.append(data, len);
    return len;
}

void HttpClient::start(HttpRequest& request) {
    HttpRequest* r = &request;
    const Curl& c = *curl_;
    CURL* e = c.easyInit();
    r->easy_ = e;
    c.easySetopt(e, CURLOPT_URL, r->url_.c_str());
    if (r->postBody_) {
        c.easySetopt(e, CURLOPT_POST, 1L);
        c.easySetopt(e, CURLOPT_POSTFIELDS, r->postBody_->data());
        c.easySetopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r->postBody_->size()));
    } else {
        c.easySetopt(e, CURLOPT_HTTPGET, 1L);
    }
    c.easySetopt(e, CURLOPT_NOSIGNAL, 1L);
    c.easySetopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    c.easySetopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    c.easySetopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    c.easySetopt(e, CURLOPT_MAXREDIRS, limits_.maxRedirects);
    c.easySetopt(e, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectTimeoutMs);
    c.easySetopt(e, CURLOPT_TIMEOUT_MS, limits_.totalTimeoutMs);
    c.easySetopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r->maxBytes_));
    c.easySetopt(e, CURLOPT_WRITEFUNCTION, &HttpClient::onData);
    c.easySetopt(e, CURLOPT_WRITEDATA, r);
    c.easySetopt(e, CURLOPT_PRIVATE, r);
    c.easySetopt(e, CURLOPT_USERAGENT, "hoops/1.0");
    c.easySetopt(e, CURLOPT_ACCEPT_ENCODING, "");
    c.multiAdd(multi_, e);
}

void HttpClient::transfer() {
    if (active_.empty() || !multi_) return;
    const Curl& c = *curl_;
    int running = 0;
    c.multiPerform(multi_, &running);
    int left = 0;
    while (CURLMsg* msg = c.multiInfoRead(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* e = msg->easy_handle;
        const CURLcode code = msg->data.result;
        auto it = std::find_if(active_.begin(), active_.end(),
                               [e](const auto& r) { return r->easy_ == e; });
        if (it == active_.end()) continue;
        std::shared_ptr<HttpRequest> r = *it;
        active_.erase(it);
        c.easyGetinfo(e, CURLINFO_RESPONSE_CODE, &r->status_);
        if (r->tooLarge_ || code == CURLE_FILESIZE_EXCEEDED) {
            r->error_ = "answer larger than " + std::to_string(r->maxBytes_) + " bytes";
        } else if (code != CURLE_OK) {
            r->error_ = failureText(code, c);
        } else if (r->status_ < 200 || r->status_ >= 300) {
            r->error_ = "HTTP " + std::to_string(r->status_);
        }
        if (!r->error_.empty()) r->body_.clear();
        drop(*r);
        ended(r);
    }
    dropOrphans();
}

void HttpClient::wait(int timeoutMs) {
    if (!waiting_.empty()) libraryReady(true);
    if (!active_.empty() && multi_) curl_->multiPoll(multi_, nullptr, 0, timeoutMs, nullptr);
    poll();
}

}  // namespace eng
