// Runs the real hoops-server binary for the tests, on 127.0.0.1 and a port the system
// picks, and talks HTTP to it with libcurl.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace hoops::server::test {

struct HttpAnswer {
    long status = 0;  // 0: no answer (connection refused or reset)
    std::string body;
    std::map<std::string, std::string> headers;  // names in lower case
};

// One request; `method` other than GET for the method tests, `headers` ("Name: value")
// added or replacing curl's own, `body` sent with its length. The URL is sent as written,
// without curl's own clean-up of "." and ".." segments.
HttpAnswer httpRequest(const std::string& url, const std::string& method = "GET",
                       const std::vector<std::string>& headers = {},
                       const std::string* body = nullptr);

// A folder removed with everything in it when the object goes.
class TempFolder {
  public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();
    const std::filesystem::path& path() const { return mPath; }

  private:
    std::filesystem::path mPath;
};

class ServerProcess {
  public:
    // Starts hoops-server with `arguments` (plus --listen 127.0.0.1:0 unless they name an
    // address) and waits until it says where it listens. Throws std::runtime_error with its error
    // output otherwise.
    explicit ServerProcess(std::vector<std::string> arguments);
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    // Stops it with SIGTERM (SIGKILL after a while).
    ~ServerProcess();

    // "http://127.0.0.1:PORT"
    const std::string& base() const { return mBase; }
    HttpAnswer get(const std::string& pathAndQuery) const {
        return httpRequest(mBase + pathAndQuery);
    }
    void killHard();
    // What it has written to stderr so far.
    std::string errorOutput() const;

  private:
    pid_t mPid = -1;
    std::string mBase;
    TempFolder mLogs;
};

struct ExitedRun {
    int exitCode = -1;  // -1: did not exit in time (then it was killed)
    std::string errorOutput;
};

// Runs hoops-server until it exits by itself, for arguments that must stop its start.
ExitedRun runUntilExit(const std::vector<std::string>& arguments, std::chrono::seconds limit);

// Runs a program to its end (no shell) with its output appended to `log`; the exit code,
// or -1 when it could not run.
int runProgram(const std::vector<std::string>& argv, const std::filesystem::path& log);

}  // namespace hoops::server::test
