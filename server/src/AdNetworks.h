// The house ads of the game's two desktop ad networks, "google" and "facebook": for a unit id,
// the creative to show (a picture of the content folder and its click-through address).
//
//     GET /ads/{network}/{interstitial|banner}?unit={unit id}
//     200 "picture /ads/creatives/x.png\nclick https://...\n"   204: no fill
//
// The creatives are listed in the content folder's ads/house_ads.tsv, one a line:
//     network <TAB> format <TAB> unit id or * <TAB> picture path <TAB> click-through address
// A unit's own line wins over the network's "*" line. A network named with --no-fill answers
// 204 to every request, so the game's mediation can be tried by hand.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ContentFolder.h"
#include "ScoreProtocol.h"

namespace hoops::server {

class AdNetworks {
  public:
    static constexpr std::string_view PATH_PREFIX = "/ads/";
    static constexpr std::size_t MAX_UNIT_LENGTH = 64;

    // Reads the list from the content folder; no list: every request is a no fill. Throws
    // std::runtime_error for a line that is not a creative, naming the line.
    AdNetworks(const ContentFolder& content, std::set<std::string> noFill);

    static bool isNetwork(std::string_view name) { return name == "google" || name == "facebook"; }

    // Whether the path is an ad endpoint ("/ads/google/banner"); other /ads/ paths are files.
    static bool isEndpoint(std::string_view path);

    struct Answer {
        unsigned status = 200;
        std::string body;
    };
    Answer answer(std::string_view path, const Query& query) const;

  private:
    struct Creative {
        std::string network, format, unit, picture, click;
    };
    std::vector<Creative> mCreatives;
    std::set<std::string> mNoFill;
};

}  // namespace hoops::server
