// The browser's transfers: the page's own fetch (an XMLHttpRequest), asynchronous, with the
// desktop's limits. Its callbacks run between frames and only note what happened; poll()
// delivers the ended requests on the main loop, as the desktop's does. The browser follows
// redirects and undoes gzip itself; the connect time-out is the time until the answer's
// headers, and an answer that announces or reaches more than its cap is aborted there.
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/Http.h"
#include "engine/core/Page.h"

namespace eng {

namespace {

// emscripten_fetch_t's readyState once the answer's headers are in, and once it is over.
constexpr unsigned short kHeadersReceived = 2;
constexpr unsigned short kDone = 4;

// Stops the browser's request before its handle is freed: a freed handle of a request still
// under way would be written to when the request ends.
void abortTransfer(emscripten_fetch_t* f) {
    if (f->readyState == kDone) return;
    hoops_page_abort_fetch(f->id);
}

}  // namespace

struct FetchEvents {
    static HttpRequest* request(emscripten_fetch_t* f) {
        return static_cast<HttpRequest*>(f->userData);
    }
    static void ended(emscripten_fetch_t* f) {
        if (HttpRequest* r = request(f)) r->fetchEnded_ = true;
    }
    static void progress(emscripten_fetch_t* f) {
        HttpRequest* r = request(f);
        if (!r) return;
        const auto cap = static_cast<unsigned long long>(r->maxBytes_);
        if (f->totalBytes > cap || f->dataOffset + f->numBytes > cap) {
            r->tooLarge_ = true;
            r->fetchEnded_ = true;
        }
    }
};

HttpClient::HttpClient(HttpLimits limits) : limits_(limits) {}

HttpClient::~HttpClient() {
    for (auto& r : active_) drop(*r);
}

void HttpClient::drop(HttpRequest& r) {
    emscripten_fetch_t* f = static_cast<emscripten_fetch_t*>(r.easy_);
    if (!f) return;
    abortTransfer(f);
    f->userData = nullptr;  // closing calls the error callback of a request under way
    emscripten_fetch_close(f);
    r.easy_ = nullptr;
}

bool HttpClient::libraryReady(bool) {
    // The browser's fetch is always there: waiting requests start at once.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& r : waiting) start(*r);
    return true;
}

void HttpClient::start(HttpRequest& r) {
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, r.postBody_ ? "POST" : "GET");
    if (r.postBody_) {
        attr.requestData = r.postBody_->data();
        attr.requestDataSize = r.postBody_->size();
    }
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.userData = &r;
    attr.timeoutMSecs = static_cast<unsigned long>(limits_.totalTimeoutMs);
    attr.onsuccess = &FetchEvents::ended;
    attr.onerror = &FetchEvents::ended;
    attr.onprogress = &FetchEvents::progress;
    r.fetchEnded_ = false;
    r.startedMs_ = emscripten_get_now();
    r.easy_ = emscripten_fetch(&attr, r.url_.c_str());
    if (!r.easy_) {
        r.error_ = "could not connect";
        r.fetchEnded_ = true;
    }
}

void HttpClient::transfer() {
    const double now = emscripten_get_now();
    for (auto it = active_.begin(); it != active_.end();) {
        std::shared_ptr<HttpRequest> r = *it;
        auto* f = static_cast<emscripten_fetch_t*>(r->easy_);
        const double spent = now - r->startedMs_;
        if (!r->fetchEnded_ && f && f->readyState < kHeadersReceived &&
            spent >= static_cast<double>(limits_.connectTimeoutMs)) {
            r->error_ = "could not connect";
            r->fetchEnded_ = true;
        }
        if (!r->fetchEnded_) {
            ++it;
            continue;
        }
        it = active_.erase(it);
        if (f && r->error_.empty()) {
            r->status_ = f->status;
            if (r->tooLarge_ || f->numBytes > r->maxBytes_) {
                r->error_ = "answer larger than " + std::to_string(r->maxBytes_) + " bytes";
            } else if (f->status == 0) {
                // The browser tells no more than that there was no answer.
                r->error_ = spent + 1.0 >= static_cast<double>(limits_.totalTimeoutMs)
                                ? "timed out"
                                : "could not connect";
            } else if (f->status < 200 || f->status >= 300) {
                r->error_ = "HTTP " + std::to_string(f->status);
            } else {
                r->body_.assign(f->data, static_cast<std::size_t>(f->numBytes));
            }
        }
        if (!r->error_.empty()) r->body_.clear();
        drop(*r);
        ended(r);
    }
    dropOrphans();
}

void HttpClient::wait(int) {
    // A page cannot block for the network: the answers come between frames.
    poll();
}

}  // namespace eng
