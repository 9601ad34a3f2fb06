#include "engine/core/Http.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include <curl/curl.h>

#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Trace.h"

namespace eng {

namespace {

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool allowedScheme(const std::string& url) {
    std::string lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

}  // namespace

HttpClient::HttpClient(HttpLimits limits) : limits_(limits) {
    globalInit();
    multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
    for (auto& r : active_) {
        curl_multi_remove_handle(multi_, r->easy_);
        curl_easy_cleanup(r->easy_);
        r->easy_ = nullptr;
    }
    curl_multi_cleanup(multi_);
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

std::shared_ptr<HttpRequest> HttpClient::get(const std::string& url,
                                             std::function<void(HttpRequest&)> onDone, Handle owner,
                                             std::size_t maxBytes) {
    auto r = std::make_shared<HttpRequest>();
    r->url_ = url;
    r->onDone_ = std::move(onDone);
    r->owner_ = owner;
    r->hasOwner_ = static_cast<bool>(owner);
    r->maxBytes_ = maxBytes > 0 ? std::min(maxBytes, limits_.maxBytes) : limits_.maxBytes;
    if (trace_) trace_->write(clock_ ? clock_() : 0.0, "http", {{"url", url}});
    if (!allowedScheme(url)) {
        r->error_ = "only http and https addresses can be fetched";
        failedAtStart_.push_back(r);
        return r;
    }
    CURL* e = curl_easy_init();
    r->easy_ = e;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, limits_.maxRedirects);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectTimeoutMs);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, limits_.totalTimeoutMs);
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r->maxBytes_));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpClient::onData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, r.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, r->errbuf_);
    curl_easy_setopt(e, CURLOPT_PRIVATE, r.get());
    curl_easy_setopt(e, CURLOPT_USERAGENT, "hoops/1.0");
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_multi_add_handle(multi_, e);
    active_.push_back(r);
    return r;
}

void HttpClient::finish(const std::shared_ptr<HttpRequest>& r) {
    r->done_ = true;
    if (trace_) {
        Json fields = {{"url", r->url_}};
        if (r->error_.empty())
            fields["status"] = r->status_;
        else
            fields["error"] = r->error_;
        trace_->write(clock_ ? clock_() : 0.0, "http", fields);
    }
    if (r->hasOwner_ && !resolveHandle(r->owner_)) return;
    if (r->onDone_) {
        auto cb = std::move(r->onDone_);
        r->onDone_ = nullptr;
        cb(*r);
    }
}

void HttpClient::poll() {
    if (!failedAtStart_.empty()) {
        auto failed = std::move(failedAtStart_);
        failedAtStart_.clear();
        for (auto& r : failed) finish(r);
    }
    if (active_.empty()) return;
    int running = 0;
    curl_multi_perform(multi_, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* e = msg->easy_handle;
        const CURLcode code = msg->data.result;
        auto it = std::find_if(active_.begin(), active_.end(),
                               [e](const auto& r) { return r->easy_ == e; });
        if (it == active_.end()) continue;
        std::shared_ptr<HttpRequest> r = *it;
        active_.erase(it);
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &r->status_);
        if (r->tooLarge_ || code == CURLE_FILESIZE_EXCEEDED) {
            r->error_ = "answer larger than " + std::to_string(r->maxBytes_) + " bytes";
        } else if (code != CURLE_OK) {
            r->error_ =
                r->errbuf_[0] ? std::string(r->errbuf_) : std::string(curl_easy_strerror(code));
        } else if (r->status_ < 200 || r->status_ >= 300) {
            r->error_ = "HTTP " + std::to_string(r->status_);
        }
        if (!r->error_.empty()) r->body_.clear();
        curl_multi_remove_handle(multi_, e);
        curl_easy_cleanup(e);
        r->easy_ = nullptr;
        finish(r);
    }
    // Requests whose owner is gone are dropped early rather than downloaded for nobody.
    for (auto it = active_.begin(); it != active_.end();) {
        auto& r = *it;
        if (r->hasOwner_ && !resolveHandle(r->owner_)) {
            curl_multi_remove_handle(multi_, r->easy_);
            curl_easy_cleanup(r->easy_);
            r->easy_ = nullptr;
            r->error_ = "cancelled: its owner is gone";
            r->done_ = true;
            it = active_.erase(it);
        } else {
            ++it;
        }
    }
}

void HttpClient::wait(int timeoutMs) {
    if (!active_.empty()) curl_multi_poll(multi_, nullptr, 0, timeoutMs, nullptr);
    poll();
}

std::string urlEncode(std::string_view value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3);
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string urlDecode(std::string_view value) {
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '%' && i + 2 < value.size()) {
            const int hi = hexValue(value[i + 1]);
            const int lo = hexValue(value[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += c == '+' ? ' ' : c;
    }
    return out;
}

}  // namespace eng
