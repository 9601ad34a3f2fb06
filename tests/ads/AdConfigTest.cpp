// The ad configuration document: what it stores and when it stores nothing, answers that are
// huge, binary or have their tags in odd places, and the request's address.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ads/GoogleAdBanner.h"
#include "ads/StartAdsHandler.h"
#include "engine/core/Engine.h"

namespace {

// The shortest id that is accepted; the id test cuts one character off to get a refused one.
const std::string kId11 = "ca-app-pub-";  // 11 characters

std::string document(const std::string& body) {
    return "<AdsConfiguration>" + body + "</AdsConfiguration>";
}

// A complete document in which a test varies one element at a time. The defaults form a valid
// configuration, so a changed result comes from the argument that was passed.
std::string full(const std::string& checkUpdate = "1",
                 const std::string& googleFullAd = "ca-app-pub-1111111111111111/2222222222",
                 const std::string& priority = "google") {
    return document("<IsCheckUpdate>" + checkUpdate + "</IsCheckUpdate><GoogleFullAd>" +
                    googleFullAd +
                    "</GoogleFullAd><GoogleBannerAd>ca-app-pub-1111111111111111/3333333333</"
                    "GoogleBannerAd><FbUnitId>4444444444444444_5555555555555555</FbUnitId>"
                    "<IsShowFB>0</IsShowFB><ISDelayFB>0</ISDelayFB><ShowPerc>5</ShowPerc>"
                    "<IsShowFBonStart>0</IsShowFBonStart><BannerPriority>" +
                    priority + "</BannerPriority>");
}

// Gives a test its own engine and resets the static settings around it. The engine is a member, so
// it exists before the constructor's body runs and outlives the destructor's body.
class AdConfig : public ::testing::Test {
  protected:
    AdConfig() {
        StartAdsHandler::resetToLaunchValues();
        GoogleAdBanner::resetToLaunchValues();
    }
    // The statics outlive the fixture, so they are reset here too and tests elsewhere in the
    // program don't inherit them.
    ~AdConfig() override {
        StartAdsHandler::resetToLaunchValues();
        GoogleAdBanner::resetToLaunchValues();
    }
    // Tells a key that was never written (no value) from one stored as an empty string.
    std::optional<std::string> stored(const std::string& key) {
        return engine.prefs().hasKey(key) ? std::optional(engine.prefs().getString(key, ""))
                                          : std::nullopt;
    }
    // Checks the six stored keys and also the two settings held in memory, which must still have
    // their launch values, 11 and true.
    bool storedNothing() {
        for (const char* key : {"GOOGLE_AD", "GOOGLE_BANNER_ID", "FACEBOOK_ID",
                                "FACEBOOK_SHOW_STATUS", "WAIT_FOR_GOOGLE_AD", "FBSTART_STATUS"})
            if (engine.prefs().hasKey(key)) return false;
        return StartAdsHandler::mGoogleShowPercentage == 11 &&
               GoogleAdBanner::mIsShowOnGoogleAdmobBanner;
    }
    eng::Engine engine{eng::EngineConfig{}};
};

TEST_F(AdConfig, AFullDocumentStoresEverySetting) {
    // The blank space around the document must not stop it from being read.
    ASSERT_TRUE(StartAdsHandler::applyConfiguration("\n  " + full() + "\n"));
    EXPECT_EQ(stored("GOOGLE_AD"), "ca-app-pub-1111111111111111/2222222222");
    EXPECT_EQ(stored("GOOGLE_BANNER_ID"), "ca-app-pub-1111111111111111/3333333333");
    EXPECT_EQ(stored("FACEBOOK_ID"), "4444444444444444_5555555555555555");
    EXPECT_EQ(stored("FACEBOOK_SHOW_STATUS"), "0");
    EXPECT_EQ(stored("WAIT_FOR_GOOGLE_AD"), "0");
    // This setting is stored as an integer, the others above as strings; the default -1 would show
    // up if the key were missing.
    EXPECT_EQ(engine.prefs().getInt("FBSTART_STATUS", -1), 0);
    EXPECT_EQ(StartAdsHandler::mGoogleShowPercentage, 5) << "in memory, not stored";
    EXPECT_TRUE(GoogleAdBanner::mIsShowOnGoogleAdmobBanner);
    EXPECT_EQ(StartAdsHandler::GetGoogleId(), "ca-app-pub-1111111111111111/2222222222")
        << "the next read takes it";
    EXPECT_FALSE(StartAdsHandler::IsWaitForGoogleAd());
}

TEST_F(AdConfig, IdsAreTakenFromElevenCharactersOnAndAMissingOneKeepsTheStoredId) {
    engine.prefs().setString("GOOGLE_AD", "ca-app-pub-0000000000000000/9999999999");
    // The refused values come first and the accepted one last, because all three calls write to
    // the same preferences. A short id does not reject the document: the call still returns true
    // and the seeded id stays.
    ASSERT_TRUE(StartAdsHandler::applyConfiguration(full("1", kId11.substr(0, 10))));
    EXPECT_EQ(stored("GOOGLE_AD"), "ca-app-pub-0000000000000000/9999999999") << "10 characters";
    ASSERT_TRUE(StartAdsHandler::applyConfiguration(full("1", "")));
    EXPECT_EQ(stored("GOOGLE_AD"), "ca-app-pub-0000000000000000/9999999999") << "empty";
    ASSERT_TRUE(StartAdsHandler::applyConfiguration(full("1", kId11)));
    EXPECT_EQ(stored("GOOGLE_AD"), kId11) << "11 characters";
}

TEST_F(AdConfig, BannerPriorityGoesToTheSecondNetworkForAnyValueWithAnA) {
    // The letter decides, not the network's name: "facebook" and "admob" contain an "a", "google"
    // and the empty text do not. The flag starts as true, so the first case shows that it is
    // cleared and "google" that it is set again.
    const std::pair<const char*, bool> cases[] = {
        {"facebook", false}, {"admob", false}, {"google", true}, {"", true}};
    for (const auto& [value, first] : cases) {
        ASSERT_TRUE(StartAdsHandler::applyConfiguration(full("1", kId11, value)));
        EXPECT_EQ(GoogleAdBanner::mIsShowOnGoogleAdmobBanner, first) << value;
    }
    std::string noPriority = full();
    // Cuts from the element to the end of the text, so the closing root tag goes too and is added
    // again below.
    noPriority.erase(noPriority.find("<BannerPriority>"));
    // The last case left the flag true; set to false by hand, it proves that a missing element
    // actively sets it.
    GoogleAdBanner::mIsShowOnGoogleAdmobBanner = false;
    ASSERT_TRUE(StartAdsHandler::applyConfiguration(noPriority + "</AdsConfiguration>"));
    EXPECT_TRUE(GoogleAdBanner::mIsShowOnGoogleAdmobBanner) << "absent: the first network's";
}

TEST_F(AdConfig, AnswersThatAreNoConfigurationStoreNothing) {
    std::string missingInteger = full();
    // The length 24 covers the whole element: 11 characters of opening tag, 1 digit and 12 of
    // closing tag.
    missingInteger.replace(missingInteger.find("<ISDelayFB>0</ISDelayFB>"), 24, "");
    std::string binary = full();
    // The digit 5 gives way to three raw bytes. The explicit length is needed, because a string
    // built from the literal alone would end at its leading zero byte.
    binary.replace(binary.find("5</ShowPerc>"), 1, std::string("\0\x01\xff", 3));
    // The padded document differs from a valid one only in size: blank space around it is accepted
    // elsewhere, so the byte limit has to be what refuses it.
    const std::string cases[] = {
        full("0"),                                                 // IsCheckUpdate other than 1
        full("x"),                                                 // unreadable IsCheckUpdate
        full(" "),                                                 // spaces only: empty
        missingInteger,                                            // a missing integer element
        binary,                                                    // bytes that are no number
        "<IsCheckUpdate>1</IsCheckUpdate><ShowPerc>5</ShowPerc>",  // tags first: empty values
        document("<IsCheckUpdate><ShowPerc>1</ShowPerc></IsCheckUpdate>"),  // tags in tags
        "exception",                                                   // a failed download's text
        full() + std::string(StartAdsHandler::MAX_CONFIG_BYTES, ' '),  // huge
        std::string(1 << 20, '\xff') + "ShowPerc",                     // binary and huge
        "<html><body>ShowPerc</body></html>",                          // an error page
    };
    // The cases share one engine, so anything stored by one also fails those after it; look at the
    // first failure. Messages show at most 80 characters, as some answers are over a megabyte
    // long.
    for (const std::string& answer : cases) {
        EXPECT_FALSE(StartAdsHandler::applyConfiguration(answer)) << answer.substr(0, 80);
        EXPECT_TRUE(storedNothing()) << answer.substr(0, 80);
    }
}

// The first address shows that plain letters, digits and dots pass unchanged, the second that
// reserved characters are escaped.
TEST_F(AdConfig, TheRequestCarriesPackageIdAndVersionOnlyAsValues) {
    EXPECT_EQ(StartAdsHandler::configUrl("http://ads.example", "com.hoops.basketball", "1.0.0"),
              "http://ads.example/admin/status_files/get_ads_visibility_status.php?urlversion=1&p="
              "com.hoops.basketball&v=1.0.0&xml=1");
    // Unescaped, the "&" would start a second xml parameter with the value 0 and the "#" would cut
    // off the rest as a fragment. Escaped, they become %26 and %23 and stay inside the value of p;
    // in the version, space, "/" and "?" become %20, %2F and %3F.
    EXPECT_EQ(StartAdsHandler::configUrl("http://ads.example", "a&xml=0#x", "1 2/3?"),
              "http://ads.example/admin/status_files/get_ads_visibility_status.php?urlversion=1&p="
              "a%26xml%3D0%23x&v=1%202%2F3%3F&xml=1");
}

}  // namespace
