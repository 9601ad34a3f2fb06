// The desktop's house-ad networks against a real hoops-server on 127.0.0.1: the start-of-app
// interstitial from the launch (its close button takes touches after its delay, a tap on the
// creative opens its address), banners on the top and the bottom edge above every screen and
// clear of the game's touch buttons, a network set to fail to fill, creatives that are no
// picture or enormous, a click-through address outside the allow-list, and a server that
// never answers.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "../android/BridgeTestSupport.h"
#include "../engine/RunGame.h"
#include "../screens/ScreensFixture.h"
#include "ServerProcess.h"
#include "ads/RequestTarnAdsFull.h"
#include "ads/StartAdsHandler.h"
#include "ads/TarnAdsId.h"
#include "engine/core/Http.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "gameplay/BallMovement.h"
#include "gameplay/PlayingGame.h"
#include "screens/GameStart.h"
#include "screens/LanguageLoader.h"

namespace {

namespace fs = std::filesystem;
using hoops::server::test::ServerProcess;

// Fixture for a game played against a real server process. Each test that calls launch() first
// calls serve() or pointAdsAt(), because the server's address reaches the game only through
// `configure`, which is given the engine's settings. After that until() moves game time, and the
// trace, the drawn items and the ad classes' static state are checked.
class HouseAds : public ScreensFixture {
  protected:
    // This body runs before the member `server` is destroyed, so close() happens while the server
    // process still exists.
    ~HouseAds() override {
        close();
        eng::LaunchValues::resetAll();
    }
    // Starts hoops-server (its sample content, unless `content` names another folder) and
    // points the game's ad servers at it.
    void serve(std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.end(), {"--db", "sqlite:" + (dir.path() / "s.sqlite").string()});
        // The database has the same path for every serve() in a test, and the new process is
        // started before the assignment drops the old one. A test that serves twice therefore
        // resets `server` first, or two processes would share one file.
        server = std::make_unique<ServerProcess>(arguments);
        pointAdsAt(server->base());
    }
    void pointAdsAt(const std::string& base) {
        // The lambda keeps its own copy of `base`, as it is run after this call has returned. Both
        // settings are needed: one is for the configuration request, the other for the ads
        // themselves.
        configure = [base](eng::EngineConfig& c) {
            c.settings.set("ads_config_server", base);
            c.settings.set("ad_network_server", base);
        };
    }
    // A content folder with the ad list `lines` and the files of `files` (name, bytes).
    fs::path content(const std::string& lines,
                     const std::vector<std::pair<std::string, std::string>>& files) {
        const fs::path root = dir.path() / "content";
        fs::create_directories(root / "ads" / "creatives");
        // Each row of the list is tab-separated: network, format, a column that is * in every row
        // here, the picture's path and the click-through address. A file named a.png in `files` is
        // what a row calls /ads/creatives/a.png. The streams are temporaries, so each file is
        // closed at the end of its statement and complete before a server starts on the folder.
        std::ofstream(root / "ads" / "house_ads.tsv") << lines;
        for (const auto& [name, bytes] : files)
            std::ofstream(root / "ads" / "creatives" / name, std::ios::binary) << bytes;
        return root;
    }
    static std::string read(const fs::path& file) {
        // A file that cannot be opened gives an empty string and no error, so a wrong path shows
        // up only later, as a creative that fails to load.
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Runs frames until `done`, at most `frames`. As in a headless run, the server's answers
    // and the pictures decoding in the background take no game time: every request in flight
    // ends and every decode finishes before the next step, so an ad's times are the game's
    // own however slow the machine is.
    bool until(const std::function<bool()>& done, int frames = 600) {
        // `done` is asked before each step and once more after the last, so no frame runs when it
        // already holds. A step is 0.02 s, which makes the default of 600 frames 12 s of game
        // time. Requests are waited for before the worker. Against a server that never answers,
        // the wait lasts until the requests time out, before any game time passes.
        for (int i = 0; i < frames && !done(); ++i) {
            while (engine->http().inFlight() > 0) engine->http().wait(10);
            engine->worker().waitIdle();
            steps(1);
        }
        return done();
    }
    std::vector<std::string> adEvents(const std::string& network, const std::string& format) {
        std::vector<std::string> out;
        // The events stay in trace order, so a test can compare a whole life of an ad with one
        // list. Tests that launch more than once rely on the trace starting afresh with each
        // launch.
        for (const auto& e : traced("ad"))
            if (e["network"] == network && e["format"] == format) out.push_back(e["what"]);
        return out;
    }
    // The screen rectangle (pixels, origin top-left) of a drawn UI object; none when hidden.
    std::optional<eng::Rect> drawn(const std::string& name) {
        // The first item with the name wins. The list is in drawing order, so its last item lies
        // above all the others.
        for (const eng::UiItem& item : engine->service<eng::UiSystem>()->collect())
            if (item.object && item.object->name() == name) return item.pixels;
        return std::nullopt;
    }
    eng::Button* button(const std::string& name) {
        eng::GameObject* o = engine->find(name);
        // Null stands both for no such object and for an object without a Button. Tests wait for
        // AdCloseButton to become non-null as the sign that an interstitial has come up.
        return o ? o->getComponent<eng::Button>() : nullptr;
    }
    static bool overlap(const eng::Rect& a, const eng::Rect& b) {
        // The comparisons are strict, so rectangles that only touch do not overlap: a strip from y
        // 0 to 50 and a button starting at y 50 are clear of each other.
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    }

    std::unique_ptr<ServerProcess> server;
};

TEST_F(HouseAds, TheStartOfAppInterstitialShowsClosesAfterItsDelayAndTheMenuFollows) {
    serve();
    launch("Splash");
    // The player chose German before: the ad says so in German.
    engine->prefs().setString("language_selected", "GERMAN");
    // The preference can be set only after launch() has made the engine, and the language must be
    // loaded again before the ad comes up at 0.5 s for its label to be in German.
    LanguageLoader::LoadInternationalizationLanguage2();
    ASSERT_TRUE(until([&] { return button("AdCloseButton") != nullptr; }));
    const double shownAt = engine->time();
    EXPECT_NEAR(shownAt, 0.5, 1e-6) << "the attempt's 0.5 s tick, the creative already there";
    eng::Button* close = button("AdCloseButton");
    EXPECT_FALSE(close->interactable());
    EXPECT_TRUE(drawn("AdCreative")) << "the creative is on screen";
    EXPECT_EQ(engine->find("AdLabel")->getComponent<eng::Text>()->text(), "Anzeige");

    // A tap on the creative opens its address; the ad stays.
    tap("AdCreative");
    const auto opened = traced("open_url");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["argv"][1],
              "https://store.example.com/apps/details?id=com.quillpond.skyhop");

    // The cast cuts off the fraction and the 1 added makes up for it, so the delay has surely
    // passed. With the ad shown at 0.5 and the time now 0.54, 1.96 s are left: 98 steps, and one
    // more.
    steps(static_cast<int>((shownAt + 2.0 - engine->time()) / eng::kFixedStep) + 1);
    ASSERT_TRUE(button("AdCloseButton")->interactable()) << "after 2 s";
    tap("AdCloseButton");
    EXPECT_FALSE(drawn("AdCreative"));
    ASSERT_TRUE(until([&] { return engine->sceneName() == "MainMenu"; }, 10));
    EXPECT_LT(engine->time(), 3.0) << "the attempt's end loads the menu before the splash's 3 s";
    EXPECT_EQ(adEvents("google", "interstitial"),
              (std::vector<std::string>{"request", "loaded", "shown", "clicked", "hidden", "closed",
                                        "request"}))
        << "closed, and the next one asked for at once";
}

TEST_F(HouseAds, TheLaunchStoresTheServersConfigurationAndTheNextLaunchRunsOnIt) {
    // An empty ad list fills no request, so no interstitial gets in the way and only the
    // configuration matters.
    const fs::path root = content("", {});
    fs::create_directories(root / "admin" / "status_files");
    // The values try different rules: a full-length id that must be stored, one of 5 characters
    // and an empty one that must not be, a threshold of 5 in place of the built-in 11, the second
    // network switched off, and the banner priority given to it.
    std::ofstream(root / "admin/status_files/get_ads_visibility_status.xml")
        << "<AdsConfiguration><IsCheckUpdate>1</IsCheckUpdate>"
           "<GoogleFullAd>ca-app-pub-1111111111111111/2222222222</GoogleFullAd>"
           "<GoogleBannerAd>short</GoogleBannerAd><FbUnitId></FbUnitId><IsShowFB>0</IsShowFB>"
           "<ISDelayFB>0</ISDelayFB><ShowPerc>5</ShowPerc><IsShowFBonStart>0</IsShowFBonStart>"
           "<BannerPriority>facebook</BannerPriority></AdsConfiguration>";
    serve({"--content", root.string()});
    auto asked = [&](const std::string& path) {
        std::vector<std::string> urls;
        // A request is traced again when it ends, with a status or an error. Skipping those
        // entries counts each request once, at the moment it was sent.
        for (const auto& e : traced("http"))
            if (!e.contains("status") && !e.contains("error") &&
                std::string(e["url"]).find(path) != std::string::npos)
                urls.push_back(e["url"]);
        return urls;
    };

    launch("Splash");
    // This key is the sign that the server's answer has been taken in; the checks below read the
    // other values only after it is there.
    ASSERT_TRUE(until([&] { return engine->prefs().hasKey("FBSTART_STATUS"); }, 10));
    EXPECT_EQ(
        asked("/admin/status_files/get_ads_visibility_status.php"),
        (std::vector<std::string>{
            server->base() + "/admin/status_files/get_ads_visibility_status.php?urlversion=1&p="
                             "com.hoops.basketball&v=1.0.0&xml=1"}));
    EXPECT_EQ(engine->prefs().getString("GOOGLE_AD", "-"),
              "ca-app-pub-1111111111111111/2222222222");
    EXPECT_FALSE(engine->prefs().hasKey("GOOGLE_BANNER_ID")) << "5 characters are no id";
    EXPECT_FALSE(engine->prefs().hasKey("FACEBOOK_ID")) << "an empty id keeps the built-in one";
    EXPECT_EQ(StartAdsHandler::GetGoogleShowPercentage(), 5);
    EXPECT_FALSE(GoogleAdBanner::mIsShowOnGoogleAdmobBanner);
    // This launch's loads were asked for before the answer came: the built-in settings.
    EXPECT_EQ(asked("/ads/google/interstitial").at(0),
              server->base() + "/ads/google/interstitial?unit=" +
                  eng::urlEncode(TarnAdsId::GOOGLE_INTERESTITIAL));
    EXPECT_EQ(asked("/ads/facebook/interstitial").size(), 1u);

    // The preferences outlive the first engine. No until() stands between this launch and the
    // checks, so the new answer has not been applied yet and what they see comes from the stored
    // preferences or the built-in values.
    launch("Splash");
    EXPECT_EQ(StartAdsHandler::GetGoogleShowPercentage(), 11)
        << "the threshold is not stored: the server's answer sets it again";
    EXPECT_EQ(asked("/ads/google/interstitial").at(0),
              server->base() + "/ads/google/interstitial?unit=" +
                  eng::urlEncode("ca-app-pub-1111111111111111/2222222222"))
        << "the stored id from the start";
    EXPECT_TRUE(asked("/ads/facebook/interstitial").empty()) << "the second network is off";
}

TEST_F(HouseAds, AnInterstitialStillOpenAtThreeSecondsHasTheMenuLoadedUnderItOnce) {
    serve();
    launch("Splash");
    ASSERT_TRUE(until([&] { return button("AdCloseButton") != nullptr; }));
    stepsUntilScene("MainMenu");
    EXPECT_NEAR(engine->time(), 3.02, 1e-6) << "the splash's 3 s, the ad still open";
    ASSERT_TRUE(drawn("AdCreative")) << "the ad stays above the menu";
    tap("AdCloseButton");
    EXPECT_FALSE(drawn("AdCreative"));
    // Closing an interstitial normally leads to the menu. Ten more frames give a mistaken second
    // load time to happen; the two scenes counted are Splash and MainMenu.
    steps(10);
    EXPECT_EQ(traced("scene").size(), 2u)
        << "the closed ad loads no second menu: " << traced("scene").back().dump();
    EXPECT_FALSE(RequestTarnAdsFull::mIsStopExit);
}

TEST_F(HouseAds, BannersSitOnTheTopOrBottomEdgeAboveEveryScreenAndClearOfTheGamesButtons) {
    // Banners only: no interstitial fills, so the launch reaches the menu at once.
    const fs::path shipped = fs::path(HOOPS_SERVER_BINARY).parent_path() / "content";
    const fs::path root =
        content("google\tbanner\t*\t/ads/creatives/google-banner.png\thttps://example.com/\n",
                {{"google-banner.png", read(shipped / "ads/creatives/google-banner.png")}});
    serve({"--content", root.string()});
    for (const auto& [w, h] :
         {std::pair{480, 800}, {360, 640}, {720, 1280}, {1280, 720}, {2560, 1440}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // Each launch a fresh process, so each asks the sound question.
        resetProcessState();
        launch("Splash", w, h);
        ASSERT_TRUE(until([&] { return engine->sceneName() == "MainMenu"; }));
        EXPECT_LT(engine->time(), 1.0);
        // 50 reference pixels high by the smaller ratio, and the 320 x 50 creative in its own
        // shape in the middle, on a screen of any shape.
        const float unit = std::min(w / 480.0f, h / 800.0f);
        RequestTarnAdsFull::ShowBannerAds(true);
        ASSERT_TRUE(until([&] { return drawn("AdBannerCreative").has_value(); }));
        auto strip = drawn("AdBannerStrip");
        ASSERT_TRUE(strip);
        EXPECT_NEAR(strip->y, 0, 0.5);
        EXPECT_NEAR(strip->h, 50 * unit, 0.5);
        EXPECT_NEAR(strip->w, w, 0.5);
        const auto creative = drawn("AdBannerCreative");
        EXPECT_NEAR(creative->w, 320 * unit, 0.5);
        EXPECT_NEAR(creative->h, 50 * unit, 0.5);
        EXPECT_NEAR(creative->x + creative->w / 2, w / 2.0f, 0.5);
        // The menu and the sound question keep clear of the banner on either edge.
        const char* const menuButtons[] = {
            "PlayButton",       "LeaderboardButton", "MoreAppsButton",
            "LikeButton",       "ShareButton",       "SettingsButton",
            "LanguageSelector", "tarn_dialog_yes",   "tarn_dialog_no"};
        auto clearOfTheBanner = [&](const auto& names) {
            const auto edge = drawn("AdBannerStrip");
            ASSERT_TRUE(edge);
            for (const char* name : names) {
                const auto at = drawn(name);
                ASSERT_TRUE(at) << name;
                EXPECT_FALSE(overlap(*edge, *at)) << name;
            }
        };
        clearOfTheBanner(menuButtons);
        RequestTarnAdsFull::ShowBannerAds(false);
        steps(1);
        clearOfTheBanner(menuButtons);
        openSelectionPanel();

        RequestTarnAdsFull::ShowBannerAds(false);
        steps(1);
        strip = drawn("AdBannerStrip");
        ASSERT_TRUE(strip);
        EXPECT_NEAR(strip->y + strip->h, h, 0.5);
        // The selection panel leaves the bottom edge to the banner.
        for (const char* name : {"ClassicButton", "TimeAttackButton", "GoalAttackButton",
                                 "TimeButton", "MusicButton", "BallButton"}) {
            const auto at = drawn(name);
            ASSERT_TRUE(at) << name;
            EXPECT_FALSE(overlap(*strip, *at)) << name;
        }
        // Drawn last of everything: above the menu's own panels.
        const auto items = engine->service<eng::UiSystem>()->collect();
        EXPECT_EQ(items.back().object->name(), "AdBannerCreative");

        RequestTarnAdsFull::ShowBannerAds(true);
        RequestTarnAdsFull::HideBannerAd();
        tap("GoalAttackButton");
        ASSERT_EQ(engine->sceneName(), "MainGame");
        steps(2);
        strip = drawn("AdBannerStrip");
        ASSERT_TRUE(strip) << "the game shows it at the bottom";
        EXPECT_NEAR(strip->y + strip->h, h, 0.5);
        const PlayingGame* game = engine->findComponent<PlayingGame>();
        ASSERT_NE(game, nullptr);
        EXPECT_FALSE(overlap(*strip, game->_ButtonCamera->RectButton()));
        EXPECT_FALSE(overlap(*strip, game->_ButtonNearFarCamera->RectButton()));

        RequestTarnAdsFull::HideBannerAd();
        steps(1);
        EXPECT_FALSE(drawn("AdBannerStrip"));
        EXPECT_EQ(
            adEvents("google", "banner"),
            (std::vector<std::string>{"request", "shown", "loaded", "hidden", "shown", "hidden"}))
            << "one banner view for the whole run, moved and shown again";
    }
}

// The banner's picture is held back until after the banner was hidden (the leaderboard opened
// just after the sound question's answer asked for it): once the leaderboard closes the banner
// comes back, and the game shows its own at the bottom.
TEST_F(HouseAds, ABannerHiddenBeforeItsPictureArrivedShowsWhenAskedForAgain) {
    const fs::path shipped = fs::path(HOOPS_SERVER_BINARY).parent_path() / "content";
    const std::string picture = read(shipped / "ads/creatives/google-banner.png");
    std::mutex mutex;
    std::condition_variable changed;
    bool asked = false, released = false;
    httplib::Server held;
    held.Get("/ads/google/banner", [](const httplib::Request&, httplib::Response& r) {
        r.set_content("picture /ads/creatives/held.png\nclick https://example.com/\n",
                      "text/plain");
    });
    held.Get("/ads/creatives/held.png", [&](const httplib::Request&, httplib::Response& r) {
        std::unique_lock lock(mutex);
        asked = true;
        changed.wait(lock, [&] { return released; });
        r.set_content(picture, "image/png");
    });
    // An empty world list keeps the leaderboard open; no interstitial fills.
    held.Get("/score/TopTenScore.aspx", [](const httplib::Request&, httplib::Response& r) {
        r.set_content("", "text/plain");
    });
    held.Get(".*", [](const httplib::Request&, httplib::Response& r) { r.status = 204; });
    auto release = [&] {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    };
    const int port = held.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { held.listen_after_bind(); });
    // However the test ends: the held answer goes, the server stops.
    const std::unique_ptr<void, std::function<void(void*)>> stop(&held, [&](void*) {
        release();
        held.stop();
        serving.join();
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    auto running = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            steps(1);
            if (engine->http().inFlight() > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    configure = [base](eng::EngineConfig& c) {
        for (const char* key : {"score_server", "ad_network_server"}) c.settings.set(key, base);
    };
    launch("Splash");
    ASSERT_TRUE(running([&] { return engine->sceneName() == "MainMenu"; }));
    answerSoundQuestion();
    ASSERT_TRUE(running([&] {
        std::lock_guard lock(mutex);
        return asked;
    }));
    // The menu takes the answer, and shows the banner, once it listens (0.5 s after it opened).
    ASSERT_TRUE(running([&] { return engine->time() > 1.2; }));
    tap("LeaderboardButton");
    ASSERT_TRUE(shown("LeaderBoardDlg"));
    release();
    ASSERT_TRUE(running([&] {
        const auto events = adEvents("google", "banner");
        return std::find(events.begin(), events.end(), "loaded") != events.end();
    }));
    steps(2);
    EXPECT_FALSE(drawn("AdBannerCreative")) << "hidden while the leaderboard shows";

    tap("LeaderboardCloseButton");
    steps(1);
    auto banner = drawn("AdBannerStrip");
    ASSERT_TRUE(banner && drawn("AdBannerCreative")) << "the banner comes back with the menu";
    EXPECT_NEAR(banner->y, 0, 0.5) << "at the top";
    tap("PlayButton");
    tap("ClassicButton");
    ASSERT_EQ(engine->sceneName(), "MainGame");
    steps(2);
    banner = drawn("AdBannerStrip");
    ASSERT_TRUE(banner && drawn("AdBannerCreative")) << "and the game shows it at the bottom";
    EXPECT_NEAR(banner->y + banner->h, 800, 0.5);
    close();
}

TEST_F(HouseAds, AnInterstitialOverAGameTakesEveryTouch) {
    // A game started at once (as --play starts one): the start-of-app ad opens over it.
    serve();
    launch("MainGame");
    prepareGame(GameModel::Classic);
    ASSERT_TRUE(engine->loadSceneNow("MainGame"));
    ASSERT_TRUE(until([&] { return button("AdCloseButton") != nullptr; }));
    const bool zoom = GameModel::_isCameraZoom;
    auto thrown = [&] {
        for (const auto& o : engine->objects())
            if (const auto* ball = o->getComponent<BallMovement>(); ball && ball->_isBallThrown)
                return true;
        return false;
    };
    // A swipe up from the shooting spot and a tap on the zoom button, both under the ad.
    const std::string underTheAd =
        swipeScript(0.02) + "0.3 touch began 443 172\n0.34 touch ended 443 172\n";
    play(underTheAd, 25);
    EXPECT_FALSE(thrown()) << "no throw behind the ad";
    EXPECT_EQ(GameModel::_isCameraZoom, zoom) << "no camera button behind the ad";
    ASSERT_TRUE(until([&] { return button("AdCloseButton")->interactable(); }));
    tap("AdCloseButton");
    ASSERT_EQ(button("AdCloseButton"), nullptr);
    play(underTheAd, 25);
    EXPECT_TRUE(thrown()) << "once the ad is closed the game has its touches again";
    EXPECT_NE(GameModel::_isCameraZoom, zoom);
}

TEST_F(HouseAds, ANetworkThatFailsToFillLeavesTheStartToTheOtherAt6Seconds) {
    serve({"--no-fill", "google"});
    launch("Splash");
    // The second network has an ad ready long before, but it is held back while the first may
    // still deliver. The limit of 600 frames, 12 s, leaves ample room for the 6 s.
    ASSERT_TRUE(until([&] { return button("AdCloseButton") != nullptr; }, 600));
    EXPECT_NEAR(engine->time(), 6.0, 1e-6) << "the first network is awaited until 6 s";
    const auto google = adEvents("google", "interstitial");
    ASSERT_GE(google.size(), 2u);
    EXPECT_EQ(google[1], "failed");
    EXPECT_EQ(adEvents("facebook", "interstitial").back(), "shown");
}

TEST_F(HouseAds, CreativesThatAreNoPictureOrEnormousShowNothingAndTheAttemptFinishes) {
    const fs::path corpus = HOOPS_FUZZ_CORPUS;
    // One file is an HTML page under a picture's name. The other would unpack to 400 million
    // pixels, about 1.6 GB at four bytes each. Both must end as a plain "failed", just like a
    // request without an ad.
    const fs::path root = content(
        "google\tinterstitial\t*\t/ads/creatives/page.png\thttps://example.com/\n"
        "facebook\tinterstitial\t*\t/ads/creatives/bomb.png\thttps://example.com/\n",
        {{"page.png", read(corpus / "picture/not-a-picture.html")},
         {"bomb.png", read(corpus / "picture/bomb-20000x20000.png")}});
    serve({"--content", root.string()});
    launch("Splash");
    // 100 frames are 2 s, less than the splash's own 3 s, so reaching the menu within them shows
    // that the failed attempt itself led there.
    ASSERT_TRUE(until([&] { return engine->sceneName() == "MainMenu"; }, 100));
    EXPECT_NEAR(engine->time(), 0.52, 1e-6) << "both failed: the attempt ends at its next tick";
    EXPECT_EQ(adEvents("google", "interstitial"), (std::vector<std::string>{"request", "failed"}));
    EXPECT_EQ(adEvents("facebook", "interstitial"),
              (std::vector<std::string>{"request", "failed"}));
    EXPECT_FALSE(drawn("AdCreative"));
}

TEST_F(HouseAds, AClickThroughAddressOutsideTheAllowListOpensNothing) {
    const std::string png = read(fs::path(HOOPS_FUZZ_CORPUS) / "picture/rgb-5x2.png");
    const fs::path root = content(
        "google\tinterstitial\t*\t/ads/creatives/a.png\tjavascript:alert(1)\n"
        "facebook\tinterstitial\t*\t/ads/creatives/a.png\tfile:///etc/passwd\n",
        {{"a.png", png}});
    // The first pass shows the first network's ad. In the second that network does not fill, so
    // the other's ad comes up at 6 s, and both rows' addresses get tapped.
    for (const bool noFill : {false, true}) {
        std::vector<std::string> args = {"--content", root.string()};
        if (noFill) args.insert(args.end(), {"--no-fill", "google"});
        serve(args);
        launch("Splash");
        ASSERT_TRUE(until([&] { return drawn("AdCreative").has_value(); })) << noFill;
        tap("AdCreative");
        EXPECT_TRUE(traced("open_url").empty()) << (noFill ? "facebook" : "google");
        // The tap itself still counts as a click; only the opening of the address is refused.
        EXPECT_EQ(adEvents(noFill ? "facebook" : "google", "interstitial").back(), "clicked");
        server.reset();
    }
}

TEST_F(HouseAds, AServerThatNeverAnswersEndsTheStartAttemptAt8AndAHalfSeconds) {
    // Takes connections and never answers: every request waits for its time-out.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left at 0, so the system picks a free one, and getsockname() reads it back
    // below. Nothing calls accept(): the system completes the connections in the listen queue, so
    // the game connects and then hears nothing.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 16), 0);
    socklen_t size = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    pointAdsAt("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
    launch("Splash");
    // until() would not do here. It would wait for every request to time out before the first
    // frame, and the attempt would see failures instead of silence.
    stepsUntilScene("MainMenu");
    EXPECT_NEAR(engine->time(), 3.02, 1e-6) << "the splash's 3 s come first";
    // This stops just short of the limit: from 3.02 to 8.5 s there are 274 steps, so 273 lead to
    // 8.48 s, where the attempt must still be running. The two steps that follow cross 8.5 s.
    steps(static_cast<int>((8.5 - engine->time()) / eng::kFixedStep) - 1);
    EXPECT_FALSE(RequestTarnAdsFull::_mIsFirstAd);
    steps(2);
    EXPECT_TRUE(RequestTarnAdsFull::_mIsFirstAd) << "given up at 8.5 s";
    EXPECT_FALSE(RequestTarnAdsFull::mIsStopExit);

    // A game's end still gets its ad-finished event, one frame after asking.
    openSelectionPanel();
    tap("ClassicButton");
    ASSERT_EQ(engine->sceneName(), "MainGame");
    bool finished = false;
    RequestTarnAdsFull::_mClosedAd.add("end", [&] { finished = true; });
    // No ad could be loaded, so the event has to come without one; the game-over dialog waits for
    // it.
    RequestTarnAdsFull::GetInstance()->ShowInterstitial(1);
    steps(1);
    EXPECT_TRUE(finished);
    ::close(listener);
}

TEST_F(HouseAds, FromTheLaunchAnInterstitialBeforeTheMenuAndAnotherBeforeTheGameOverDialog) {
    serve();
    const std::string base = server->base();
    writeText(dir.path() / "settings.toml", serverSettings({{"score_server", base},
                                                            {"content_server", base},
                                                            {"ads_config_server", base},
                                                            {"ad_network_server", base}}));
    // The interstitial comes at the 0.5 s tick (downloads take no game time headless); its
    // close button takes touches 2 s later. The 30 s game ends at about 33.5 s, its banner's
    // animation 2 s later, and the next interstitial comes then.
    writeText(dir.path() / "script.txt",
              "2.6 click AdCloseButton\n3.0 click tarn_dialog_no\n"
              "3.2 click PlayButton\n3.5 click TimeAttackButton\n" +
                  swipeScript(5.0) + swipeScript(6.0) + "38.0 click AdCloseButton\n");
    const GameRun run = runGame(
        dir.path(), {"--headless", "--until", "40", "--data-dir", (dir.path() / "data").string(),
                     "--settings", (dir.path() / "settings.toml").string(), "--input",
                     (dir.path() / "script.txt").string(), "--pref", "time=30"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<double> shown, closed;
    double bannerAt = -1;
    for (const auto& e : run.events("ad")) {
        const double t = e["t"];
        if (e["format"] == "interstitial" && e["what"] == "shown") shown.push_back(t);
        if (e["format"] == "interstitial" && e["what"] == "closed") closed.push_back(t);
        if (e["format"] == "banner" && e["what"] == "shown" && bannerAt < 0) bannerAt = t;
    }
    ASSERT_EQ(shown.size(), 2u) << run.traceText;
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_NEAR(shown[0], 0.5, 1e-6);
    EXPECT_NEAR(closed[0], 2.62, 1e-6) << "the tap's finger lifts one frame after 2.6 s";
    std::vector<std::string> scenes;
    for (const auto& e : run.events("scene")) scenes.push_back(e["name"]);
    EXPECT_EQ(scenes, (std::vector<std::string>{"Splash", "MainMenu", "MainGame"}));
    EXPECT_NEAR(run.events("scene").at(1)["t"].get<double>(), 2.64, 1e-6)
        << "the ad-finished event one frame after the close loads the menu, before the splash's 3 "
           "s";
    EXPECT_NEAR(bannerAt, 3.02, 1e-6)
        << "the answer to the sound question shows the banner, which the game keeps";

    double overAt = -1, dialogAt = -1;
    for (const auto& t : run.events("text"))
        if (t["text"] == "Time Over" && overAt < 0) overAt = t["t"];
    for (const auto& a : run.events("active"))
        if (a["object"] == "GameOverDialog" && a["active"] == true) dialogAt = a["t"];
    ASSERT_GT(overAt, 0);
    EXPECT_GT(shown[1], overAt) << "after the end-of-game banner";
    EXPECT_NEAR(closed[1], 38.02, 1e-6);
    EXPECT_NEAR(dialogAt, closed[1] + eng::kFixedStep, 1e-6)
        << "the game-over dialog one frame after the interstitial closed, not before";
    EXPECT_EQ(run.trace.back()["_TotalScore"], 20) << "two swipes, two baskets";
    EXPECT_FALSE(run.events("notification").empty());
}

}  // namespace
