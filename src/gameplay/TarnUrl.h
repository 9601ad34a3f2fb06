// Addresses of the score and content servers, and the game codes naming the three world lists.
#pragma once

#include <string>

#include "gameplay/GameModel.h"

namespace eng {
class Settings;
}

class TarnUrl {
  public:
    static inline const std::string GAME_CODE_CLASSIC = "BasketBall_classic";
    static inline const std::string GAME_CODE_TIME_ATTACK = "BasketBall_TimeAttack";
    static inline const std::string GAME_CODE_GOL_ATTACK = "BasketBall_goal_attack";

    // The code of a mode's world list.
    static const std::string& gameCode(GameModel::PlayMode mode);
    // The code of the game just played; set when a game ends, before the game-over dialog.
    static inline std::string GAME_CODE = GAME_CODE_CLASSIC;

    static inline std::string TARN_TOP_TEN_SCORER;
    static inline std::string TARN_SUBMIT_SCORE_LINK;
    static inline std::string TARN_REPLAY_LINK;
    static inline std::string TARN_URL_FLAG1;
    static inline std::string TARN_URL_FLAG;
    static inline std::string TARN_BASE_ADS_IMAGE_URL;
    static inline std::string TARN_PROMO_XML_URL;

    // Fills the addresses from the settings' server base addresses.
    static void configure(const eng::Settings& settings);

    // Request 1: the top ten of a game code.
    static std::string topTenUrl(const std::string& gameCode);
    // Request 2: a submission. Spaces in name and country become '_'; every value is
    // percent-encoded; `junk` only makes the address differ from the last one.
    static std::string submitUrl(const std::string& gameCode, const std::string& name,
                                 const std::string& country, int score, double junk);
    // The replay of a submitted game, POSTed after its submission was answered: the same
    // values, encoded the same way.
    static std::string replayUploadUrl(const std::string& gameCode, const std::string& name,
                                       const std::string& country, int score);
    // The replay of the world top ten's entry at `rank` (1: the world's best).
    static std::string replayUrl(const std::string& gameCode, int rank);
    // Request 3: the address of a country's flag, for the country as a row shows it.
    static std::string flagLookupUrl(const std::string& country);
    // Request 5: the flag image by country name, exactly as the list gave it.
    static std::string flagImageUrl(const std::string& country);

    TarnUrl() = delete;
};
