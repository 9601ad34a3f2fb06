// Re-simulating uploaded replays: a pool of verifier processes (the game's own simulation,
// headless), each started once and fed one replay after another under limits on processor
// time and memory, so that a replay that crashes, stalls or floods a verifier costs that
// child and never the server. Verification runs on the pool's own threads, never on a
// request thread.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "RepeatedErrors.h"
#include "ScoreStore.h"

namespace hoops::server {

struct VerifierLimits {
    // Processor time one replay may take; a verifier over it is killed.
    std::chrono::milliseconds cpuPerReplay{2000};
    // Time one replay may take at all (a verifier that sleeps uses no processor time).
    std::chrono::milliseconds wallPerReplay{20000};
    // Address space of a verifier process; 0: no limit (a sanitized build's verifier
    // reserves terabytes of shadow memory).
    std::size_t memoryBytes = std::size_t{512} << 20;
};

// What a verifier said of one replay: the game it re-simulated, or why it refused it.
struct Verdict {
    bool ok = false;
    std::string board;       // when ok: the replay's game code
    std::int64_t score = 0;  // when ok: the score the re-simulation reached
    std::string reason;      // when refused: one line
};

// One verifier child. It reads frames on stdin (4-byte little-endian length, then that
// many bytes of one replay) and answers each with one line, "ok <Gamecode> <score>" or
// "refused <reason>". A child that dies, overruns or answers anything else is killed and
// started again for the next replay.
class VerifierProcess {
  public:
    VerifierProcess(std::string program, VerifierLimits limits);
    VerifierProcess(const VerifierProcess&) = delete;
    VerifierProcess& operator=(const VerifierProcess&) = delete;
    ~VerifierProcess();

    // Starts the child when it is not running; false (with the reason on stderr) when it
    // cannot be started.
    bool start();
    Verdict verify(std::string_view replay);
    // Makes a running verify() end soon (the child killed), from another thread.
    void cancel();
    bool cancelled() const { return mCancelled.load(std::memory_order_relaxed); }
    pid_t pid() const { return mPid; }

  private:
    // Kills the child and collects it; the text says how it ended.
    std::string stop(bool kill);
    std::chrono::nanoseconds processorTime() const;

    std::string mProgram;
    VerifierLimits mLimits;
    pid_t mPid = -1;
    int mToChild = -1;
    int mFromChild = -1;
    std::string mPending;  // bytes after the last answer line read
    std::atomic<bool> mCancelled{false};
};

struct VerifySettings {
    std::string program;     // the verifier program
    unsigned processes = 2;  // verifier processes, each with a thread of its own
    VerifierLimits limits;
    // An upload not decided within this long is answered "queued"; its verification goes on.
    std::chrono::milliseconds answerWait{1000};
    std::size_t maxQueued = 256;  // uploads waiting for a verifier at the most
};

struct UploadAnswer {
    unsigned status = 200;
    std::string line;  // "verified", "queued" or "refused <reason>"
};

// The uploads waiting for a verifier, the pool's threads and the answers.
class VerificationQueue {
  public:
    // Called exactly once per upload, on a pool thread.
    using Answer = std::function<void(UploadAnswer)>;
    // Called after a verification raised a player's verified score on `board`.
    using Raised = std::function<void(const std::string& board)>;

    VerificationQueue(ScoreStore& store, VerifySettings settings, Raised raised);
    VerificationQueue(const VerificationQueue&) = delete;
    VerificationQueue& operator=(const VerificationQueue&) = delete;
    ~VerificationQueue();

    // Queues the replay of `game`; false when the queue is full (then `answer` is not kept).
    bool submit(Submission game, std::string replay, Answer answer);

    // Answers every upload still waiting ("refused", the server is stopping) and ends the
    // pool's threads and processes.
    void stop();

  private:
    struct Job;

    void work(VerifierProcess& verifier);
    void answerOnce(Job& job, UploadAnswer answer);
    void expire();
    UploadAnswer decide(VerifierProcess& verifier, const Job& job);

    ScoreStore& mStore;
    VerifySettings mSettings;
    Raised mRaised;
    RepeatedErrors mStoreErrors{"verification storage failing", "upload refused",
                                "uploads refused"};
    std::mutex mMutex;
    std::condition_variable mWork;
    std::condition_variable mDeadlines;
    std::deque<std::shared_ptr<Job>> mQueue;    // waiting for a verifier
    std::deque<std::shared_ptr<Job>> mWaiting;  // not answered yet, in deadline order
    bool mStopping = false;
    std::vector<std::unique_ptr<VerifierProcess>> mVerifiers;
    std::vector<std::thread> mThreads;
    std::thread mExpirer;
};

// The verifier program: `configured` when given, else "hoops-verify" beside this program
// or one folder up (the build's layout). Empty when none is found.
std::string findVerifier(const std::string& configured);

}  // namespace hoops::server
