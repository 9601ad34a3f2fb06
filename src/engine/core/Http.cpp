#include "engine/core/Http.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Trace.h"

namespace eng {

namespace {

bool allowedScheme(const std::string& url) {
    std::string lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

}  // namespace

std::shared_ptr<HttpRequest> HttpClient::get(const std::string& url,
                                             std::function<void(HttpRequest&)> onDone, Handle owner,
                                             std::size_t maxBytes) {
    return request(url, std::nullopt, std::move(onDone), owner, maxBytes);
}

std::shared_ptr<HttpRequest> HttpClient::post(const std::string& url, std::string body,
                                              std::function<void(HttpRequest&)> onDone,
                                              Handle owner, std::size_t maxBytes) {
    return request(url, std::move(body), std::move(onDone), owner, maxBytes);
}

std::shared_ptr<HttpRequest> HttpClient::request(const std::string& url,
                                                 std::optional<std::string> body,
                                                 std::function<void(HttpRequest&)> onDone,
                                                 Handle owner, std::size_t maxBytes) {
    auto r = std::make_shared<HttpRequest>();
    r->url_ = url;
    r->postBody_ = std::move(body);
    r->onDone_ = std::move(onDone);
    r->owner_ = owner;
    r->hasOwner_ = static_cast<bool>(owner);
    r->maxBytes_ = maxBytes > 0 ? std::min(maxBytes, limits_.maxBytes) : limits_.maxBytes;
    r->order_ = ++asked_;
    if (trace_) trace_->write(clock_ ? clock_() : 0.0, "http", {{"url", url}});
    if (!allowedScheme(url)) {
        r->error_ = "only http and https addresses can be fetched";
        ended(r);
        return r;
    }
    if (!failure_.empty()) {
        r->error_ = failure_;
        ended(r);
        return r;
    }
    active_.push_back(r);
    if (curl_) {
        start(*r);
    } else {
        waiting_.push_back(r);
        libraryReady(false);
    }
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
    // The end is traced even when the owner has gone; only the callback is skipped.
    if (r->hasOwner_ && !resolveHandle(r->owner_)) return;
    if (r->onDone_) {
        // Moved out first, so it runs at most once and whatever it captured is released
        // afterwards, even a shared pointer to this same request.
        auto cb = std::move(r->onDone_);
        r->onDone_ = nullptr;
        cb(*r);
    }
}

void HttpClient::deliver() {
    auto due = std::move(ended_);
    ended_.clear();
    std::sort(due.begin(), due.end(),
              [](const auto& a, const auto& b) { return a->order_ < b->order_; });
    for (auto& r : due) finish(r);
}

void HttpClient::settle() {
    for (;;) {
        while (!active_.empty()) wait(10);
        if (ended_.empty()) return;
        deliver();
    }
}

void HttpClient::poll() {
    if (!waiting_.empty()) libraryReady(false);
    polled_ = true;
    transfer();
    if (!holding_) deliver();
}

void HttpClient::dropOrphans() {
    // Requests whose owner is gone are dropped early rather than downloaded for nobody; not
    // while answers are held, when whether one ended before its owner went must not matter.
    if (holding_) return;
    for (auto it = active_.begin(); it != active_.end();) {
        auto& r = *it;
        if (r->hasOwner_ && !resolveHandle(r->owner_)) {
            drop(*r);
            r->error_ = "cancelled: its owner is gone";
            r->done_ = true;
            it = active_.erase(it);
        } else {
            ++it;
        }
    }
}

std::string urlEncode(std::string_view value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3);
    // Unsigned, so bytes above 127 give valid table indexes. Each byte is encoded by itself: a
    // space (0x20) becomes "%20", and a two-byte UTF-8 letter becomes two escapes.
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
        // Both digits must exist: "%41" gives 4 * 16 + 1 = 65, 'A', while a final "%4" is copied
        // as it stands. Output is not decoded again, so "%2541" becomes "%41".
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
