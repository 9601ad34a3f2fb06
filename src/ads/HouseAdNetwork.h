// The desktop's ad networks: house ads served by hoops-server, one endpoint per network. A
// view asks its network's endpoint for a creative for its unit id, downloads the picture and
// is then loaded; an interstitial shows as a full-screen overlay with the creative and a close
// button that becomes active after CLOSE_DELAY_SECONDS, a banner as a strip 50 reference pixels
// high at the top or the bottom, above the game's UI. A tap on the creative opens its address
// through the platform's link opener, which refuses anything outside its allow-list.
//
//     GET {ad_network_server}/ads/{network}/{interstitial|banner}?unit={unit id}
//     200: "picture /ads/creatives/x.png\nclick https://...\n"     204: no fill
//
// Everything read is bounded and checked: the answer (MAX_ANSWER_BYTES, two known keys, a
// picture path under /ads/), the picture (the cap of every downloaded picture, a PNG of at
// most MAX_PICTURE_PIXELS, decoded on the engine's worker). A view whose creative fails to load
// reports failed and shows nothing.
//
// Trace: {"event":"ad","network":..,"format":..,"what":"request|loaded|failed|shown|hidden|
// closed|clicked"} (failed with "error").
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ads/AdNetwork.h"

class HouseAdNetwork : public AdNetwork {
  public:
    static constexpr std::size_t MAX_ANSWER_BYTES = 2048;
    // An interstitial creative is 400 x 600, a banner's 640 x 100; the picture's bytes are
    // capped as every downloaded picture's are.
    static constexpr long long MAX_PICTURE_PIXELS = 1024LL * 1024LL;
    static constexpr double CLOSE_DELAY_SECONDS = 2.0;
    // Above every screen of the game: banners, and the interstitial above them.
    static constexpr int BANNER_SORT_ORDER = 900;
    static constexpr int INTERSTITIAL_SORT_ORDER = 1000;

    explicit HouseAdNetwork(std::string name) : name_(std::move(name)) {}

    const std::string& name() const override { return name_; }
    void initialise(const std::string& appId) override;
    std::shared_ptr<AdView> createInterstitial(const std::string& unitId) override;
    std::shared_ptr<AdView> createBanner(const std::string& unitId, AdPosition position) override;

    // What an answer of the ad endpoint says; none when it is not a creative.
    struct Creative {
        std::string picturePath;
        std::string clickUrl;
    };
    static std::optional<Creative> parseAnswer(const std::string& answer, std::string& error);

  private:
    std::string name_;
    std::string appId_;
};
