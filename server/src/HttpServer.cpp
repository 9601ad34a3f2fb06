#include "HttpServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <strings.h>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "ScoreProtocol.h"
#include "TextRules.h"

namespace hoops::server {

struct HttpServer::Request {
    std::string rawUri;  // the request target as sent, before any decoding
    bool headersSeen = false;
    bool suspended = false;
    // Filled by the committing thread before it resumes the connection.
    std::atomic<bool> ready{false};
    unsigned status = 0;
    std::string body;
    int retryAfter = 0;
    // A replay upload: the game it claims, and the body as it arrives (at most `declared`).
    // A refused one is read to its end and dropped; its answer waits in status and body.
    bool uploading = false;
    bool refused = false;
    Submission game;
    std::size_t declared = 0;
    std::size_t received = 0;
    std::string upload;
};

namespace {

constexpr const char* TEXT_PLAIN = "text/plain; charset=utf-8";
constexpr std::string_view SCORE_PATH = "/score/TopTenScore.aspx";
// POST: a replay of a submitted game, to verify; GET: the replay of a listed entry.
constexpr std::string_view REPLAY_PATH = "/score/Replay.aspx";
constexpr std::string_view FLAG_LINK_PATH = "/CountryFlag/Getflag.aspx";
constexpr std::string_view FLAG_IMAGE_PREFIX = "/CountryFlag/Flag/";
constexpr std::string_view AD_CONFIG_PATH = "/admin/status_files/get_ads_visibility_status.php";
// The ad configuration is one document of the content folder, whatever app and version ask.
constexpr std::string_view AD_CONFIG_FILE = "/admin/status_files/get_ads_visibility_status.xml";
// Enough for any request the game sends (URLs are capped at 2 KiB before they are read);
// a client sending more headers than this gets libmicrohttpd's own error answer.
constexpr size_t CONNECTION_MEMORY_BYTES = 16 * 1024;

struct Reply {
    unsigned status = 200;
    std::string body;
    std::string contentType = TEXT_PLAIN;
    const std::string* staticBody = nullptr;  // lives as long as the server: sent without copy
    int retryAfter = 0;
    bool noStore = true;
    bool close = false;  // the connection is closed once it is sent
    std::vector<std::pair<const char*, std::string>> headers = {};  // more header fields
};

Reply textReply(unsigned status, std::string line) {
    return {status, std::move(line) + "\n"};
}

MHD_Result send(MHD_Connection* connection, const Reply& reply) {
    MHD_Response* response =
        reply.staticBody
            ? MHD_create_response_from_buffer(reply.staticBody->size(),
                                              const_cast<char*>(reply.staticBody->data()),
                                              MHD_RESPMEM_PERSISTENT)
            : MHD_create_response_from_buffer(
                  reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
    if (reply.noStore) MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    if (reply.retryAfter > 0) {
        MHD_add_response_header(response, MHD_HTTP_HEADER_RETRY_AFTER,
                                std::to_string(reply.retryAfter).c_str());
    }
    if (reply.close) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    for (const auto& [name, value] : reply.headers)
        MHD_add_response_header(response, name, value.c_str());
    if (reply.status == MHD_HTTP_METHOD_NOT_ALLOWED) {
        MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET");
    }
    MHD_Result result = MHD_queue_response(connection, reply.status, response);
    MHD_destroy_response(response);
    return result;
}

MHD_Result collectArgument(void* cls, MHD_ValueKind, const char* key, size_t keySize,
                           const char* value, size_t valueSize) {
    auto* query = static_cast<Query*>(cls);
    QueryArg arg{std::string(key, keySize), std::nullopt};
    if (value) arg.value = std::string(value, valueSize);
    query->push_back(std::move(arg));
    return MHD_YES;
}

// The query as libmicrohttpd decoded it: %XX to bytes (an encoded NUL is refused before this,
// and the sizes keep any other byte), '+' to a space as in form encoding.
Query queryOf(MHD_Connection* connection) {
    Query query;
    MHD_get_connection_values_n(connection, MHD_GET_ARGUMENT_KIND, collectArgument, &query);
    return query;
}

// The client's address as raw bytes; an IPv4 address seen through an IPv6 socket counts as
// the IPv4 address, so one client has one bucket.
std::string clientKey(MHD_Connection* connection) {
    const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr) return {};
    const sockaddr* address = info->client_addr;
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return std::string(reinterpret_cast<const char*>(&v4->sin_addr), 4);
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        const auto* bytes = reinterpret_cast<const char*>(&v6->sin6_addr);
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) return std::string(bytes + 12, 4);
        return std::string(bytes, 16);
    }
    return {};
}

// "host:port" of a socket address, IPv6 in brackets, an IPv4 address seen through an IPv6
// socket as IPv4; empty for another family.
std::string hostAndPort(const sockaddr_storage& address) {
    char host[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, host, sizeof host);
        return std::string(host) + ":" + std::to_string(ntohs(v4.sin_port));
    }
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        auto port = ":" + std::to_string(ntohs(v6.sin6_port));
        if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {
            inet_ntop(AF_INET, v6.sin6_addr.s6_addr + 12, host, sizeof host);
            return host + port;
        }
        inet_ntop(AF_INET6, &v6.sin6_addr, host, sizeof host);
        return "[" + std::string(host) + "]" + port;
    }
    return {};
}

// The address the client reached this server on: never the unspecified one a server may
// listen on.
std::string localHost(MHD_Connection* connection) {
    const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (!info ||
        getsockname(info->connect_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return {};
    }
    return hostAndPort(address);
}

// A request that says a body follows (a GET has none): refused before any of it is read.
bool declaresBody(MHD_Connection* connection) {
    const char* length =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    if (length && std::strcmp(length, "0") != 0) return true;
    return MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                       MHD_HTTP_HEADER_TRANSFER_ENCODING) != nullptr;
}

// The declared Content-Length: digits only; nothing when absent or malformed.
std::optional<std::size_t> declaredLength(MHD_Connection* connection) {
    const char* text =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    if (!text) return std::nullopt;
    std::string_view digits(text);
    if (digits.empty() || digits.size() > 18 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::stoull(std::string(digits));
}

// What is wrong with the framing of a request head, empty when nothing: a request whose
// length two readers could take differently (two Content-Length headers, or one beside a
// Transfer-Encoding), a header name that is no token, or a header line folded onto the
// next. libmicrohttpd takes the first Content-Length of several and reads folds its own
// way, so a proxy in front reading them another way would see other requests than it.
struct Framing {
    int contentLengths = 0;
    bool transferEncoding = false;
    const char* problem = nullptr;
};

bool isTokenChar(unsigned char c) {
    return std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool named(const char* key, size_t keySize, std::string_view name) {
    return keySize == name.size() && strncasecmp(key, name.data(), keySize) == 0;
}

MHD_Result inspectHeader(void* cls, MHD_ValueKind, const char* key, size_t keySize,
                         const char* value, size_t) {
    auto& framing = *static_cast<Framing*>(cls);
    if (keySize == 0 || !std::all_of(key, key + keySize, [](char c) {
            return isTokenChar(static_cast<unsigned char>(c));
        })) {
        framing.problem = "a header name is no token";
        return MHD_NO;
    }
    // libmicrohttpd leaves a header in its read buffer, the name right before its value
    // with only the blanks after the colon between; a folded line is joined to the name,
    // which then moves to a block of its own.
    const char* afterName = key + keySize + 1;
    if (value && (value < afterName ||
                  value - afterName > static_cast<std::ptrdiff_t>(CONNECTION_MEMORY_BYTES) ||
                  !std::all_of(afterName, value, [](char c) { return c == ' ' || c == '\t'; }))) {
        framing.problem = "a header line is folded";
        return MHD_NO;
    }
    if (named(key, keySize, MHD_HTTP_HEADER_CONTENT_LENGTH)) ++framing.contentLengths;
    if (named(key, keySize, MHD_HTTP_HEADER_TRANSFER_ENCODING)) framing.transferEncoding = true;
    return MHD_YES;
}

std::string framingProblem(MHD_Connection* connection) {
    Framing framing;
    MHD_get_connection_values_n(connection, MHD_HEADER_KIND, inspectHeader, &framing);
    if (framing.problem) return framing.problem;
    if (framing.contentLengths > 1) return "Content-Length is given more than once";
    if (framing.contentLengths > 0 && framing.transferEncoding) {
        return "Content-Length and Transfer-Encoding are both given";
    }
    return {};
}

HeadDeadlines::Connection* deadlineOf(MHD_Connection* connection) {
    const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<HeadDeadlines::Connection*>(info->socket_context) : nullptr;
}

// libmicrohttpd's messages, at most a burst of them every ten seconds: under attack it
// reports every refused connection, and the log must not become the attack's target.
void logMessage(void*, const char* format, va_list args) {
    constexpr int BURST = 20;
    static std::mutex mutex;
    static std::chrono::steady_clock::time_point windowStart;
    static int inWindow = 0;
    static long suppressed = 0;
    std::lock_guard lock(mutex);
    auto now = std::chrono::steady_clock::now();
    if (now - windowStart > std::chrono::seconds(10)) {
        if (suppressed > 0) {
            std::fprintf(stderr, "hoops-server: http: %ld more messages not shown\n", suppressed);
        }
        windowStart = now;
        inWindow = 0;
        suppressed = 0;
    }
    if (++inWindow > BURST) {
        ++suppressed;
        return;
    }
    // Messages quote what clients sent (a request's address).
    char message[1024];
    std::vsnprintf(message, sizeof message, format, args);
    std::string_view text(message);
    if (text.ends_with('\n')) text.remove_suffix(1);
    std::fprintf(stderr, "hoops-server: http: %s\n", logSafe(text).c_str());
}

}  // namespace

// The request handlers; a friend of HttpServer so that they reach its parts.
struct Routes {
    static void* onUri(void*, const char* uri, MHD_Connection*) {
        auto* request = new HttpServer::Request;
        request->rawUri = uri ? uri : "";
        return request;
    }

    static void onCompleted(void* cls, MHD_Connection* connection, void** context,
                            MHD_RequestTerminationCode) {
        auto* request = static_cast<HttpServer::Request*>(*context);
        if (request && request->suspended) static_cast<HttpServer*>(cls)->mHeld.fetch_sub(1);
        delete request;
        *context = nullptr;
        static_cast<HttpServer*>(cls)->mDeadlines.awaitingHead(deadlineOf(connection));
    }

    static void onConnection(void* cls, MHD_Connection* connection, void** socketContext,
                             MHD_ConnectionNotificationCode code) {
        auto& deadlines = static_cast<HttpServer*>(cls)->mDeadlines;
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const auto* info =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            *socketContext = info ? deadlines.opened(info->connect_fd) : nullptr;
        } else {
            deadlines.closed(static_cast<HeadDeadlines::Connection*>(*socketContext));
            *socketContext = nullptr;
        }
    }

    static MHD_Result onRequest(void* cls, MHD_Connection* connection, const char* url,
                                const char* method, const char*, const char* uploadData,
                                size_t* uploadSize, void** context) {
        auto& server = *static_cast<HttpServer*>(cls);
        auto* request = static_cast<HttpServer::Request*>(*context);
        if (!request) return MHD_NO;
        if (!request->headersSeen) {
            // The first call has the headers only. Answering a good request now would make
            // libmicrohttpd close the connection (it cannot know the request is over), so
            // that waits for the next call; a refusal may close it.
            request->headersSeen = true;
            server.mDeadlines.headArrived(deadlineOf(connection));
            // The connection is closed after these: what follows the head cannot be told
            // apart from the next request.
            if (auto problem = framingProblem(connection); !problem.empty()) {
                auto reply = textReply(MHD_HTTP_BAD_REQUEST, problem);
                reply.close = true;
                return send(connection, reply);
            }
            if (std::strcmp(method, MHD_HTTP_METHOD_POST) == 0 && url == REPLAY_PATH) {
                if (auto refusal = uploadHead(server, connection, *request)) {
                    return send(connection, *refusal);
                }
                return MHD_YES;
            }
            if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0) {
                return send(connection,
                            textReply(MHD_HTTP_METHOD_NOT_ALLOWED, "only GET is served"));
            }
            // Answered before a byte of the body is read; the connection is closed after.
            if (declaresBody(connection)) {
                return send(connection,
                            textReply(MHD_HTTP_BAD_REQUEST, "a GET request has no body"));
            }
            return MHD_YES;
        }
        if (request->uploading && !request->suspended) {
            return uploadBody(server, connection, *request, uploadData, *uploadSize);
        }
        // Only a body that was not declared gets here; it is never read.
        if (*uploadSize != 0) return MHD_NO;
        if (request->suspended) {
            if (!request->ready.load(std::memory_order_acquire)) return MHD_YES;
            Reply reply{request->status, request->body};
            reply.retryAfter = request->retryAfter;
            return send(connection, reply);
        }
        if (auto problem = uriProblem(request->rawUri); !problem.empty()) {
            return send(connection, textReply(MHD_HTTP_BAD_REQUEST, problem));
        }
        std::string_view path(url);
        if (path == SCORE_PATH) return scores(server, connection, *request);
        if (path == REPLAY_PATH) return send(connection, listedReplay(server, connection));
        return send(connection, other(server, connection, path));
    }

    // The board's answer from memory, as a response each request thread keeps ready for
    // the current version: connections of one thread share it, and no lock or counter is
    // shared between threads while the board stays as it is.
    static MHD_Result topTen(HttpServer& server, MHD_Connection* connection, size_t index) {
        struct Ready {
            const TopTenCache* cache = nullptr;
            std::uint64_t version = 0;
            MHD_Response* response = nullptr;
            ~Ready() {
                if (response) MHD_destroy_response(response);
            }
        };
        thread_local std::array<Ready, GAME_CODES.size()> ready;
        auto& mine = ready[index];
        const auto& cache = *server.mTopTen;
        auto version = cache.version(index);
        if (!mine.response || mine.cache != &cache || mine.version != version) {
            auto body = cache.answer(index);
            MHD_Response* response = MHD_create_response_from_buffer(
                body->size(), const_cast<char*>(body->data()), MHD_RESPMEM_MUST_COPY);
            if (!response) return MHD_NO;
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, TEXT_PLAIN);
            MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
            // Connections still sending the old one keep it until they are done.
            if (mine.response) MHD_destroy_response(mine.response);
            mine.cache = &cache;
            mine.version = version;
            mine.response = response;
        }
        return MHD_queue_response(connection, MHD_HTTP_OK, mine.response);
    }

    static MHD_Result scores(HttpServer& server, MHD_Connection* connection,
                             HttpServer::Request& request) {
        // The game's own top-ten requests, exactly: answered without reading the query.
        for (size_t i = 0; i < server.mTopTenUris.size(); ++i) {
            if (request.rawUri == server.mTopTenUris[i]) return topTen(server, connection, i);
        }
        auto parsed = parseScoreRequest(queryOf(connection));
        if (auto* bad = std::get_if<BadRequest>(&parsed)) {
            return send(connection, textReply(MHD_HTTP_BAD_REQUEST, bad->reason));
        }
        if (auto* list = std::get_if<TopTenRequest>(&parsed)) {
            auto index = static_cast<size_t>(
                std::find(GAME_CODES.begin(), GAME_CODES.end(), list->board) - GAME_CODES.begin());
            return topTen(server, connection, index);
        }
        auto verdict = server.mLimiter.admit(clientKey(connection), RateLimiter::Clock::now());
        if (!verdict.admitted) {
            auto reply = textReply(MHD_HTTP_TOO_MANY_REQUESTS, "too many submissions; wait");
            reply.retryAfter = verdict.retryAfterSeconds;
            return send(connection, reply);
        }
        // Suspended before it is queued: the commit may end, and resume the connection,
        // before submit() even returns.
        request.suspended = true;
        server.mHeld.fetch_add(1);
        MHD_suspend_connection(connection);
        server.mCommitter->submit(std::move(std::get<Submission>(parsed)),
                                  [&server, &request, connection](CommitResult result) {
                                      if (result.outcome) {
                                          request.status = MHD_HTTP_OK;
                                          request.body = formatSubmitOutcome(*result.outcome);
                                      } else {
                                          server.mStorageErrors.report(result.error);
                                          request.status = MHD_HTTP_SERVICE_UNAVAILABLE;
                                          request.body =
                                              "the score could not be stored; send it again\n";
                                          request.retryAfter = 1;
                                      }
                                      request.ready.store(true, std::memory_order_release);
                                      MHD_resume_connection(connection);
                                  });
        return MHD_YES;
    }

    // Refuses an upload without a length, or longer than a replay may be, from its head
    // alone, before a byte of it is read. The other refusals (no verifier here, a bad
    // query, too many uploads) are answered once the body is read and dropped, so that a
    // proxy that sends the whole body gets the answer rather than a closed connection.
    static std::optional<Reply> uploadHead(HttpServer& server, MHD_Connection* connection,
                                           HttpServer::Request& request) {
        auto refusal = [](unsigned status, const std::string& reason) {
            return textReply(status, "refused " + reason);
        };
        auto length = declaredLength(connection);
        if (!length || MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                   MHD_HTTP_HEADER_TRANSFER_ENCODING)) {
            return refusal(MHD_HTTP_LENGTH_REQUIRED, "a replay is sent with its Content-Length");
        }
        if (*length == 0) return refusal(MHD_HTTP_BAD_REQUEST, "the upload holds no replay");
        if (*length > server.mSettings.replayMaxBytes) {
            return refusal(MHD_HTTP_CONTENT_TOO_LARGE,
                           "a replay is " + std::to_string(server.mSettings.replayMaxBytes) +
                               " bytes at the most");
        }
        request.uploading = true;
        request.declared = *length;
        auto later = [&](Reply reply) {
            request.refused = true;
            request.status = reply.status;
            request.body = std::move(reply.body);
            request.retryAfter = reply.retryAfter;
            return std::nullopt;
        };
        if (!server.mVerifier)
            return later(refusal(MHD_HTTP_NOT_FOUND, "this server takes no replays"));
        if (auto problem = uriProblem(request.rawUri); !problem.empty()) {
            return later(refusal(MHD_HTTP_BAD_REQUEST, problem));
        }
        auto parsed = parseReplayUpload(queryOf(connection));
        if (auto* bad = std::get_if<BadRequest>(&parsed)) {
            return later(refusal(MHD_HTTP_BAD_REQUEST, bad->reason));
        }
        auto verdict =
            server.mUploadLimiter.admit(clientKey(connection), RateLimiter::Clock::now());
        if (!verdict.admitted) {
            auto reply = refusal(MHD_HTTP_TOO_MANY_REQUESTS, "too many uploads; wait");
            reply.retryAfter = verdict.retryAfterSeconds;
            return later(std::move(reply));
        }
        request.game = std::move(std::get<Submission>(parsed));
        return std::nullopt;
    }

    // Collects the replay as it arrives, holding no more than has come (a client that
    // declares a long replay and sends nothing holds nothing), or drops it, for an upload
    // already refused; once it is whole, queues it for a verifier and answers when it is
    // decided or its wait is over.
    static MHD_Result uploadBody(HttpServer& server, MHD_Connection* connection,
                                 HttpServer::Request& request, const char* data, size_t& size) {
        if (size != 0) {
            if (size > request.declared - request.received) return MHD_NO;
            request.received += size;
            if (!request.refused) request.upload.append(data, size);
            size = 0;
            return MHD_YES;
        }
        if (request.refused) {
            Reply reply{request.status, request.body};
            reply.retryAfter = request.retryAfter;
            return send(connection, reply);
        }
        // Suspended before it is queued: the answer may come before submit() returns.
        request.suspended = true;
        server.mHeld.fetch_add(1);
        MHD_suspend_connection(connection);
        auto answer = [&request, connection](UploadAnswer answer) {
            request.status = answer.status;
            request.body = std::move(answer.line) + "\n";
            request.ready.store(true, std::memory_order_release);
            MHD_resume_connection(connection);
        };
        if (!server.mVerifier->submit(request.game, std::move(request.upload), answer)) {
            request.retryAfter = 1;
            answer({MHD_HTTP_SERVICE_UNAVAILABLE, "refused the verifiers are busy; send it again"});
        }
        return MHD_YES;
    }

    // The replay of a place of the listed top ten, as stored.
    static Reply listedReplay(HttpServer& server, MHD_Connection* connection) {
        auto parsed = parseReplayRequest(queryOf(connection));
        if (auto* bad = std::get_if<BadRequest>(&parsed)) {
            return textReply(MHD_HTTP_BAD_REQUEST, bad->reason);
        }
        const auto& wanted = std::get<ReplayRequest>(parsed);
        try {
            auto replay = server.mStore.listedReplay(wanted.board, wanted.rank);
            if (!replay) return textReply(MHD_HTTP_NOT_FOUND, "no replay of that place");
            return {MHD_HTTP_OK, std::move(*replay), "application/octet-stream"};
        } catch (const StoreError& error) {
            server.mReplayErrors.report(error.what());
            auto reply = textReply(MHD_HTTP_SERVICE_UNAVAILABLE, "the replays cannot be read now");
            reply.retryAfter = 1;
            return reply;
        }
    }

    // The scheme and host that links start with: the configured public base, else the
    // Host the client asked for when it is a proper host name or address, else the
    // address the client's connection reached.
    static std::string linkBase(const HttpServer& server, MHD_Connection* connection) {
        if (!server.mSettings.publicBase.empty()) return server.mSettings.publicBase;
        const char* host =
            MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST);
        if (host) {
            if (auto valid = linkHost(host)) return "http://" + *valid;
        }
        auto local = localHost(connection);
        return local.empty() ? std::string() : "http://" + local;
    }

    // A file of the game's page: compressed for a browser that takes gzip, "304 Not Modified"
    // for one that has it already (it asks again each time: the names do not change with the
    // build; a tag it names decides, else the date it has), and isolated from other origins so
    // that the page may run threads.
    static Reply sitePage(MHD_Connection* connection, const SiteFolder::File& file) {
        auto header = [connection](const char* name) -> std::optional<std::string_view> {
            const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
            if (!value) return std::nullopt;
            return std::string_view(value);
        };
        Reply reply{MHD_HTTP_OK, {}, file.contentType, &file.bytes};
        bool unchanged = false;
        if (const auto tags = header(MHD_HTTP_HEADER_IF_NONE_MATCH)) {
            unchanged = etagListed(*tags, file.etag);
        } else if (const auto since = header(MHD_HTTP_HEADER_IF_MODIFIED_SINCE)) {
            const auto date = parseHttpDate(*since);
            unchanged = date && file.modified <= *date;
        }
        if (unchanged) {
            reply.status = MHD_HTTP_NOT_MODIFIED;
            reply.staticBody = nullptr;
        } else if (!file.gzip.empty() &&
                   acceptsGzip(header(MHD_HTTP_HEADER_ACCEPT_ENCODING).value_or(""))) {
            reply.staticBody = &file.gzip;
            reply.headers.emplace_back(MHD_HTTP_HEADER_CONTENT_ENCODING, "gzip");
        }
        reply.noStore = false;
        reply.headers.emplace_back(MHD_HTTP_HEADER_CACHE_CONTROL, "no-cache");
        reply.headers.emplace_back(MHD_HTTP_HEADER_ETAG, file.etag);
        reply.headers.emplace_back(MHD_HTTP_HEADER_LAST_MODIFIED, file.lastModified);
        reply.headers.emplace_back(MHD_HTTP_HEADER_VARY, "Accept-Encoding");
        reply.headers.emplace_back("Cross-Origin-Opener-Policy", "same-origin");
        reply.headers.emplace_back("Cross-Origin-Embedder-Policy", "require-corp");
        reply.headers.emplace_back("Cross-Origin-Resource-Policy", "same-origin");
        reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
        return reply;
    }

    static Reply other(HttpServer& server, MHD_Connection* connection, std::string_view path) {
        if (server.mSettings.site) {
            if (const auto* file = server.mSettings.site->find(path))
                return sitePage(connection, *file);
        }
        if (path == FLAG_LINK_PATH) {
            auto parsed = parseFlagQuery(queryOf(connection));
            if (auto* bad = std::get_if<BadRequest>(&parsed)) {
                return textReply(MHD_HTTP_BAD_REQUEST, bad->reason);
            }
            const auto& country = std::get<std::string>(parsed);
            if (!server.mFlags.flagPng(country))
                return textReply(MHD_HTTP_NOT_FOUND, "unknown country");
            auto base = linkBase(server, connection);
            if (base.empty()) {
                return textReply(MHD_HTTP_SERVICE_UNAVAILABLE, "no address to link to");
            }
            return {200, base + std::string(FLAG_IMAGE_PREFIX) + percentEncode(country) + ".png"};
        }
        if (path.starts_with(FLAG_IMAGE_PREFIX) && path.ends_with(".png")) {
            auto country =
                path.substr(FLAG_IMAGE_PREFIX.size(), path.size() - FLAG_IMAGE_PREFIX.size() - 4);
            if (auto problem = textProblem("country", country, MAX_COUNTRY_CODE_POINTS);
                !problem.empty()) {
                return textReply(MHD_HTTP_BAD_REQUEST, problem);
            }
            const std::string* png = server.mFlags.flagPng(country);
            if (!png) return textReply(MHD_HTTP_NOT_FOUND, "unknown country");
            Reply reply{200, {}, "image/png", png};
            reply.noStore = false;
            return reply;
        }
        if (AdNetworks::isEndpoint(path)) {
            auto ad = server.mAds.answer(path, queryOf(connection));
            return {ad.status, std::move(ad.body)};
        }
        if (path == AD_CONFIG_PATH) path = AD_CONFIG_FILE;
        ContentFolder::File file;
        switch (server.mContent.read(path, file)) {
            case ContentFolder::Status::Found: {
                Reply reply{200, std::move(file.bytes), std::move(file.contentType)};
                reply.noStore = false;
                return reply;
            }
            case ContentFolder::Status::Refused:
                return textReply(MHD_HTTP_BAD_REQUEST, "the path is refused");
            case ContentFolder::Status::NotFound:
                break;
        }
        return textReply(MHD_HTTP_NOT_FOUND, "not found");
    }
};

HttpServer::HttpServer(const HttpSettings& settings, ScoreStore& store, const CountryFlags& flags,
                       const ContentFolder& content)
    : mSettings(settings),
      mStore(store),
      mFlags(flags),
      mContent(content),
      mAds(content, settings.adNoFill),
      mLimiter(settings.submitRate, settings.trackedClients),
      mUploadLimiter(settings.submitRate, settings.trackedClients),
      mTopTen(std::make_unique<TopTenCache>(store)),
      mCommitter(std::make_unique<GroupCommitter>(
          store, settings.maxBatch,
          [this](std::span<const Submission> batch, const std::vector<SubmitOutcome>& outcomes) {
              // Before the batch is answered: a player reads their own entry at once.
              std::vector<std::string> changed;
              for (size_t i = 0; i < batch.size(); ++i) {
                  const auto& board = batch[i].board;
                  if (outcomes[i].changed && outcomes[i].rank != 0 &&
                      std::find(changed.begin(), changed.end(), board) == changed.end()) {
                      changed.push_back(board);
                  }
              }
              if (!changed.empty()) mTopTen->refresh(changed);
          })),
      mVerifier(settings.verify
                    ? std::make_unique<VerificationQueue>(store, *settings.verify,
                                                          [this](const std::string& board) {
                                                              if (mSettings.verifiedOnly)
                                                                  mTopTen->refresh({board});
                                                          })
                    : nullptr),
      mDeadlines(std::chrono::seconds(settings.headTimeoutSeconds), settings.maxConnections) {
    for (size_t i = 0; i < GAME_CODES.size(); ++i) {
        mTopTenUris[i] = std::string(SCORE_PATH) +
                         "?mode=1&ecount=10&order=desc&Gamecode=" + std::string(GAME_CODES[i]);
    }
    while (!mSettings.publicBase.empty() && mSettings.publicBase.back() == '/') {
        mSettings.publicBase.pop_back();
    }
    // TURBO: read and write before asking epoll whether the socket is ready, which saves a
    // round through the event loop for most keep-alive requests.
    unsigned flagsMask = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_TURBO |
                         MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
    if (settings.listen.ss_family == AF_INET6) flagsMask |= MHD_USE_IPv6;
    const unsigned threads = settings.threads < 1 ? 1 : settings.threads;
    // The port is this server's alone: a second server started on it by mistake (another
    // database, another content folder) must fail to start, not take every other
    // connection in silence. Restarting on it at once still works (address reuse, not
    // port sharing, is the library's default).
    // clang-format off
    mDaemon = MHD_start_daemon(
        flagsMask, 0, nullptr, nullptr, &Routes::onRequest, this,
        // First, so that messages about the later options come through it too.
        MHD_OPTION_EXTERNAL_LOGGER, &logMessage, nullptr,
        MHD_OPTION_SOCK_ADDR, reinterpret_cast<const sockaddr*>(&mSettings.listen),
        MHD_OPTION_THREAD_POOL_SIZE, threads,
        MHD_OPTION_CONNECTION_LIMIT, settings.maxConnections,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, settings.maxPerAddress,
        MHD_OPTION_CONNECTION_TIMEOUT, settings.idleTimeoutSeconds,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, CONNECTION_MEMORY_BYTES,
        MHD_OPTION_URI_LOG_CALLBACK, &Routes::onUri, nullptr,
        MHD_OPTION_NOTIFY_COMPLETED, &Routes::onCompleted, this,
        MHD_OPTION_NOTIFY_CONNECTION, &Routes::onConnection, this,
        MHD_OPTION_END);
    // clang-format on
    if (!mDaemon) throw std::runtime_error(std::string("cannot listen: ") + std::strerror(errno));
}

HttpServer::~HttpServer() {
    // First the queued submissions are stored and their connections resumed with the
    // answer (uploads still waiting for a verifier too); only then may the connections be
    // closed.
    if (mVerifier) mVerifier->stop();
    mCommitter->stop();
    // A resumed connection's answer goes out on its thread's next round: stopping the
    // daemon before that would close it unanswered.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (mHeld.load() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    MHD_stop_daemon(mDaemon);
}

std::uint16_t HttpServer::port() const {
    const auto* info = MHD_get_daemon_info(mDaemon, MHD_DAEMON_INFO_BIND_PORT);
    return info ? info->port : 0;
}

}  // namespace hoops::server
