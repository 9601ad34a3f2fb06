// The desktop's notification settings and reminder: the settings program found in PATH, the
// reminder's wait for the player to leave the game alone, and the reminder shown by a real
// notification service on a private D-Bus session bus.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "../engine/RunGame.h"
#include "../engine/TempDir.h"
#include "BridgeTestSupport.h"
#include "android/DesktopBackend.h"

namespace {

namespace fs = std::filesystem;

// Starts a backend with a recording launcher and a trace in a temporary folder. Tests call start()
// themselves, so they can set environment variables and the idle time first, then drive the game
// clock with runUntil() and read events back with traced().
class Services : public ::testing::Test {
  protected:
    void start(std::int64_t idleSeconds = 600) {
        eng::EngineConfig config;
        config.settings.set("reminder_idle_seconds", idleSeconds);
        engine_ = std::make_unique<eng::Engine>(config);
        std::string error;
        ASSERT_TRUE(engine_->trace().open(dir_.path() / "trace.jsonl", error)) << error;
        // The launcher shares launched_ with the fixture, so a test can read the list while the
        // backend owns the launcher.
        backend_ = std::make_unique<platform::DesktopBackend>(
            *engine_, std::make_unique<RecordingLauncher>(launched_));
    }
    ~Services() override {
        backend_.reset();
        engine_.reset();
    }
    // Rereads the whole file at each call and keeps the events of one kind. The trace stays open,
    // so a test can ask again later and compare counts.
    std::vector<nlohmann::json> traced(const std::string& kind) {
        engine_->trace().writeState(engine_->time());
        std::vector<nlohmann::json> out;
        std::ifstream in(dir_.path() / "trace.jsonl");
        for (std::string line; std::getline(in, line);) {
            auto j = nlohmann::json::parse(line);
            if (j["event"] == kind) out.push_back(j);
        }
        return out;
    }
    // The stream is a temporary, closed at the end of its statement, so the file is written before
    // its mode is set. Without the executable bit it is a plain file that happens to have a
    // program's name.
    void program(const fs::path& folder, const std::string& name, bool executable) {
        fs::create_directories(folder);
        std::ofstream(folder / name) << "#!/bin/sh\n";
        chmod((folder / name).c_str(), executable ? 0755 : 0644);
    }
    // Runs until the game time reaches `t`, a finger tapping every `tapEvery` seconds (0: none)
    // until `tapsUntil`.
    void runUntil(double t, double tapEvery = 0, double tapsUntil = 0) {
        // Without taps the next one is put so far off that it is never reached.
        double nextTap = tapEvery > 0 ? engine_->time() + tapEvery : 1e9;
        // The small margin absorbs rounding in the summed steps. Otherwise a time a hair below `t`
        // would cost one frame too many.
        while (engine_->time() < t - 1e-9) {
            if (engine_->time() >= nextTap && engine_->time() <= tapsUntil) {
                // Press and release both go in before the frame, so a tap fits into a single step.
                engine_->input().injectTouch(0, eng::TouchPhase::Began, {10, 10});
                engine_->input().injectTouch(0, eng::TouchPhase::Ended, {10, 10});
                nextTap += tapEvery;
            }
            engine_->frame(eng::kFixedStep);
            // Letting the worker finish after each frame keeps results from depending on how fast
            // its thread happens to run.
            engine_->worker().waitIdle();
        }
    }

    TempDir dir_;
    std::shared_ptr<std::vector<std::vector<std::string>>> launched_ =
        std::make_shared<std::vector<std::vector<std::string>>>();
    std::unique_ptr<eng::Engine> engine_;
    std::unique_ptr<platform::DesktopBackend> backend_;
};

}  // namespace

TEST_F(Services, TheNotificationSettingsAreTheFirstKnownProgramInPath) {
    const fs::path early = dir_.path() / "early", late = dir_.path() / "late";
    program(early, "gnome-control-center", false);  // not a program: passed over
    program(early, "mate-notification-properties", true);
    program(late, "xfce4-notifyd-config", true);
    {
        // The search has to get past the relative entry to reach the late folder. There
        // xfce4-notifyd-config is chosen although mate-notification-properties stands earlier in
        // PATH.
        ScopedEnv path("PATH", early.string() + ":relative/dir:" + late.string());
        start();
        backend_->showNotificationSettings();
    }
    ASSERT_EQ(launched_->size(), 1u);
    EXPECT_EQ(launched_->at(0), (std::vector<std::string>{"xfce4-notifyd-config"}))
        << "the list's order wins over PATH's";
    EXPECT_FALSE(backend_->toastShown());

    // This folder was never created, so no program can be found. The same backend succeeded a
    // moment ago, which shows that PATH is searched again at each call.
    ScopedEnv none("PATH", (dir_.path() / "empty").string());
    backend_->showNotificationSettings();
    EXPECT_EQ(launched_->size(), 1u);
    EXPECT_EQ(backend_->toastShown(), "Notifications are set in your desktop's own settings");
}

TEST_F(Services, SharingWithoutAWindowSaysThereIsNoClipboard) {
    start();
    backend_->shareText("Share Via", "Game for You", "Hi!");
    const auto shared = traced("share");
    ASSERT_EQ(shared.size(), 1u);
    // Without a window the share is still traced, marked as not having reached a clipboard, and
    // the player is told so by a message.
    EXPECT_EQ(shared[0]["clipboard"], false);
    EXPECT_EQ(shared[0]["text"], "Hi!");
    EXPECT_EQ(backend_->toastShown(), "There is no clipboard to share with here");
}

TEST_F(Services, TheReminderComesOnceAfterTheGameIsLeftAloneAndOnlyLogsWithoutABus) {
    // Both variables matter: with no bus address set, D-Bus clients may still try a socket named
    // "bus" in the runtime folder, so that is pointed at a folder without one.
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir_.path().string());
    start(2);
    backend_->registerNotification("Pin Rally", "Lets play pin rally", "Lets play pin rally", "1");
    // Taps come every 0.5 s, the last at about 3.0, because the next would be at 3.5, after 3.05.
    // By 3.1 more than the 2 s idle time has passed since registering, but only 0.1 s since a tap.
    runUntil(3.1, 0.5, 3.05);
    EXPECT_TRUE(traced("reminder").empty()) << "the player is still playing";
    const double lastTap = 3.0;
    runUntil(lastTap + 2.2);
    auto reminders = traced("reminder");
    ASSERT_EQ(reminders.size(), 1u);
    // Due at about 5.0, 2 s after the last tap. The tolerance covers the few steps by which a tap
    // or the reminder may land late.
    EXPECT_NEAR(reminders[0]["t"].get<double>(), lastTap + 2.0, 0.1);
    EXPECT_EQ(reminders[0]["title"], "Pin Rally");
    EXPECT_EQ(reminders[0]["body"], "Lets play pin rally");
    EXPECT_EQ(reminders[0]["shown"], false) << "no session bus";

    // Registering again is traced, hence two notification events, but by 10.0, about 5 s after the
    // first reminder, no second one has come.
    backend_->registerNotification("Pin Rally", "again", "again", "1");
    runUntil(10.0);
    EXPECT_EQ(traced("reminder").size(), 1u) << "once a run";
    EXPECT_EQ(traced("notification").size(), 2u);
}

TEST(DesktopReminder, ShowsOnTheSessionsNotificationService) {
    TempDir dir;
    const fs::path service = fs::path(__FILE__).parent_path() / "data/notification_service.py";
    const fs::path received = dir.path() / "received.jsonl";
    writeText(dir.path() / "settings.toml", "reminder_idle_seconds = 2\n" + serverSettings());
    // A private session bus with the service on it, for the game's run alone.
    writeText(dir.path() / "session.sh",
              "/usr/bin/python3 " + shellQuote(service.string()) + " " +
                  shellQuote(received.string()) + " & for i in $(seq 600); do grep -q ready " +
                  shellQuote(received.string()) + " 2>/dev/null && break; sleep 0.05; done\n" +
                  "grep -q ready " + shellQuote(received.string()) +
                  " || { echo 'the notification service never got ready' >&2; exit 90; }\n" +
                  shellQuote(HOOPS_BINARY) + " --headless --until 4 --data-dir " +
                  shellQuote((dir.path() / "data").string()) + " --settings " +
                  shellQuote((dir.path() / "settings.toml").string()) + " --trace " +
                  shellQuote((dir.path() / "trace.jsonl").string()) +
                  "\nstatus=$?\nkill %1\nexit $status\n");
    const fs::path errors = dir.path() / "errors.txt";
    const std::string cmd = "dbus-run-session -- bash " +
                            shellQuote((dir.path() / "session.sh").string()) + " 2>" +
                            shellQuote(errors.string());
    const int status = std::system(cmd.c_str());
    std::ifstream errorText(errors);
    ASSERT_EQ(status, 0) << std::string(std::istreambuf_iterator<char>(errorText), {});
    std::vector<nlohmann::json> notes;
    std::ifstream in(received);
    for (std::string line; std::getline(in, line);) notes.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(notes.size(), 2u) << "ready, then one notification";
    EXPECT_EQ(notes[1]["summary"], "Pin Rally");
    EXPECT_EQ(notes[1]["body"], "Lets play pin rally");
    EXPECT_EQ(notes[1]["app"], "hoops");
    bool shown = false;
    std::ifstream t(dir.path() / "trace.jsonl");
    for (std::string line; std::getline(t, line);) {
        const auto e = nlohmann::json::parse(line);
        if (e["event"] == "reminder") shown = e["shown"] == true && e["t"] == 2.02;
    }
    EXPECT_TRUE(shown) << "2 s after the launch's last input, at the first step past it";
}
