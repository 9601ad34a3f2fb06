#include "ServerProcess.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace hoops::server::test {
namespace {

// Before any thread of a test makes a request: curl's global set-up is not thread-safe.
const bool CURL_READY = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;

// curl may call this several times for one answer, so it appends. Returning anything but the full
// byte count makes curl abort the transfer.
size_t appendBody(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// curl hands over one header line per call, the status line and the closing blank line included;
// those without a colon are skipped. "Content-Type: image/png\r\n" is stored as "content-type" ->
// "image/png", and a repeated name keeps its last value.
size_t appendHeader(char* data, size_t size, size_t count, void* out) {
    std::string line(data, size * count);
    auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        // For a blank value find_last_not_of gives npos, and npos + 1 is 0, so the whole value is
        // erased.
        value.erase(value.find_last_not_of(" \t\r\n") + 1);
        (*static_cast<std::map<std::string, std::string>*>(out))[name] = value;
    }
    return size * count;
}

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts argv[0] (looked up in PATH) with stdout on `stdoutFd` (or on `errors` when
// negative) and stderr on the file `errors`.
pid_t spawn(const std::vector<std::string>& argv, int stdoutFd, const std::filesystem::path& errors,
            int errorFlags = O_TRUNC) {
    // The child carries out these actions in the order they were added: stderr must be open before
    // stdout can be made a copy of it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                     O_WRONLY | O_CREAT | errorFlags, 0600);
    if (stdoutFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    }
    // The array borrows the strings of `argv` and has to end with a null pointer.
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp returns an error number instead of setting errno, and `pid` means nothing after
    // a failure.
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Waits for `pid` at most `limit`; its exit code, or -1 when it is still running.
int waitFor(pid_t pid, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // Death by a signal is reported as a shell does it, SIGKILL (9) as 137, so it cannot
            // be mistaken for the -1 of a timeout. The child is reaped here; its pid must not be
            // used again.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A test that names its own address keeps it; the others listen where the system says.
std::vector<std::string> serverCommand(std::vector<std::string> arguments) {
    if (std::find(arguments.begin(), arguments.end(), "--listen") == arguments.end()) {
        arguments.insert(arguments.begin(), {"--listen", "127.0.0.1:0"});
    }
    arguments.insert(arguments.begin(), HOOPS_SERVER_BINARY);
    return arguments;
}

}  // namespace

HttpAnswer httpRequest(const std::string& url, const std::string& method,
                       const std::vector<std::string>& headers, const std::string* body) {
    HttpAnswer answer;
    if (!CURL_READY) return answer;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, appendHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.headers);
    if (body) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    if (method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    curl_slist* extra = nullptr;
    for (const auto& header : headers) extra = curl_slist_append(extra, header.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, extra);
    if (curl_easy_perform(curl) == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    }
    curl_easy_cleanup(curl);
    curl_slist_free_all(extra);
    return answer;
}

TempFolder::TempFolder() {
    // mkdtemp writes the chosen name over the six X's, hence a string of its own that may be
    // changed.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "hoops-server-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    mPath = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

ServerProcess::ServerProcess(std::vector<std::string> arguments) {
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the children; the server gets just the copy that
    // dup2 makes as its stdout.
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    auto errors = mLogs.path() / "stderr.txt";
    mPid = spawn(serverCommand(std::move(arguments)), fds[1], errors);
    // While this process held the write end, a server that died early would not show as end of
    // file below.
    close(fds[1]);
    if (mPid < 0) {
        close(fds[0]);
        throw std::runtime_error("cannot start " HOOPS_SERVER_BINARY);
    }
    // The first line on stdout says where it listens; the ASan build starts slowly.
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd waiting{fds[0], POLLIN, 0};
        // Waiting in slices of 100 ms lets the loop look at its deadline even when the server
        // prints nothing.
        if (poll(&waiting, 1, 100) <= 0) continue;
        char buffer[256];
        ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        line.append(buffer, static_cast<size_t>(got));
    }
    close(fds[0]);
    std::smatch match;
    if (!std::regex_search(line, match, std::regex(R"(listening on (http://127\.0\.0\.1:\d+))"))) {
        // The destructor does not run for an object whose constructor throws, so the child has to
        // be stopped and reaped here.
        killHard();
        throw std::runtime_error("hoops-server did not start: " + line + readAll(errors));
    }
    mBase = match[1];
}

std::string ServerProcess::errorOutput() const {
    return readAll(mLogs.path() / "stderr.txt");
}

ServerProcess::~ServerProcess() {
    if (mPid < 0) return;
    kill(mPid, SIGTERM);
    if (waitFor(mPid, std::chrono::seconds(20)) < 0) killHard();
}

void ServerProcess::killHard() {
    if (mPid < 0) return;
    // SIGKILL cannot be handled, so the wait that follows is short; after it the process is gone,
    // and the destructor finds -1 and does nothing.
    kill(mPid, SIGKILL);
    waitpid(mPid, nullptr, 0);
    mPid = -1;
}

ExitedRun runUntilExit(const std::vector<std::string>& arguments, std::chrono::seconds limit) {
    TempFolder logs;
    auto errors = logs.path() / "stderr.txt";
    ExitedRun run;
    pid_t pid = spawn(serverCommand(arguments), -1, errors);
    if (pid < 0) return run;
    run.exitCode = waitFor(pid, limit);
    if (run.exitCode < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    // Read before `logs` goes out of scope and takes the file with it.
    run.errorOutput = readAll(errors);
    return run;
}

int runProgram(const std::vector<std::string>& argv, const std::filesystem::path& log) {
    pid_t pid = spawn(argv, -1, log, O_APPEND);
    if (pid < 0) return -1;
    int status = 0;
    // There is no time limit here, unlike in runUntilExit, and a program ended by a signal also
    // gives -1.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace hoops::server::test
