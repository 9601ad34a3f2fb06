#include "screens/PanelMenu.h"

#include "ads/RequestTarnAdsFull.h"
#include "engine/core/Engine.h"
#include "engine/core/Find.h"
#include "leaderboard/ScoreModuleHandler.h"
#include "screens/LanguageSelectionDlg.h"
#include "screens/LevelSelection.h"
#include "screens/SplashScene.h"

void PanelMenu::awake() {
    SplashScene::mLevelSceneGO = eng::findNamed(LevelSelection::PANEL);
    SplashScene::ShowLevelScene();
    SplashScene::mTimeSelectionDlg1 = eng::findNamed(LevelSelection::TIME_DIALOG);
    SplashScene::mMusicSelectionDlg1 = eng::findNamed(LevelSelection::MUSIC_DIALOG);
    for (auto* dialog : {&SplashScene::mTimeSelectionDlg1, &SplashScene::mMusicSelectionDlg1})
        if (*dialog) (*dialog)->setActive(false);
}

void PanelMenu::update() {
    // Back on the leaderboard closes it and brings the banner back at the top.
    if (eng::Engine::instance().input().backPressed() &&
        ScoreModuleHandler::DeactivateDialogIfActive()) {
        RequestTarnAdsFull::ShowBannerAds(true);
        return;
    }
    // The language dialog takes the back key for itself while it shows.
    if (eng::Engine::instance().input().backPressed() && !LanguageSelectionDlg::takesBackKey())
        eng::Engine::instance().quit();
}
