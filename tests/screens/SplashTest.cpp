// The splash scene's timing, counted from the launch, and the objects the launch makes.
#include <gtest/gtest.h>

#include "ScreensFixture.h"
#include "ads/TextureLoader.h"
#include "engine/core/Engine.h"
#include "screens/SplashScene.h"

namespace {

// Runs frames until the scene is "MainMenu"; answers the time of that frame's end.
double timeOfMenu(eng::Engine& engine) {
    for (int i = 0; i < 1000 && engine.sceneName() != "MainMenu"; ++i)
        engine.frame(eng::kFixedStep);
    return engine.time();
}

}  // namespace

TEST(Splash, LoadsTheMenuAtTheFirstStepAfterThreeSecondsOfAppTime) {
    struct Case {
        double splashShownAt;  // app time when the launch reaches the splash
        double menuAt;
    };
    const Case cases[] = {{0.0, 3.02}, {2.0, 3.02}, {3.5, 3.52}};
    for (const Case& c : cases) {
        eng::Engine engine;
        engine.registerScene("Loading", [](eng::Engine&) {});
        engine.registerScene(
            "Splash", [](eng::Engine& e) { e.createObject("Splash").addComponent<SplashScene>(); });
        engine.registerScene("MainMenu", [](eng::Engine&) {});
        engine.loadSceneNow("Loading");
        while (engine.time() + 1e-9 < c.splashShownAt) engine.frame(eng::kFixedStep);
        engine.loadSceneNow("Splash");
        EXPECT_NEAR(timeOfMenu(engine), c.menuAt, 1e-9) << "splash shown at " << c.splashShownAt;
    }
}

namespace {

struct LaunchScene : ScreensFixture {
    std::size_t named(const std::string& name) const {
        std::size_t n = 0;
        for (const auto& o : engine->objects()) n += o->name() == name;
        return n;
    }
};

}  // namespace

TEST_F(LaunchScene, MakesTheKeptObjectsOnceForTheWholeRun) {
    EXPECT_STREQ(scenes::kLaunchScene, "Splash");
    launch(scenes::kLaunchScene);
    stepsUntilScene("MainMenu");
    // No ad network answers: the start-of-app attempt is over at its tick at 0.5 s and the ad
    // component loads the menu one frame later, before the splash's 3 s.
    EXPECT_NEAR(engine->time(), 0.52, 1e-9);
    openSelectionPanel();
    tap("GoalAttackButton");
    ASSERT_EQ(engine->sceneName(), "MainGame");
    engine->input().injectBack();
    steps(1);
    engine->input().injectBack();
    steps(1);
    ASSERT_EQ(engine->sceneName(), "MainMenu");
    for (const char* name :
         {"TextureLoaderHandler", "TarnAdsHandler", "AudioBgMusic", "OneShotPlayer"})
        EXPECT_EQ(named(name), 1u) << name;
    EXPECT_NE(engine->findWithTag("textureloadertag")->getComponent<TextureLoader>(), nullptr);
    EXPECT_EQ(engine->findAllWithTag("AudioPlayer").size(), 1u);
}
