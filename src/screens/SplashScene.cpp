#include "screens/SplashScene.h"

#include "engine/core/Engine.h"

void SplashScene::ShowLevelScene() {
    if (mLevelSceneGO) mLevelSceneGO->setActive(true);
}

void SplashScene::awake() {
    const eng::Engine& e = eng::Engine::instance();
    _ScreenWidth = e.screenWidth();
    _ScreenHeight = e.screenHeight();
}

void SplashScene::fixedUpdate() {
    // Measured from the launch, not from when the splash appeared: a slow start shortens it.
    if (eng::Engine::instance().time() > kSplashSeconds)
        eng::Engine::instance().loadScene("MainMenu");
}
