// The two readers of the ad servers' answers: the first byte's low bit picks the house-ad
// network's creative answer (0) or the ad configuration document (1); the rest is the answer.
#include <algorithm>
#include <memory>

#include "FuzzCheck.h"
#include "ads/GoogleAdBanner.h"
#include "ads/HouseAdNetwork.h"
#include "ads/StartAdsHandler.h"
#include "engine/core/Engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string answer = fuzzText(data + 1, size - 1);
    if ((data[0] & 1) == 0) {
        std::string error;
        const auto creative = HouseAdNetwork::parseAnswer(answer, error);
        if (creative) {
            // Only a picture of the ad server, by a path that cannot climb out of it.
            FUZZ_CHECK(creative->picturePath.starts_with("/ads/"));
            FUZZ_CHECK(creative->picturePath.find("..") == std::string::npos);
            // A path that goes into the address as it stands: no space, control or 8-bit byte.
            FUZZ_CHECK(std::none_of(creative->picturePath.begin(), creative->picturePath.end(),
                                    [](char c) {
                                        const auto b = static_cast<unsigned char>(c);
                                        return b <= 0x20 || b >= 0x7f;
                                    }));
            FUZZ_CHECK(answer.size() <= HouseAdNetwork::MAX_ANSWER_BYTES);
        } else {
            FUZZ_CHECK(!error.empty());
        }
        return 0;
    }
    // Preferences in memory; one engine for the whole run.
    static eng::Engine engine{eng::EngineConfig{}};
    eng::Prefs& prefs = engine.prefs();
    for (const char* key : {"GOOGLE_AD", "GOOGLE_BANNER_ID", "FACEBOOK_ID", "FACEBOOK_SHOW_STATUS",
                            "WAIT_FOR_GOOGLE_AD", "FBSTART_STATUS"})
        prefs.deleteKey(key);
    StartAdsHandler::resetToLaunchValues();
    GoogleAdBanner::resetToLaunchValues();
    const bool stored = StartAdsHandler::applyConfiguration(answer);
    if (!stored) {
        // Nothing stored, nothing changed.
        FUZZ_CHECK(!prefs.hasKey("FACEBOOK_SHOW_STATUS") && !prefs.hasKey("FBSTART_STATUS"));
        FUZZ_CHECK(StartAdsHandler::mGoogleShowPercentage == 11);
        FUZZ_CHECK(GoogleAdBanner::mIsShowOnGoogleAdmobBanner);
    }
    for (const char* key : {"GOOGLE_AD", "GOOGLE_BANNER_ID", "FACEBOOK_ID"})
        if (prefs.hasKey(key))
            FUZZ_CHECK(prefs.getString(key, "").size() >= StartAdsHandler::MIN_ID_LENGTH);
    FUZZ_CHECK(answer.size() <= StartAdsHandler::MAX_CONFIG_BYTES || !stored);
    return 0;
}
