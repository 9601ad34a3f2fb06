// The submit-score dialog "SubmitScoreDlg" of the game scene: the player's name and country
// (typed, or picked in the country picker), sent with the score of the game just played to
// the world top ten of its mode; the server's verdict comes in an alert dialog. The game-over
// dialog opens it and hears, through the exit event, exactly once per opening that the player
// is done with it: when cancelled, or when the verdict's dialog is closed.
//
//     auto* submit = SubmitScoreHandler::getInstanceOfScript();
//     submit->_mSumbitScoreExitEvent.add(this, &GameOverHandler::DialogClosed,
//     eng::Connect::OneShot); submit->showSubmitScoreDialog(GameModel::_TotalScore, mGameCode);
//
// Names and countries the server would refuse are refused here, with a message, before
// anything is sent: more than 32 characters for a name (64 for a country, the longest country
// names being longer), '#', '<', '>' or control characters.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/LaunchValues.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace eng {
class Engine;
class GameObject;
class HttpRequest;
}  // namespace eng

class CountryListHandler;

class SubmitScoreHandler : public eng::Component {
    eng::Signal<> exit_;

  public:
    enum EButtonIds { ESubmitScore = 1, ECancelScore = 2, ECountrySelect = 3 };

    // mSumbitScoreObject: "SubmitScoreDlg".
#define SUBMIT_SCORE_STATICS(X)                        \
    X(eng::Ref<eng::GameObject>, mSumbitScoreObject, ) \
    X(std::string, mPlayerName, )                      \
    X(std::string, mCountryName, )                     \
    X(int, mScore, 0)
    SUBMIT_SCORE_STATICS(LAUNCH_STATIC)
    static inline const std::string PLAYER_NAME_PREFEB = "player_name";
    static constexpr const char* PLAYER_COUNTRY_NAME = "country_name";
    static constexpr std::size_t MAX_NAME_CHARACTERS = 32;
    static constexpr std::size_t MAX_COUNTRY_CHARACTERS = 64;
    // Longest text the fields take: room for any name and country, never a pasted book.
    static constexpr int FIELD_CHARACTER_LIMIT = 128;

    eng::Ref<eng::GameObject> mSubDialog;  // "SubmitScoreDlgID", hidden while picking
    CountryListHandler* mCountryListObj = nullptr;
    std::string mGameCode;
    std::string _AlertMessege;
    // "WaitTarn" while the picker is open; then the country it handed back.
    std::string countryName = "WaitTarn";

    using submitScoreExit = eng::Sink<>;
    // Told when the player is done with the dialog: once per opening.
    submitScoreExit _mSumbitScoreExitEvent{exit_};

    static eng::GameObject* getInstance();
    static SubmitScoreHandler* getInstanceOfScript();

    void awake() override;

    void showSubmitScoreDialog(int aScore, const std::string& aGameCode);
    void buttonClicked(int aButtonId);
    void countrySelected(std::string aCountryName);
    void handleDialogButtons(bool aPostiveOrNegative);
    bool IsShowingDialog() const;

    // Why a name (or a country) cannot be sent, as a message for the player; none when it can.
    static std::optional<std::string> refusal(const std::string& text, bool isCountry);

    LAUNCH_VALUES(SUBMIT_SCORE_STATICS)

  private:
    void submitScore();
    eng::Routine startTimer();
    eng::Routine waitForAnswer(std::shared_ptr<eng::HttpRequest> request);
    void ShowingMsg(const std::string& message);
    void finish();
    std::string fieldText(const char* field) const;
    void setField(const char* field, const std::string& text);

    // Set while this opening still owes its one exit notification.
    bool mOwesExit = false;
    bool mWaitingForResult = false;
};

inline const eng::LaunchValues kSubmitScoreHandlerLaunchValues{
    "SubmitScoreHandler", &SubmitScoreHandler::resetToLaunchValues,
    &SubmitScoreHandler::listLaunchValues};

// Builds the dialog "SubmitScoreDlg", hidden by its component at creation. Its controls are
// "PlayerNameField", "CountryNameField", "CountrySelectButton" (the country picker),
// "submit_score" and "cancel_score".
eng::GameObject& buildSubmitScoreDialog(eng::Engine& engine);
