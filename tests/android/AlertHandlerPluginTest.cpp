// The platform bridge on the desktop: tag values of server answers, links and their argument
// vectors, mail, the app's own id, name and version, screen scaling and package checks.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "../engine/TempDir.h"
#include "BridgeTestSupport.h"
#include "FileBytes.h"
#include "android/AlertHandlerPlugin.h"
#include "android/DesktopBackend.h"
#include "engine/render/Graphics.h"
#include "engine/ui/Image.h"

namespace {

using Argvs = std::vector<std::vector<std::string>>;

struct TagCase {
    std::string tag, message;
    bool withSpace;
    std::string expected;
};

TEST(LoadParsedXmlAndGetValue, FindsTheFirstPlainElementByItsExactMarks) {
    // The answers fit a cut at the opening and closing marks, from which the first piece without
    // markup is taken. In the second Ads case the pieces are the root's mark, the nested Id, tail
    // and y, so tail wins although it lies outside the element. Marks must match to the letter:
    // other capitals, an attribute or a space inside the mark find nothing. Without withSpace,
    // spaces go even from the middle, but tabs and line breaks stay.
    const std::vector<TagCase> cases = {
        {"ShowPerc", "<r><ShowPerc> 7 </ShowPerc></r>", false, "7"},
        {"ShowPerc", "<r><ShowPerc> 7 </ShowPerc></r>", true, " 7 "},
        {"IsShowFB", "<r><ShowPerc>7</ShowPerc></r>", false, ""},
        // In front of a leading opening mark lies an empty piece, and it is the answer.
        {"ShowPerc", "<ShowPerc>7</ShowPerc>", false, ""},
        {"Ads", "<r><Ads><Id>x</Id></Ads></r>", false, ""},
        {"Ads", "<r><Ads><Id>x</Id></Ads>tail<Ads>y</Ads></r>", false, "tail"},
        {"showperc", "<r><ShowPerc>7</ShowPerc></r>", false, ""},
        {"ShowPerc", "<r><ShowPerc a=\"1\">7</ShowPerc></r>", false, ""},
        {"ShowPerc", "<r><ShowPerc >7</ShowPerc></r>", false, ""},
        {"GoogleFullAd",
         "<r><GoogleFullAd>first</GoogleFullAd><GoogleFullAd>second"
         "</GoogleFullAd></r>",
         false, "first"},
        {"Id", "<r><Id> ca app pub </Id></r>", false, "caapppub"},
        {"Id", "<r><Id>\n\t7\t\n</Id></r>", false, "\n\t7\t\n"},
        {"Id", "", false, ""},
    };
    for (const TagCase& c : cases)
        EXPECT_EQ(AlertHandlerPlugin::LoadParsedXmlAndGetValue(c.tag, c.message, c.withSpace),
                  c.expected)
            << c.tag << " in " << c.message << (c.withSpace ? " with spaces" : "");
}

// Each test gets an engine with a desktop backend whose launcher writes argument vectors to
// launched_. AlertHandlerPlugin is a single instance, reached through GetInstance(), so the engine
// behind its answers changes from test to test.
class BridgeTest : public ::testing::Test {
  protected:
    BridgeTest() {
        eng::EngineConfig config;
        config.screenWidth = 720;
        config.screenHeight = 1280;
        engine_ = std::make_unique<eng::Engine>(config);
        backend_ = std::make_unique<platform::DesktopBackend>(
            *engine_, std::make_unique<RecordingLauncher>(launched_));
    }
    ~BridgeTest() override {
        // The backend was made with a reference to the engine, so it goes first.
        backend_.reset();
        engine_.reset();
    }
    eng::Settings& settings() { return engine_->settings(); }

    // Shared with the launcher, which belongs to the backend, so tests can read and clear the
    // record themselves.
    std::shared_ptr<Argvs> launched_ = std::make_shared<Argvs>();
    std::unique_ptr<eng::Engine> engine_;
    std::unique_ptr<platform::DesktopBackend> backend_;
};

TEST_F(BridgeTest, OpensOnlyWebAndMailAddressesAndAppIdsAsOneArgument) {
    const std::string store = settings().getString("store_app_url");
    const std::vector<std::pair<std::string, std::string>> opened = {
        {"https://social.example.com/hoopsgame", "https://social.example.com/hoopsgame"},
        {"http://example.com/list?a=1tarnandb=2tarnandc=3", "http://example.com/list?a=1&b=2&c=3"},
        {"HTTPS://Example.com/Path#top", "HTTPS://Example.com/Path#top"},
        {"mailto:support@hoops.example.com", "mailto:support@hoops.example.com"},
        {"mailto:a@example.com?subject=Hi%20there&body=1",
         "mailto:a@example.com?subject=Hi%20there&body=1"},
        // Every character RFC 3986 allows, as it is, none of them read by a shell.
        {"https://social.example.com/#!/hoopsgame", "https://social.example.com/#!/hoopsgame"},
        {"https://en.example.org/wiki/Hoop_(sport)", "https://en.example.org/wiki/Hoop_(sport)"},
        {"https://example.com/it's?q=a+b;c=d*e$f", "https://example.com/it's?q=a+b;c=d*e$f"},
        {"https://example.com/$(reboot)", "https://example.com/$(reboot)"},
        {"https://user:pw@[::1]:8080/a~b?x=%2F", "https://user:pw@[::1]:8080/a~b?x=%2F"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
        // Bytes outside ASCII go percent-encoded.
        {"https://ex\xc3\xa4mple.com/caf\xc3\xa9", "https://ex%C3%A4mple.com/caf%C3%A9"},
        {"mailto:j\xc3\xb6rg@example.com", "mailto:j%C3%B6rg@example.com"},
        // A mail keeps the fields of a plain message only, whatever their spelling: no
        // field that could attach a file of this machine.
        {"mailto:victim@example.com?attach=/etc/passwd&body=hi",
         "mailto:victim@example.com?body=hi"},
        {"mailto:a@example.com?Attachment=/etc/shadow&Subject=Hi&CC=b@example.com",
         "mailto:a@example.com?Subject=Hi&CC=b@example.com"},
        {"mailto:a@example.com?FILE=/etc/passwd", "mailto:a@example.com"},
        {"mailto:a@example.com?%41ttach=/etc/passwd&%62ody=x", "mailto:a@example.com?%62ody=x"},
        {"mailto:a@example.com?aTtAcH=x&body=y&attach&to=c@example.com#frag",
         "mailto:a@example.com?body=y&to=c@example.com"},
        {"mailto:?to=a@example.com&bcc=spy@example.com", "mailto:?to=a@example.com"},
        {"com.quillpond.skyhop", store + "com.quillpond.skyhop"},
        {"com.hoops.basketball", store + "com.hoops.basketball"},
        // An id never reaches xdg-open as an option of its own.
        {"--help", store + "--help"},
    };
    auto& bridge = AlertHandlerPlugin::GetInstance();
    for (const auto& [target, url] : opened) {
        launched_->clear();
        bridge.OpenUrl(target);
        EXPECT_EQ(*launched_, (Argvs{{"xdg-open", url}})) << target;
    }
    bridge.OpenUrl("com.quillpond.skyhoptarnandx");
    EXPECT_EQ(bridge.mClickUrl, "com.quillpond.skyhop&x");

    const std::vector<std::string> refused = {
        // Other schemes, however they are spelt.
        "javascript:alert(1)",
        "JavaScript:https://example.com/",
        "file:///etc/passwd",
        "ftp://example.com/file",
        "data:text/html,<b>hi</b>",
        "xdg-open:https://example.com/",
        " https://example.com/",
        "//example.com/",
        // Characters no address holds.
        "https://example.com/a;rm -rf ~",
        "https://example.com/`id`",
        "https://example.com/a|b",
        "https://example.com/a b",
        "https://example.com/\"q\"",
        "https://example.com/<script>",
        "https://example.com/a\\b",
        "https://example.com/{x}^",
        "https://example.com/\nsecond",
        "https://example.com/\tx",
        std::string("https://example.com/\0x", 22),
        // Malformed.
        "https://example.com/100%",
        "https://example.com/%zz",
        "https://example.com/#a#b",
        "https://example.com:80a/",
        "https://[::1/",
        "https://exa[mple.com/",
        "https://example.com/[x]",
        "https://",
        "https:///no-host",
        "https://user@/",
        "https://:8080/",
        "mailto:",
        "mailto:?attach=/etc/passwd",
        "com.quillpond/../skyhop",
        "",
    };
    launched_->clear();
    for (const std::string& target : refused) bridge.OpenUrl(target);
    EXPECT_TRUE(launched_->empty()) << "refused targets never reach a program";

    // A store address from the settings passes the same check.
    ASSERT_TRUE(settings().set("store_app_url", std::string("https://store.example.com/a b?id=")));
    launched_->clear();
    bridge.OpenUrl("com.quillpond.skyhop");
    EXPECT_TRUE(launched_->empty());
}

TEST_F(BridgeTest, FeedbackMailAndMoreAppsPageOpenTheConfiguredAddresses) {
    auto& bridge = AlertHandlerPlugin::GetInstance();
    // Run with two app ids to show that the mail address comes from support_mail alone and does
    // not vary with the app.
    for (const std::string appId : {"com.hoops.basketball", "com.quarrytop.hoops"}) {
        ASSERT_TRUE(settings().set("app_id", appId));
        ASSERT_TRUE(settings().set("support_mail", std::string("help@hoops.example.org")));
        launched_->clear();
        bridge.sendEmail();
        EXPECT_EQ(*launched_, (Argvs{{"xdg-open", "mailto:help@hoops.example.org"}})) << appId;
    }
    launched_->clear();
    bridge.OpenMoreAppsPage();
    EXPECT_EQ(*launched_, (Argvs{{"xdg-open", settings().getString("store_developer_url")}}));
}

TEST_F(BridgeTest, NamesTheAppFromSettingsAndTheProjectVersion) {
    auto& bridge = AlertHandlerPlugin::GetInstance();
    ASSERT_TRUE(settings().set("app_id", std::string("com.example.courtside")));
    ASSERT_TRUE(settings().set("app_name", std::string("Courtside")));
    EXPECT_EQ(bridge.GetPackageName(), "com.example.courtside");
    EXPECT_EQ(bridge.GetGameName(), "Courtside");

    std::smatch m;
    const std::string cmake =
        fileBytes(std::filesystem::path(__FILE__).parent_path() / "../../CMakeLists.txt");
    ASSERT_TRUE(std::regex_search(cmake, m, std::regex(R"(project\(hoops VERSION ([0-9.]+))")));
    EXPECT_EQ(bridge.getApplicationVersionCode(), m[1].str());
}

// A plain TEST, because the BridgeTest fixture would make an engine. The instance must answer
// without one: fixed texts for the names and false for the package.
TEST(AlertHandlerPluginWithoutEngine, AnswersItsFallbacks) {
    auto& bridge = AlertHandlerPlugin::GetInstance();
    EXPECT_EQ(bridge.GetPackageName(), "Not Set");
    EXPECT_EQ(bridge.GetGameName(), "Not found");
    EXPECT_FALSE(bridge.IsPackageInstalled("com.quillpond.skyhop"));
}

// The results are those of a factor of screen width over 480: on a screen 720 wide, 480 becomes
// 720. The comparison is exact, so with widths such as 333 a rounding error in the factor would
// show.
TEST(ScaleX, TheReferenceWidthIsTheScreenWidth) {
    for (int width : {480, 720, 1080, 1440, 333, 1}) {
        eng::EngineConfig config;
        config.screenWidth = width;
        // A new engine for each width; the static ScaleX() finds the width through the one that is
        // alive.
        eng::Engine engine(config);
        EXPECT_EQ(AlertHandlerPlugin::ScaleX(480.0f), static_cast<float>(width)) << width;
        EXPECT_EQ(AlertHandlerPlugin::ScaleX(0.0f), 0.0f);
    }
}

TEST_F(BridgeTest, InstalledAppsAreDesktopEntriesInTheDataDirectories) {
    TempDir dir;
    const auto entry = [&](const std::string& folder, const std::string& name) {
        std::filesystem::create_directories(dir.path() / folder / "applications");
        std::ofstream(dir.path() / folder / "applications" / name) << "[Desktop Entry]\n";
    };
    entry("home/.local/share", "com.home.app.desktop");
    entry("datahome", "com.datahome.app.desktop");
    // The file is there, so the false expected for this id below comes from the id's characters
    // and not from a missing entry.
    entry("datahome", "evil;x.desktop");
    entry("first", "com.first.app.desktop");
    entry("second", "com.second.app.desktop");
    // A folder with the right name, to show that only a file counts as an entry.
    std::filesystem::create_directories(dir.path() / "first/applications/com.folder.app.desktop");
    const std::string d = dir.path().string();
    auto& bridge = AlertHandlerPlugin::GetInstance();

    struct Case {
        std::string id;
        bool installed;
    };
    {
        // com.home.app lies in ~/.local/share, which counts only while XDG_DATA_HOME is unset, so
        // it is not found in this block.
        ScopedEnv home("HOME", d + "/home");
        ScopedEnv dataHome("XDG_DATA_HOME", d + "/datahome");
        // The relative entry in the middle must not stop the search: com.second.app lies in the
        // folder after it.
        ScopedEnv dataDirs("XDG_DATA_DIRS", d + "/first:relative/dir:" + d + "/second");
        for (const Case& c : std::vector<Case>{{"com.datahome.app", true},
                                               {"com.first.app", true},
                                               {"com.second.app", true},
                                               {"com.home.app", false},
                                               {"com.folder.app", false},
                                               {"com.absent.app", false},
                                               {"evil;x", false},
                                               {"../datahome/applications/com.datahome.app", false},
                                               {"", false}})
            EXPECT_EQ(bridge.IsPackageInstalled(c.id), c.installed) << c.id;
    }
    {
        ScopedEnv home("HOME", d + "/home");
        // std::nullopt takes the variable away, so the default folders apply. Each ScopedEnv puts
        // the old value back at the end of its block.
        ScopedEnv dataHome("XDG_DATA_HOME", std::nullopt);
        ScopedEnv dataDirs("XDG_DATA_DIRS", std::nullopt);
        EXPECT_TRUE(bridge.IsPackageInstalled("com.home.app")) << "~/.local/share by default";
        EXPECT_FALSE(bridge.IsPackageInstalled("com.first.app"))
            << "without XDG_DATA_DIRS only the system folders are looked at";
    }
}

TEST(ChangeIcon, PutsTheTextureOnTheFirstImageOfAnActiveObject) {
    TempDir assets;
    const auto picture = std::filesystem::path(__FILE__).parent_path() /
                         "../ads/data/promo/com.quillpond.skyhop.png";
    std::filesystem::create_directories(assets.path() / "icons");
    // One picture under two names: the sprite takes its name from the path, which tells the two
    // icons apart below.
    std::filesystem::copy_file(picture, assets.path() / "icons/soundon.png");
    std::filesystem::copy_file(picture, assets.path() / "icons/soundoff.png");
    eng::EngineConfig config;
    config.assetsRoot = assets.path();
    eng::Engine engine(config);
    eng::Graphics graphics(engine, nullptr);

    eng::GameObject& button = engine.createObject("SoundButton");
    eng::GameObject& icon = engine.createObject("Icon", &button);
    auto& image = icon.addComponent<eng::Image>();
    // Added later under the same parent, so that it comes second in the search and must stay
    // untouched.
    auto& second = engine.createObject("Second", &button).addComponent<eng::Image>();
    icon.setActive(false);  // an inactive child's image still counts
    eng::GameObject& hidden = engine.createObject("Hidden");
    auto& hiddenImage = hidden.addComponent<eng::Image>();
    hidden.setActive(false);
    const auto sprite = [](const eng::Image& i) {
        return i.sprite() ? i.sprite()->name() : "none";
    };

    AlertHandlerPlugin::ChangeIcon("SoundButton", "icons/soundon");
    EXPECT_EQ(sprite(image), "icons/soundon");
    EXPECT_EQ(sprite(second), "none") << "only the first image";
    AlertHandlerPlugin::ChangeIconStatic("SoundButton", "icons/soundoff");
    EXPECT_EQ(sprite(image), "icons/soundoff");
    AlertHandlerPlugin::ChangeIconStatic("SoundButton", "icons/missing");
    EXPECT_EQ(sprite(image), "icons/soundoff") << "a texture that does not load changes nothing";
    // Four bytes make up the one pixel. This overload takes a finished texture, as a downloaded
    // picture would be, so there is no file to look up and the name is the one given here.
    AlertHandlerPlugin::ChangeIconStatic(
        "SoundButton", eng::Texture::fromPixels(1, 1, {255, 0, 0, 255}, "downloaded flag"));
    EXPECT_EQ(sprite(image), "downloaded flag");

    AlertHandlerPlugin::ChangeIcon("Hidden", "icons/soundon");
    // No object has this name; the call has to return without doing anything.
    AlertHandlerPlugin::ChangeIcon("Nobody", "icons/soundon");
    EXPECT_EQ(sprite(hiddenImage), "none") << "an inactive object is left as it is";
}

}  // namespace
