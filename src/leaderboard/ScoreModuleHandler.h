// The leaderboard dialog "LeaderBoardDlg" of the menu: the world top ten of one mode in ten
// rows "ScoreBoardPlayer1" .. "ScoreBoardPlayer10" (name, country, score and the country's
// flag), three tabs to choose the mode, and a close cross. Opening it asks the score server
// for the mode's list, fills the rows, then fetches the flags one row after the other.
//
// The menu opens it on a tab, asks whether it shows and closes it:
//
//     RequestTarnAdsFull::HideBannerAd();
//     ScoreModuleHandler::GetInstance()->ButtonClicked(ScoreModuleHandler::TAB_CLASSIC);
//     ...
//     if (ScoreModuleHandler::IsVisible()) ScoreModuleHandler::DeactivateDialogIfActive();
//
// Choosing another tab (or opening the dialog again) while flags are on their way drops
// every answer still owed to the earlier opening: its list, its flag links and its pictures
// reach nobody, so a row only ever shows the list and the flags of the tab chosen last.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/LaunchValues.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture.h"

namespace eng {
class Engine;
class GameObject;
}  // namespace eng

class LoadTextFromServer;
class LoadImageFromServer;

class ScoreModuleHandler : public eng::Component {
#define SCORE_MODULE_PRIVATE_STATICS(X) X(eng::Signal<>, sBackButton_, )
    SCORE_MODULE_PRIVATE_STATICS(LAUNCH_STATIC)

  public:
    static constexpr const char* DIALOG = "LeaderBoardDlg";
    // A row is this followed by its number, 1 to 10.
    static constexpr const char* ROW_PREFIX = "ScoreBoardPlayer";
    static constexpr int ROWS = 10;
    // The flag every row shows until its country's flag has come.
    static constexpr const char* DEFAULT_FLAG = "tarn/flag";
    // The tabs' arguments of ButtonClicked; any other value reloads the mode shown.
    static constexpr int TAB_CLASSIC = 1, TAB_TIME_ATTACK = 2, TAB_GOAL_ATTACK = 3;
    // The buttons, for scripts and the menu's tests.
    static constexpr const char* CLASSIC_TAB = "LeaderboardClassicTab";
    static constexpr const char* TIME_ATTACK_TAB = "LeaderboardTimeAttackTab";
    static constexpr const char* GOAL_ATTACK_TAB = "LeaderboardGoalAttackTab";
    static constexpr const char* CLOSE_BUTTON = "LeaderboardCloseButton";
    // Over the empty rows of a board nobody has played yet.
    static constexpr const char* EMPTY_TEXT = "LeaderboardEmptyText";

    // mLeaderBoardDialog: the dialog object; unset, or gone with its scene, until a handler
    // finds it. mCounterForFlag: the row whose flag comes next, 1 to 10.
#define SCORE_MODULE_PUBLIC_STATICS(X)                 \
    X(eng::Ref<eng::GameObject>, mLeaderBoardDialog, ) \
    X(int, mCounterForFlag, 1)
    SCORE_MODULE_PUBLIC_STATICS(LAUNCH_STATIC)
    using HandleBackButton = eng::Sink<>;
    // Told of the back key while the dialog shows; the dialog then closes.
    static inline HandleBackButton _BackButtonEvent{sBackButton_};

    std::string mGameCode = "BasketBall_classic";
    // "LeaderboardEmptyText", shown while the board has nobody on it.
    eng::Ref<eng::GameObject> mEmptyBoard;

    // The handler on the dialog, or null when there is no dialog.
    static ScoreModuleHandler* GetInstance();
    static bool IsVisible();
    // Hides a showing dialog and answers true; false when it was not showing.
    static bool DeactivateDialogIfActive();

    void awake() override;
    void update() override;

    // Shows the dialog and loads the list of mGameCode.
    void showScoreScreen();
    // A tab: 1 Classic, 2 TimeAttack, 3 GoalAttack; then the list of that mode.
    void ButtonClicked(int aIndex);
    // The close cross: the dialog goes and the banner comes back at the top, as after back.
    void CloseClicked(int aUnused);

    // The records the list shown last has (before its first answer: all ten rows).
    int rowsFilled() const {
        return mRowsFilled;
    }

    void TextLoaded(std::string aText);
    void LoadedCountryFlagUrl(std::string aUrl);
    void TextureLoaded(eng::TexturePtr aTexture);

#define SCORE_MODULE_STATICS(X) SCORE_MODULE_PUBLIC_STATICS(X) SCORE_MODULE_PRIVATE_STATICS(X)
    LAUNCH_VALUES(SCORE_MODULE_STATICS)

  private:
    // Stops every answer still owed to an earlier opening from reaching this dialog.
    void stopEarlierChain();
    // Looks up the flag of row `row` from the country it shows.
    void requestFlag(int row, bool reportFailure);
    void markChosenTab();
    void showEmptyBoard(bool empty);

    std::shared_ptr<LoadTextFromServer> mListLoader, mFlagLinkLoader;
    std::shared_ptr<LoadImageFromServer> mFlagLoader;
    // The last row that shows a record of the current list: the flag chain ends there.
    int mRowsFilled = ROWS;
};

inline const eng::LaunchValues kScoreModuleHandlerLaunchValues{
    "ScoreModuleHandler", &ScoreModuleHandler::resetToLaunchValues,
    &ScoreModuleHandler::listLaunchValues};

// Builds the dialog "LeaderBoardDlg" (hidden by its handler at creation) with its rows, the
// tabs "LeaderboardClassicTab", "LeaderboardTimeAttackTab", "LeaderboardGoalAttackTab" and
// the close cross "LeaderboardCloseButton".
eng::GameObject& buildLeaderBoardDialog(eng::Engine& engine);
