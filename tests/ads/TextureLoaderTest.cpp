// The house promotion against a real content server on 127.0.0.1 serving a folder of
// promotion lists and pictures: the list, installed apps, the stored position, rotation,
// failed pictures, no server, and documents that hold no usable id.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "../android/BridgeTestSupport.h"
#include "../engine/TempDir.h"
#include "ads/TextureLoader.h"
#include "android/DesktopBackend.h"
#include "gameplay/TarnUrl.h"

namespace {

namespace fs = std::filesystem;
using Argvs = std::vector<std::vector<std::string>>;
using Ids = std::vector<std::string>;

const fs::path kFolder = fs::path(__FILE__).parent_path() / "data/promo";
// Each picture of the folder has a width of its own, so a width names the app shown.
constexpr int kSkyhop = 40, kTilemerge = 50, kLullabell = 60, kPebble = 24;

// The server runs from construction, while the engine, the backend and the promotion are made by
// start() and taken down by stop(), so one test can go through several starts against the same
// server. The data directories point into a temporary folder, so only what install() puts there
// counts as an installed app.
class PromotionTest : public ::testing::Test {
  protected:
    PromotionTest()
        : server_(std::make_unique<FolderServer>(TextureLoader::ADS_IMAGE_BASE_URL, kFolder)) {}
    ~PromotionTest() override {
        stop();
        // The addresses in TarnUrl are static, so the built-in ones are put back for later tests.
        TarnUrl::configure(eng::Settings());
    }

    // Starts the game's side; `document` is the promotion list's file in the folder.
    void start(const std::string& document = "getPromoDetails.xml", int counter = -1) {
        eng::EngineConfig config;
        ASSERT_TRUE(config.settings.set("content_server", root_));
        engine_ = std::make_unique<eng::Engine>(config);
        // Stored before the handler is made, so that it starts from this position. The default of
        // -1 leaves the key out, as on a first launch.
        if (counter >= 0) engine_->prefs().setInt("counter", counter);
        backend_ = std::make_unique<platform::DesktopBackend>(
            *engine_, std::make_unique<RecordingLauncher>(launched_));
        TarnUrl::configure(engine_->settings());
        // Has to follow configure(), which sets the addresses from the settings, and come before
        // the handler is made, which asks for this list.
        TarnUrl::TARN_PROMO_XML_URL = TarnUrl::TARN_BASE_ADS_IMAGE_URL + document;
        promo_ = makeTextureLoaderHandler(*engine_).getComponent<TextureLoader>();
    }
    void stop() {
        // The backend was made with a reference to the engine, so it goes first.
        backend_.reset();
        engine_.reset();
    }
    void install(const std::string& id) {
        fs::create_directories(home_.path() / "applications");
        std::ofstream(home_.path() / "applications" / (id + ".desktop")) << "[Desktop Entry]\n";
    }
    int shownWidth() const {
        return promo_->GetTarnAdvertisemetTexture() ? promo_->GetTarnAdvertisemetTexture()->width()
                                                    : 0;
    }
    bool waitForPicture() {
        return runFramesUntil(*engine_, [&] { return shownWidth() > 0; });
    }
    // Until every request has ended and every routine waiting for one has taken its answer.
    void settle() {
        // One condition is not enough: a request may have ended while its routine has not yet
        // taken the answer, and the answer to the list leads to a request for a picture.
        ASSERT_TRUE(runFramesUntil(*engine_, [&] {
            return engine_->http().inFlight() == 0 && engine_->routines().count() == 0;
        }));
    }
    std::vector<std::string> picturesAsked() const {
        std::vector<std::string> out;
        // Requests are counted here even when the server had no such file; the name after the last
        // slash is kept, in the order of asking.
        for (const std::string& path : server_->requested())
            if (path.ends_with(".png")) out.push_back(path.substr(path.rfind('/') + 1));
        return out;
    }
    std::vector<std::string> lastOpened() const {
        return launched_->empty() ? std::vector<std::string>{} : launched_->back();
    }
    std::string storePage(const std::string& id) const {
        return eng::Settings().getString("store_app_url") + id;
    }

    TempDir home_;
    ScopedEnv dataHome_{"XDG_DATA_HOME", home_.path().string()};
    // Names a folder that is not made, so desktop entries of the machine running the tests cannot
    // change the list.
    ScopedEnv dataDirs_{"XDG_DATA_DIRS", (home_.path() / "none").string()};
    std::unique_ptr<FolderServer> server_;
    // Declared after server_, from which it is read. Being a copy, it still names the address when
    // a test has shut the server down.
    std::string root_ = server_->root();
    std::shared_ptr<Argvs> launched_ = std::make_shared<Argvs>();
    std::unique_ptr<eng::Engine> engine_;
    std::unique_ptr<platform::DesktopBackend> backend_;
    // Points into the engine: good only between start() and stop().
    TextureLoader* promo_ = nullptr;
};

TEST_F(PromotionTest, ShowsOneAppAtATimeAndWrapsAroundStoringThePosition) {
    start();
    ASSERT_TRUE(waitForPicture());
    EXPECT_EQ(shownWidth(), kSkyhop);
    EXPECT_EQ(*promo_->mClickUrl,
              (Ids{"com.quillpond.skyhop", "com.quillpond.tilemerge", "com.hollowmere.lullabell"}));
    EXPECT_EQ(engine_->findWithTag("textureloadertag"), &promo_->gameObject());
    EXPECT_EQ(promo_->gameObject().name(), "TextureLoaderHandler");
    promo_->OpenUrlOnClick();
    EXPECT_EQ(lastOpened(),
              (std::vector<std::string>{"xdg-open", storePage("com.quillpond.skyhop")}));

    // The object outlives a scene load, and the list is not asked for again.
    engine_->registerScene("Other", [](eng::Engine& e) { e.createObject("Thing"); });
    ASSERT_TRUE(engine_->loadSceneNow("Other"));
    ASSERT_EQ(engine_->findWithTag("textureloadertag"), &promo_->gameObject());

    struct Step {
        int width, counter;
        std::string id;
    };
    // Added after the first picture has come, so this handler would hear the second one if
    // reloadTexture() did not drop it.
    std::vector<int> heardBefore;
    promo_->mTextureLoadEvent.add("before",
                                  [&](eng::TexturePtr t) { heardBefore.push_back(t->width()); });
    // Three apps, so the positions after 0 are 1, 2 and then 0 again. The new position is stored
    // by reloadTexture() itself, before the picture has arrived.
    for (const Step& step : {Step{kTilemerge, 1, "com.quillpond.tilemerge"},
                             Step{kLullabell, 2, "com.hollowmere.lullabell"},
                             Step{kSkyhop, 0, "com.quillpond.skyhop"}}) {
        promo_->reloadTexture();
        EXPECT_FALSE(promo_->GetTarnAdvertisemetTexture()) << "none while the next one loads";
        EXPECT_EQ(engine_->prefs().getInt("counter", -1), step.counter);
        std::vector<int> heard;
        // Added after the reload, which would have dropped it, and before the wait, in which the
        // picture arrives.
        promo_->mTextureLoadEvent.add("dialog",
                                      [&](eng::TexturePtr t) { heard.push_back(t->width()); });
        ASSERT_TRUE(waitForPicture());
        EXPECT_EQ(shownWidth(), step.width);
        EXPECT_EQ(heard, std::vector<int>{step.width}) << "told once, with the new picture";
        promo_->OpenUrlOnClick();
        EXPECT_EQ(lastOpened(), (std::vector<std::string>{"xdg-open", storePage(step.id)}));
    }
    EXPECT_TRUE(heardBefore.empty()) << "a reload forgets the handlers of the dialog before";
    const auto asked = server_->requested();
    EXPECT_EQ(std::count(asked.begin(), asked.end(),
                         TextureLoader::ADS_IMAGE_BASE_URL + "getPromoDetails.xml"),
              1);
}

TEST_F(PromotionTest, InstalledAppsLeaveTheListAndTheStoredPositionPicksTheStart) {
    struct Case {
        std::string document;
        std::vector<std::string> installed;
        int counter;
        Ids list;
        int width;
    };
    // The position counts in the list left after the installed apps are taken out: with skyhop
    // gone, 1 is lullabell. A position past the end falls back to the first app, as 3 does in a
    // list of three.
    const std::vector<Case> cases = {
        {"getPromoDetails.xml",
         {"com.quillpond.skyhop"},
         1,
         {"com.quillpond.tilemerge", "com.hollowmere.lullabell"},
         kLullabell},
        {"getPromoDetails.xml",
         {"com.quillpond.tilemerge"},
         0,
         {"com.quillpond.skyhop", "com.hollowmere.lullabell"},
         kSkyhop},
        {"getPromoDetails.xml",
         {},
         3,
         {"com.quillpond.skyhop", "com.quillpond.tilemerge", "com.hollowmere.lullabell"},
         kSkyhop},
        {"four.xml",
         {},
         2,
         {"com.quillpond.skyhop", "com.quillpond.tilemerge", "com.hollowmere.lullabell",
          "com.quillpond.pebble"},
         kLullabell},
    };
    for (const Case& c : cases) {
        for (const std::string& id : c.installed) install(id);
        start(c.document, c.counter);
        ASSERT_TRUE(waitForPicture()) << c.document << " from " << c.counter;
        EXPECT_EQ(*promo_->mClickUrl, c.list) << c.document << " from " << c.counter;
        EXPECT_EQ(shownWidth(), c.width) << c.document << " from " << c.counter;
        stop();
        // Otherwise the apps of this case would still be installed in the next.
        fs::remove_all(home_.path() / "applications");
    }
}

TEST_F(PromotionTest, AFourthEntryStartsAtTheFourthAndANarrowPictureIsNotAnnounced) {
    start("four.xml", 3);
    std::vector<int> heard;
    promo_->mTextureLoadEvent.add("dialog",
                                  [&](eng::TexturePtr t) { heard.push_back(t->width()); });
    ASSERT_TRUE(waitForPicture());
    // Pebble is 24 wide, under the limit for an announcement. The picture is still stored, so the
    // tap below opens its app and not the fallback.
    EXPECT_EQ(shownWidth(), kPebble) << "kept as the current picture";
    EXPECT_TRUE(heard.empty()) << "30 pixels wide or less is announced to nobody";
    promo_->OpenUrlOnClick();
    EXPECT_EQ(lastOpened(),
              (std::vector<std::string>{"xdg-open", storePage("com.quillpond.pebble")}));
}

TEST_F(PromotionTest, AllAppsInstalledLeaveNothingToShow) {
    for (const char* id :
         {"com.quillpond.skyhop", "com.quillpond.tilemerge", "com.hollowmere.lullabell"})
        install(id);
    start();
    settle();
    // mClickUrl has three states: unset before a list was read, set but empty when nothing is left
    // of it, and filled. This is the second.
    ASSERT_TRUE(promo_->mClickUrl);
    EXPECT_TRUE(promo_->mClickUrl->empty());
    EXPECT_TRUE(picturesAsked().empty());
    EXPECT_FALSE(promo_->GetTarnAdvertisemetTexture());
    // The fallback is opened although it is installed itself; the filter applies to the list
    // alone.
    promo_->OpenUrlOnClick();
    EXPECT_EQ(lastOpened(),
              (std::vector<std::string>{"xdg-open", storePage("com.hollowmere.lullabell")}));
    promo_->reloadTexture();
    EXPECT_EQ(engine_->prefs().getInt("counter", -1), 0);
}

TEST_F(PromotionTest, AFailedPictureShowsNothingAndTheNextReloadMovesOn) {
    testing::internal::CaptureStderr();
    start("broken-pictures.xml");
    std::vector<int> heard;
    promo_->mTextureLoadEvent.add("dialog",
                                  [&](eng::TexturePtr t) { heard.push_back(t->width()); });
    // waitForPicture() would not do here, since none will come: settle() returns when the failed
    // request is over.
    settle();
    EXPECT_EQ(picturesAsked(), std::vector<std::string>{"com.quillpond.missing.png"});
    EXPECT_FALSE(promo_->GetTarnAdvertisemetTexture()) << "a 404";
    promo_->OpenUrlOnClick();
    EXPECT_EQ(lastOpened(),
              (std::vector<std::string>{"xdg-open", storePage("com.hollowmere.lullabell")}))
        << "no picture shown: the fallback app";

    // A failed picture is not tried again; the reload takes the next entry, so one broken file
    // cannot hold up the rotation.
    promo_->reloadTexture();
    settle();
    EXPECT_EQ(picturesAsked(),
              (std::vector<std::string>{"com.quillpond.missing.png", "com.quillpond.bitmap.png"}));
    EXPECT_FALSE(promo_->GetTarnAdvertisemetTexture()) << "a bitmap is no PNG, even if it decodes";

    promo_->reloadTexture();
    ASSERT_TRUE(waitForPicture());
    EXPECT_EQ(shownWidth(), kSkyhop);
    EXPECT_EQ(heard, std::vector<int>{}) << "handlers went with the first reload";
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("com.quillpond.missing.png not loaded"), std::string::npos) << log;
    EXPECT_NE(log.find("com.quillpond.bitmap.png' is refused: not a PNG"), std::string::npos)
        << log;
}

TEST_F(PromotionTest, WithoutAServerTapsOpenTheFallbackApp) {
    server_.reset();  // its port is closed now
    start();
    settle();
    EXPECT_FALSE(promo_->mClickUrl) << "the list was never built";
    EXPECT_TRUE(TextureLoader::mIsExecuteStart);
    EXPECT_FALSE(TextureLoader::mIsExecuteComplete);
    EXPECT_FALSE(promo_->GetTarnAdvertisemetTexture());
    promo_->OpenUrlOnClick();
    EXPECT_EQ(lastOpened(),
              (std::vector<std::string>{"xdg-open", storePage("com.hollowmere.lullabell")}));
    promo_->reloadTexture();
    // Without a list there is no length to wrap the step by, so it is only counted in memory. An
    // empty list differs: there a 0 is stored.
    EXPECT_EQ(promo_->mIndexOfAds, 1) << "the step is kept";
    EXPECT_FALSE(engine_->prefs().hasKey("counter")) << "and not stored";
}

TEST_F(PromotionTest, DocumentsWithoutUsableIdsShowNothing) {
    struct Case {
        std::string document, logged;
        bool listBuilt;
    };
    const std::vector<Case> cases = {
        {"not-xml.xml", "is not a document", false},
        {"no-ids.xml", "'' is not an application id", true},
        {"bad-ids.xml", "'../../../../etc/passwd' is not an application id", true},
    };
    for (const Case& c : cases) {
        // Captured anew for each document, so a line found in the log belongs to this case.
        testing::internal::CaptureStderr();
        start(c.document);
        settle();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.document << ": " << log;
        EXPECT_EQ(promo_->mClickUrl.has_value(), c.listBuilt) << c.document;
        EXPECT_TRUE(promo_->mClickUrl.value_or(Ids{}).empty()) << c.document;
        // An id becomes the name of the picture file, so a refused one must not lead to a request.
        EXPECT_TRUE(picturesAsked().empty()) << c.document;
        EXPECT_FALSE(promo_->GetTarnAdvertisemetTexture()) << c.document;
        promo_->OpenUrlOnClick();
        EXPECT_EQ(lastOpened(),
                  (std::vector<std::string>{"xdg-open", storePage("com.hollowmere.lullabell")}))
            << c.document;
        stop();
    }
}

TEST_F(PromotionTest, OnlyTheFirstIdsOfALongListAreRead) {
    start("missing.xml");  // no list from the server: this one is handed in
    // The failed download has to be over first, so that it cannot interfere with the list handed
    // in below.
    settle();
    install("com.quillpond.app1");
    Ids values;
    for (int i = 0; i < 5000; ++i) {
        // Even places hold app0, app1 and so on, odd ones junk: the 32nd id, app31, stands at
        // index 62, after 31 junk values.
        values.push_back(i % 2 ? "not an id" : "com.quillpond.app" + std::to_string(i / 2));
    }
    testing::internal::CaptureStderr();
    promo_->XmlParsingComplete(Ids(values.size(), "app"), values);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(promo_->mClickUrl);
    // The first 32 ids are read and the installed one leaves them; the rest is not looked at.
    ASSERT_EQ(promo_->mClickUrl->size(), TextureLoader::MAX_PROMOTED_APPS - 1);
    EXPECT_EQ(promo_->mClickUrl->front(), "com.quillpond.app0");
    EXPECT_EQ(promo_->mClickUrl->at(1), "com.quillpond.app2");
    EXPECT_EQ(promo_->mClickUrl->back(), "com.quillpond.app31");
    EXPECT_NE(log.find("only the first 32 application ids are read"), std::string::npos) << log;
    // Of the 31 junk values passed on the way to app31, 3 are logged.
    std::size_t notIdLines = 0;
    for (std::size_t at = log.find("is not an application id"); at != std::string::npos;
         at = log.find("is not an application id", at + 1))
        ++notIdLines;
    EXPECT_EQ(notIdLines, 3u) << "a list of junk is logged in a few lines, not one a value";
}

}  // namespace
