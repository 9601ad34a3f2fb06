// The launch scene's component: it waits until three seconds have passed since the launch and
// then loads the menu. It also holds the references through which the menu and the selection
// screen share the selection panel and its time and music dialogs.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/LaunchValues.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture.h"

class SplashScene : public eng::Component {
  public:
    // The panels "ModesSelection", "TimeSelection" and "SoundSelectionPopup".
#define SPLASH_SCENE_STATICS(X)                        \
    X(eng::Ref<eng::GameObject>, mLevelSceneGO, )      \
    X(eng::Ref<eng::GameObject>, mTimeSelectionDlg1, ) \
    X(eng::Ref<eng::GameObject>, mMusicSelectionDlg1, )
    SPLASH_SCENE_STATICS(LAUNCH_STATIC)

    int _ScreenWidth = 0;
    int _ScreenHeight = 0;
    eng::TexturePtr _TextureBg;  // the splash art belongs to the scene; nothing is drawn here

    static void ShowLevelScene();
    LAUNCH_VALUES(SPLASH_SCENE_STATICS)

    float ScaleX(float x) const {
        return x * static_cast<float>(_ScreenWidth) / 480.0f;
    }
    float ScaleY(float y) const {
        return y * static_cast<float>(_ScreenHeight) / 800.0f;
    }

    void awake() override;
    void fixedUpdate() override;

    static constexpr double kSplashSeconds = 3.0;
};

// The splash canvas "SplashCanvas": the backdrop, the title that drops in, the tagline and
// the loading bar that fills over the time the splash stays, and the icon "loadingImage" that
// turns while the launch waits for the start-of-app ad.
void buildSplashScreen(eng::Engine& engine);

inline const eng::LaunchValues kSplashSceneLaunchValues{
    "SplashScene", &SplashScene::resetToLaunchValues, &SplashScene::listLaunchValues};
