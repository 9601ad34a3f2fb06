#include "ReplayVerifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace hoops::server {
namespace {

// Longest answer line a verifier may write; anything longer is not the protocol.
constexpr std::size_t MAX_ANSWER_BYTES = 512;
// Longest reason passed on to the player.
constexpr std::size_t MAX_REASON_BYTES = 200;
constexpr const char* STOPPING = "refused the server is stopping; send it again";
// How often a running replay's processor time is looked at.
constexpr std::chrono::milliseconds CHECK_EVERY{20};

Verdict refused(std::string reason) {
    return {false, {}, 0, std::move(reason)};
}

// The reason as one line of printable ASCII, bounded: it is sent on to the client.
std::string printable(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, MAX_REASON_BYTES)) {
        out += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return out;
}

// "ok <Gamecode> <score>" or "refused <reason>"; a refusal with an empty reason when the
// line is neither.
std::optional<Verdict> parseAnswer(std::string_view line) {
    if (line.starts_with("refused ") && line.size() > 8) return refused(printable(line.substr(8)));
    if (!line.starts_with("ok ")) return std::nullopt;
    auto rest = line.substr(3);
    auto space = rest.find(' ');
    if (space == std::string_view::npos || space == 0) return std::nullopt;
    auto digits = rest.substr(space + 1);
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return Verdict{true, std::string(rest.substr(0, space)), std::stoll(std::string(digits)), {}};
}

std::string howItEnded(int status) {
    if (WIFSIGNALED(status)) {
        int number = WTERMSIG(status);
        const char* name = strsignal(number);
        return "signal " + std::to_string(number) + (name ? std::string(", ") + name : "");
    }
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    return "status " + std::to_string(status);
}

std::string milliseconds(std::chrono::milliseconds value) {
    return std::to_string(value.count()) + " ms";
}

}  // namespace

VerifierProcess::VerifierProcess(std::string program, VerifierLimits limits)
    : mProgram(std::move(program)), mLimits(limits) {}

VerifierProcess::~VerifierProcess() {
    if (mPid > 0) stop(true);
}

bool VerifierProcess::start() {
    if (mPid > 0) return true;
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0) return false;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return false;
    }
    // Everything the child needs is ready before fork: between fork and exec only
    // async-signal-safe calls are made (the server has threads).
    const rlimit memory{mLimits.memoryBytes, mLimits.memoryBytes};
    const rlimit noCore{0, 0};
    const char* argv[] = {mProgram.c_str(), nullptr};
    pid_t pid = fork();
    if (pid == 0) {
        // Gone with the server thread that started it, even when the server is killed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (memory.rlim_cur > 0) setrlimit(RLIMIT_AS, &memory);
        setrlimit(RLIMIT_CORE, &noCore);
        // Verification yields to the request threads.
        setpriority(PRIO_PROCESS, 0, 10);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction defaults {};
        defaults.sa_handler = SIG_DFL;
        sigaction(SIGPIPE, &defaults, nullptr);
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        close_range(3, ~0U, 0);
        execv(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    if (pid < 0) {
        std::fprintf(stderr, "hoops-server: cannot start the verifier %s: %s\n", mProgram.c_str(),
                     std::strerror(errno));
        close(toChild[1]);
        close(fromChild[0]);
        return false;
    }
    fcntl(toChild[1], F_SETFL, O_NONBLOCK);
    fcntl(fromChild[0], F_SETFL, O_NONBLOCK);
    mPid = pid;
    mToChild = toChild[1];
    mFromChild = fromChild[0];
    mPending.clear();
    return true;
}

std::string VerifierProcess::stop(bool kill) {
    if (mPid <= 0) return "not running";
    if (kill) ::kill(mPid, SIGKILL);
    close(mToChild);
    close(mFromChild);
    mToChild = mFromChild = -1;
    int status = 0;
    // A child whose output closed is usually ending (its descriptors close before it is
    // reaped); one that stays is killed rather than awaited.
    for (int i = 0; !kill && i < 50; ++i) {
        if (waitpid(mPid, &status, WNOHANG) == mPid) {
            mPid = -1;
            return howItEnded(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(mPid, SIGKILL);
    waitpid(mPid, &status, 0);
    mPid = -1;
    return howItEnded(status);
}

void VerifierProcess::cancel() {
    mCancelled.store(true, std::memory_order_relaxed);
}

std::chrono::nanoseconds VerifierProcess::processorTime() const {
    std::ifstream in("/proc/" + std::to_string(mPid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // After the command name in brackets: state, then fields 4..; utime and stime are the
    // 14th and 15th, in clock ticks.
    auto close = text.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i >= 14) ticks += std::stoll(field);
    }
    static const long TICKS_PER_SECOND = sysconf(_SC_CLK_TCK);
    return std::chrono::nanoseconds(ticks * 1'000'000'000LL / TICKS_PER_SECOND);
}

Verdict VerifierProcess::verify(std::string_view replay) {
    // Anything the child wrote between replays (or its end) is out of step with the
    // frames: it starts afresh.
    if (mPid > 0) {
        pollfd stale{mFromChild, POLLIN, 0};
        if (!mPending.empty() || poll(&stale, 1, 0) > 0) stop(true);
    }
    if (!start()) return refused("the verifier cannot be started");
    std::string frame(4, '\0');
    const auto length = static_cast<std::uint32_t>(replay.size());
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>((length >> (8 * i)) & 0xff);
    frame += replay;

    const auto started = std::chrono::steady_clock::now();
    const auto cpuAtStart = processorTime();
    std::size_t written = 0;
    std::optional<Verdict> verdict;
    for (;;) {
        pollfd fds[2] = {{mFromChild, POLLIN, 0}, {mToChild, POLLOUT, 0}};
        const bool writing = written < frame.size();
        poll(fds, writing ? 2 : 1, static_cast<int>(CHECK_EVERY.count()));
        if (writing && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t sent = write(mToChild, frame.data() + written, frame.size() - written);
            if (sent > 0) {
                written += static_cast<std::size_t>(sent);
            } else if (sent < 0 && errno != EAGAIN && errno != EINTR) {
                // The child closed its input: it has stopped, or will.
                return refused("the verifier stopped on it (" + stop(false) + ")");
            }
        }
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            char buffer[MAX_ANSWER_BYTES];
            ssize_t got = read(mFromChild, buffer, sizeof buffer);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
                return refused("the verifier stopped on it (" + stop(false) + ")");
            }
            if (got > 0) mPending.append(buffer, static_cast<std::size_t>(got));
            if (auto newline = mPending.find('\n'); newline != std::string::npos) {
                if (verdict || newline + 1 != mPending.size()) {
                    stop(true);
                    return refused("the verifier answered more than one line");
                }
                verdict = parseAnswer(std::string_view(mPending).substr(0, newline));
                mPending.clear();
                if (!verdict) {
                    stop(true);
                    return refused("the verifier's answer is not understood");
                }
            } else if (mPending.size() > MAX_ANSWER_BYTES) {
                stop(true);
                return refused("the verifier's answer is too long");
            }
        }
        if (verdict && written == frame.size()) return *verdict;
        if (mCancelled.load(std::memory_order_relaxed)) {
            stop(true);
            return refused("the server is stopping");
        }
        if (processorTime() - cpuAtStart > mLimits.cpuPerReplay) {
            stop(true);
            return refused("it took more than " + milliseconds(mLimits.cpuPerReplay) +
                           " of processor time to re-simulate");
        }
        if (std::chrono::steady_clock::now() - started > mLimits.wallPerReplay) {
            stop(true);
            return refused("the verifier answered nothing within " +
                           milliseconds(mLimits.wallPerReplay));
        }
    }
}

struct VerificationQueue::Job {
    Submission game;
    std::string replay;
    Answer answer;
    std::chrono::steady_clock::time_point deadline;
    bool answered = false;  // under the queue's mutex
};

VerificationQueue::VerificationQueue(ScoreStore& store, VerifySettings settings, Raised raised)
    : mStore(store), mSettings(std::move(settings)), mRaised(std::move(raised)) {
    const unsigned processes = std::max(1u, mSettings.processes);
    for (unsigned i = 0; i < processes; ++i) {
        mVerifiers.push_back(
            std::make_unique<VerifierProcess>(mSettings.program, mSettings.limits));
    }
    for (auto& verifier : mVerifiers) {
        mThreads.emplace_back([this, &verifier] { work(*verifier); });
    }
    mExpirer = std::thread([this] { expire(); });
}

VerificationQueue::~VerificationQueue() {
    stop();
}

bool VerificationQueue::submit(Submission game, std::string replay, Answer answer) {
    auto job = std::make_shared<Job>();
    job->game = std::move(game);
    job->replay = std::move(replay);
    job->answer = std::move(answer);
    job->deadline = std::chrono::steady_clock::now() + mSettings.answerWait;
    {
        std::lock_guard lock(mMutex);
        if (mStopping || mQueue.size() >= mSettings.maxQueued) return false;
        mQueue.push_back(job);
        mWaiting.push_back(job);
    }
    mWork.notify_one();
    mDeadlines.notify_one();
    return true;
}

void VerificationQueue::stop() {
    std::deque<std::shared_ptr<Job>> left;
    {
        std::lock_guard lock(mMutex);
        if (mStopping && mThreads.empty()) return;
        mStopping = true;
        left.swap(mWaiting);
        mQueue.clear();
    }
    mWork.notify_all();
    mDeadlines.notify_all();
    for (auto& verifier : mVerifiers) verifier->cancel();
    for (auto& thread : mThreads) thread.join();
    mThreads.clear();
    if (mExpirer.joinable()) mExpirer.join();
    for (auto& job : left) answerOnce(*job, {503, STOPPING});
}

void VerificationQueue::answerOnce(Job& job, UploadAnswer answer) {
    Answer call;
    {
        std::lock_guard lock(mMutex);
        if (job.answered) return;
        job.answered = true;
        call = std::move(job.answer);
    }
    call(std::move(answer));
}

void VerificationQueue::work(VerifierProcess& verifier) {
    verifier.start();
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mMutex);
            mWork.wait(lock, [&] { return mStopping || !mQueue.empty(); });
            if (mStopping) return;
            job = std::move(mQueue.front());
            mQueue.pop_front();
        }
        answerOnce(*job, decide(verifier, *job));
    }
}

// Answers "queued" for every upload whose wait is over before it is decided.
void VerificationQueue::expire() {
    std::unique_lock lock(mMutex);
    while (!mStopping) {
        while (!mWaiting.empty() && mWaiting.front()->answered) mWaiting.pop_front();
        if (mWaiting.empty()) {
            mDeadlines.wait(lock);
            continue;
        }
        auto job = mWaiting.front();
        if (std::chrono::steady_clock::now() < job->deadline) {
            mDeadlines.wait_until(lock, job->deadline);
            continue;
        }
        mWaiting.pop_front();
        lock.unlock();
        answerOnce(*job, {202, "queued"});
        lock.lock();
    }
}

UploadAnswer VerificationQueue::decide(VerifierProcess& verifier, const Job& job) {
    const auto& game = job.game;
    const UploadAnswer noSubmission{
        422, "refused no submission of this score by this player on this board"};
    const UploadAnswer databaseAway{503, "refused the score database is away; send it again"};
    try {
        if (!mStore.hasReached(game)) return noSubmission;
    } catch (const StoreError& error) {
        mStoreErrors.report(error.what());
        return databaseAway;
    }
    auto verdict = verifier.verify(job.replay);
    if (verifier.cancelled()) return {503, STOPPING};
    if (!verdict.ok) return {422, "refused " + verdict.reason};
    if (verdict.board != game.board || verdict.score != game.score) {
        return {422, "refused the replay scores " + std::to_string(verdict.score) + " in " +
                         printable(verdict.board) + ", not " + std::to_string(game.score) + " in " +
                         game.board};
    }
    try {
        switch (mStore.markVerified(game, job.replay)) {
            case ScoreStore::Verified::Raised:
                if (mRaised) mRaised(game.board);
                return {200, "verified"};
            case ScoreStore::Verified::Already:
                return {200, "verified"};
            case ScoreStore::Verified::NoSubmission:
                return noSubmission;
            case ScoreStore::Verified::BacksAnother:
                return {422, "refused this replay backs another player's entry already"};
        }
    } catch (const StoreError& error) {
        mStoreErrors.report(error.what());
    }
    return databaseAway;
}

std::string findVerifier(const std::string& configured) {
    if (!configured.empty()) return access(configured.c_str(), X_OK) == 0 ? configured : "";
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    for (const auto& folder : {self.parent_path(), self.parent_path().parent_path()}) {
        auto candidate = folder / "hoops-verify";
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

}  // namespace hoops::server
