// The game controller's rules in the real game scene: camera buttons, the new-best message and
// the goal panel; and the court's pendulum.
#include "../engine/OwnDisk.h"
#include "GameFixture.h"
#include "ads/TextureLoader.h"
#include "engine/physics/AngularBody2D.h"
#include "engine/render/HeadlessPainter2D.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "gameplay/CameraControllers.h"
#include "gameplay/PlayingGame.h"
#include "gameplay/Triggers.h"
#include "scenes/Scenes.h"
#include "screens/GameMessageHandler.h"
#include "screens/GameStart.h"
#include "screens/LanguageLoader.h"

namespace {

// Loads the real game scene for a chosen play mode and drives its controller through button
// handlers, touches, the back key and direct writes to the game state. Tests that depend on stored
// settings write them before start, because the scene is built from them. After that, changes to
// the state show up once a step has run, while the button handlers and the best-score check act at
// once. The pendulum test needs no scene and uses the plain fixture.
struct InGame : GameFixture {
    PlayingGame* game = nullptr;
    void start(GameModel::PlayMode mode) {
        prepareGame(mode);
        engine->registerScene("MainGame", scenes::buildMainGame);
        engine->loadSceneNow("MainGame");
        game = engine->findComponent<PlayingGame>();
        ASSERT_NE(game, nullptr);
    }
};

}  // namespace

TEST_F(InGame, CameraButtonsCycleTheDistanceAndToggleZoom) {
    // The stored step must be in place before the scene loads. From 2, three presses give 1, then
    // 0, then wrap round to 2.
    engine->prefs().setInt("far", 2);
    start(GameModel::Classic);
    std::vector<int> stored;
    for (int i = 0; i < 3; ++i) {
        game->ButtonNearClicked(1);
        stored.push_back(engine->prefs().getInt("far", -1));
    }
    EXPECT_EQ(stored, (std::vector<int>{1, 0, 2}));
    auto* cam = engine->findWithTag("MainCamera");
    EXPECT_EQ(cam->transform().position(), glm::vec3(0, 0, 4))
        << "the camera went to the step's rest";
    EXPECT_FALSE(GameModel::_isCameraZoom);
    game->ButtonZoomClicked(1);
    EXPECT_TRUE(GameModel::_isCameraZoom);
    EXPECT_EQ(engine->prefs().getInt("zoom", -1), 1);
    // The button's state is the reverse of the zoom flag: 0 while zoom is on, 1 while it is off.
    EXPECT_EQ(game->_ButtonCamera->ButtonState(), 0);
    cam->transform().setPosition({0, 5, 9});  // as if following a throw
    game->ButtonZoomClicked(1);
    EXPECT_EQ(engine->prefs().getInt("zoom", -1), 0);
    EXPECT_EQ(game->_ButtonCamera->ButtonState(), 1);
    EXPECT_EQ(cam->transform().position(), glm::vec3(0, 0, 4))
        << "zoom off puts the camera back at once";
}

TEST_F(InGame, TheDistanceStepShowsOverTheDistanceButton) {
    engine->prefs().setInt("far", 2);
    start(GameModel::Classic);
    eng::HeadlessPainter2D* painter = graphics->headlessPainter();
    painter->setRecording(true);
    for (int far : {2, 1, 0, 2}) {
        SCOPED_TRACE(far);
        ASSERT_EQ(GameModel::_CameraFarCount, far);
        steps(1);
        // Three small balls in a row over the button, lit from the left: one a step.
        const eng::Rect button = game->_ButtonNearFarCamera->RectButton();
        std::vector<bool> lit;
        for (const eng::DrawCall& c : painter->calls())
            if (c.texture == "GameImge/ball1" && c.rect.y + c.rect.h <= button.y &&
                c.rect.y > button.y - button.h && c.rect.x >= button.x &&
                c.rect.x + c.rect.w <= button.x + button.w)
                lit.push_back(c.color.a == 1.0f);
        EXPECT_EQ(lit, (std::vector<bool>{true, far >= 1, far >= 2}));
        game->ButtonNearClicked(1);
    }
}

// A new best a full disk refused: the player is told in their language, the best holds for
// the run, and it reaches the disk once there is room, without a further game.
TEST_F(InGame, ABestScoreTheDiskRefusedIsToldAndSavedOnceThereIsRoom) {
    std::filesystem::create_directories(dir.path() / "disk");
    const std::string answer = withOwnDisk(dir.path() / "disk", "1m", [this](const auto& disk) {
        const auto file = disk / "prefs.sqlite";
        engine->setPrefs(eng::Prefs::open(file));
        engine->prefs().setString("language_selected", "SPANISH");
        LanguageLoader::LoadInternationalizationLanguage2();
        steps(3);
        start(GameModel::TimeAttack);
        engine->prefs().setInt("top_player_time_attack", 40);
        fillDisk(disk);
        GameModel::_TotalScore = 50;
        nlohmann::json seen;
        seen["announced"] = game->IsYouGotYourBestScore();
        const auto toasts = traced("toast");
        seen["toast"] = toasts.empty() ? "" : toasts.back()["text"];
        seen["kept"] = engine->prefs().getInt("top_player_time_attack", 0);
        steps(300);
        seen["storedWhileFull"] = eng::Prefs::open(file)->getInt("top_player_time_attack", 0);
        std::filesystem::remove(disk / "fill");
        steps(300);
        seen["stored"] = eng::Prefs::open(file)->getInt("top_player_time_attack", 0);
        return seen;
    });
    if (answer.rfind("skip:", 0) == 0) GTEST_SKIP() << answer;
    const auto seen = nlohmann::json::parse(answer);
    ASSERT_FALSE(seen.contains("exception")) << answer;
    EXPECT_EQ(seen["announced"], true);
    EXPECT_EQ(
        seen["toast"],
        "No se pudo guardar la mejor puntuaci\u00f3n: el disco est\u00e1 lleno. Se guardar\u00e1 "
        "cuando haya espacio");
    EXPECT_EQ(seen["kept"], 50);
    EXPECT_EQ(seen["storedWhileFull"], 40);
    EXPECT_EQ(seen["stored"], 50);
}

TEST_F(InGame, NewBestIsAnnouncedOnceAndOnlyOverAnExistingBest) {
    start(GameModel::TimeAttack);
    GameModel::_TotalScore = 50;
    EXPECT_FALSE(game->IsYouGotYourBestScore()) << "no stored best: the first game stays quiet";
    // Plants a best of 40, so the next two scores lie on the edge of the comparison: 40 must fail
    // and 50 must pass and be stored.
    engine->prefs().setInt("top_player_time_attack", 40);
    GameModel::_TotalScore = 40;
    EXPECT_FALSE(game->IsYouGotYourBestScore()) << "equal is not better";
    GameModel::_TotalScore = 50;
    EXPECT_TRUE(game->IsYouGotYourBestScore());
    EXPECT_EQ(engine->prefs().getInt("top_player_time_attack", 0), 50);
    // 60 beats the 50 just stored, so the comparison alone would answer true; only the once-a-game
    // rule keeps it false.
    GameModel::_TotalScore = 60;
    EXPECT_FALSE(game->IsYouGotYourBestScore()) << "once a game";
    // Each mode has its own key, so a best in one mode is never measured against a score from
    // another.
    const std::pair<GameModel::PlayMode, const char*> keys[] = {
        {GameModel::Classic, "top_player_classic"},
        {GameModel::TimeAttack, "top_player_time_attack"},
        {GameModel::GoalAttack, "top_player_goal_attack"}};
    for (auto [mode, key] : keys) {
        GameModel::_GamePlayMode = mode;
        EXPECT_EQ(PlayingGame::bestScoreKey(), key);
    }
}

TEST_F(InGame, FirstGoalPanelDropsBouncesRestsAndLeavesOnATouch) {
    start(GameModel::GoalAttack);
    // y grows downwards and is the panel's top edge, so -h is just out of sight and (800 - h) / 2
    // centres it.
    const float H = 800, h = game->_RectGoal.h, centre = (H - h) / 2;
    EXPECT_FLOAT_EQ(game->_RectGoal.y, -h) << "starts above the screen";
    int toCentre = 0;
    // The count stays 0 until the panel arrives at the centre. The cap of 200 steps ends the loop
    // if it never does.
    while (game->count == 0 && toCentre < 200) {
        steps(1);
        ++toCentre;
    }
    // The drop moves in whole steps and may overshoot the centre, so the position actually reached
    // is kept as the base for the rise.
    EXPECT_GE(game->_RectGoal.y, centre);
    EXPECT_TRUE(game->_popupDirection);
    const float reached = game->_RectGoal.y;
    steps(10);  // nine steps of pause, then the rise begins
    EXPECT_FLOAT_EQ(game->_RectGoal.y, reached - 5);
    float top = game->_RectGoal.y;
    while (game->_popupDirection) {
        steps(1);
        // Smaller y is higher, so the minimum over the rise is the peak of the bounce, which must
        // lie above 250 px.
        top = std::min(top, game->_RectGoal.y);
    }
    EXPECT_LT(top, 400.0f - 150.0f);
    steps(100);
    // Unlike the first arrival, the second must land on the centre exactly, so the resting panel
    // is set there and not left where its last step ended.
    EXPECT_FLOAT_EQ(game->_RectGoal.y, centre) << "rests in the centre";
    EXPECT_TRUE(PlayingGame::isShowingPopup);
    EXPECT_EQ(GameModel::_GameTimeLeft1, 15) << "the goal-attack clock waits for the panel";
    engine->input().injectTouch(0, eng::TouchPhase::Began, {100, 100});
    steps(1);
    engine->input().injectTouch(0, eng::TouchPhase::Ended, {100, 100});
    steps(60);
    EXPECT_FALSE(PlayingGame::isShowingPopup) << "slid out at the bottom";
    // Having left at the bottom, the panel is parked above the screen again, where the next drop
    // begins.
    EXPECT_FLOAT_EQ(game->_RectGoal.y, -h);
    EXPECT_EQ(GameModel::_GameTimeLeft1, 14) << "the first tick comes at once after the wait";
}

TEST_F(InGame, TheHudFollowsTheScreenWhenTheWindowChanges) {
    start(GameModel::GoalAttack);
    steps(30);  // the goal panel on its way down
    for (auto [W, H] : {std::pair{800, 480}, std::pair{360, 640}, std::pair{1080, 2340}}) {
        SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
        engine->setScreenSize(W, H);
        const float y = game->_RectGoal.y / static_cast<float>(game->_ScreenHeight);
        steps(1);
        for (const GuiButton* b : {game->_ButtonCamera.get(), game->_ButtonNearFarCamera.get()}) {
            EXPECT_GE(b->Left(), 0.0f);
            EXPECT_LE(b->Right(), static_cast<float>(W));
            EXPECT_GE(b->Top(), 0.0f);
            EXPECT_LE(b->Bottom(), static_cast<float>(H));
            EXPECT_NEAR(b->Right(), W - 5.0f * ScaleUniform(1), 0.01f) << "at the right edge";
        }
        ASSERT_TRUE(game->_TexureScoreStrip);
        EXPECT_FLOAT_EQ(game->_RectScoreStrip.w,
                        static_cast<float>(game->_TexureScoreStrip->width()) * W / 480.0f);
        EXPECT_NEAR(game->_RectGoal.x + game->_RectGoal.w / 2, W / 2.0f, 0.01f) << "centred";
        EXPECT_NEAR(game->_RectGoal.y / static_cast<float>(H), y, 0.02f)
            << "the panel keeps its place in its drop";
        EXPECT_EQ(game->_TimeStyle.fontSize, ScaleFont(24));
    }
}

namespace {

// One thing the head-up display drew, as a player would measure it on the reference screen:
// its distance from the edge or middle it keeps to, and its size, in units of the smaller of
// the screen's two ratios.
struct HudItem {
    std::string what;
    eng::Rect at;  // x, y from the anchor; w, h
    int fontSize = 0;
};

std::vector<HudItem> hudAsReference(const std::vector<eng::DrawCall>& calls, int W, int H) {
    const float u = std::min(W / 480.0f, H / 800.0f);
    std::vector<HudItem> out;
    for (const eng::DrawCall& c : calls) {
        const std::string what = c.kind == eng::DrawCall::Kind::Text ? "text " + c.text : c.texture;
        if (what == "hud/scorestrip") continue;  // across the whole width: checked on its own
        const bool middle = what == "hud/goalpanel" || what.starts_with("text  Target");
        // The camera buttons and the distance meter over them keep to the bottom edge.
        const bool low = c.rect.y + c.rect.h / 2 > H / 2.0f;
        const eng::Rect& r = c.rect;
        float x = r.x, y = r.y;
        if (middle) {
            x = r.x + r.w / 2 - W / 2.0f, y = r.y + r.h / 2 - H / 2.0f;
        } else if (r.x + r.w / 2 > W / 2.0f) {
            x = W - r.x;  // from the right edge
        }
        if (low && !middle) y = H - r.y;  // from the bottom edge
        out.push_back({what, {x / u, y / u, r.w / u, r.h / u}, c.fontSize});
    }
    return out;
}

}  // namespace

TEST_F(InGame, TheHudKeepsItsShapeAndItsEdgesOnAScreenOfAnyShape) {
    using Kind = eng::DrawCall::Kind;
    eng::HeadlessPainter2D* painter = graphics->headlessPainter();
    painter->setRecording(true);
    // The HUD after 150 steps (the goal panel at rest in the middle), drawn at a size.
    auto drawAt = [&](GameModel::PlayMode mode, int W, int H) {
        engine->setScreenSize(W, H);
        eng::LaunchValues::resetAll();
        start(mode);
        steps(150);
        // From the strip to the distance meter, drawn last over the distance button.
        std::vector<eng::DrawCall> hud;
        bool inHud = false, meter = false;
        for (const eng::DrawCall& c : painter->calls()) {
            inHud = inHud || c.texture == "hud/scorestrip";
            if (meter && c.kind != Kind::Fill && c.texture != "GameImge/ball1") break;
            meter = meter || c.texture == "GameImge/2" || c.texture == "GameImge/2s";
            if (inHud && (c.kind == Kind::Text || c.texture.find('/') != std::string::npos))
                hud.push_back(c);
        }
        return hud;
    };
    for (GameModel::PlayMode mode :
         {GameModel::Classic, GameModel::TimeAttack, GameModel::GoalAttack}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const std::vector<HudItem> reference = hudAsReference(drawAt(mode, 480, 800), 480, 800);
        ASSERT_GE(reference.size(), 7u);
        for (auto [W, H] : {std::pair{1280, 720}, std::pair{800, 480}, std::pair{2560, 1440},
                            std::pair{360, 640}, std::pair{1080, 2340}, std::pair{720, 1200}}) {
            SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
            const float u = std::min(W / 480.0f, H / 800.0f);
            const std::vector<eng::DrawCall> calls = drawAt(mode, W, H);
            const std::vector<HudItem> hud = hudAsReference(calls, W, H);
            ASSERT_EQ(hud.size(), reference.size());
            for (std::size_t i = 0; i < hud.size(); ++i) {
                SCOPED_TRACE(hud[i].what);
                EXPECT_EQ(hud[i].what, reference[i].what);
                // A text is laid out in a whole-pixel font size, up to a pixel smaller than
                // the exact scale: its measured width (which centres the goal text) a little
                // narrower.
                const float near = hud[i].fontSize ? 6.0f : 0.01f;
                EXPECT_NEAR(hud[i].at.x, reference[i].at.x, near);
                EXPECT_NEAR(hud[i].at.y, reference[i].at.y, near);
                EXPECT_NEAR(hud[i].at.w, reference[i].at.w, near);
                EXPECT_NEAR(hud[i].at.h, reference[i].at.h, near);
                EXPECT_NEAR(hud[i].fontSize / u, reference[i].fontSize, 1.0f / u);
            }
            // The strip spans the width, its height in its own shape; its middle (the emblem)
            // is drawn in the picture's own shape.
            float right = 0;
            for (const eng::DrawCall& c : calls) {
                if (c.texture != "hud/scorestrip") continue;
                EXPECT_NEAR(c.rect.x, right, 0.01f);
                EXPECT_NEAR(c.rect.h, 50 * u, 0.01f);
                right = c.rect.x + c.rect.w;
            }
            EXPECT_NEAR(right, W, 0.01f);
            EXPECT_EQ(calls.size() - hud.size(), W > 480 * u + 0.5f ? 3u : 1u)
                << "one piece where the strip's own shape fills the width";
            // GoalAttack's text stays inside its panel, which is clear of the camera buttons.
            if (mode == GameModel::GoalAttack) {
                eng::Rect goal, text;
                for (const eng::DrawCall& c : calls) {
                    if (c.texture == "hud/goalpanel") goal = c.rect;
                    if (c.text.starts_with(" Target")) text = c.rect;
                }
                EXPECT_GE(text.x, goal.x) << "the text is no wider than the panel";
                for (const GuiButton* b :
                     {game->_ButtonCamera.get(), game->_ButtonNearFarCamera.get()})
                    EXPECT_FALSE(goal.x < b->Right() && b->Left() < goal.x + goal.w &&
                                 goal.y < b->Bottom() && b->Top() < goal.y + goal.h)
                        << "clear of the buttons";
            }
        }
    }
}

TEST_F(InGame, AtTheReferenceShapeTheHudIsWhereThePerAxisRulePutsIt) {
    eng::HeadlessPainter2D* painter = graphics->headlessPainter();
    painter->setRecording(true);
    for (auto [Wi, Hi] : {std::pair{480, 800}, std::pair{360, 600}, std::pair{720, 1200}}) {
        SCOPED_TRACE(std::to_string(Wi) + "x" + std::to_string(Hi));
        engine->setScreenSize(Wi, Hi);
        eng::LaunchValues::resetAll();
        start(GameModel::GoalAttack);
        steps(150);
        const float W = static_cast<float>(Wi), H = static_cast<float>(Hi);
        auto sx = [&](float x) { return x * W / 480.0f; };
        auto sy = [&](float y) { return y * H / 800.0f; };
        // Every place and size as x × W / 480 and y × H / 800, to the bit.
        const eng::Rect strip{0, 0, sx(480), sy(50)};
        const float dw = W * 20 / 480.0f, dh = H * 32 / 800.0f, y0 = (strip.h - dh) / 2;
        const float iw = sx(36), ih = sy(36);
        const float side = sx(64);
        const float zoomX = W - side - sx(5), zoomY = H - side - sy(140);
        const float farY = H - side - (sy(140) + side + sy(5));
        const float twoX = W - 2 * (dw + W / 480.0f) - sx(5);
        std::vector<std::pair<std::string, eng::Rect>> expected = {{"hud/scorestrip", strip}};
        auto digits = [&](float x, int n) {
            for (int i = 0; i < n; ++i, x += dw + W / 480.0f)
                expected.push_back({"digit", {x, y0, dw, dh}});
        };
        digits(twoX, 2);
        expected.push_back({"GameImge/ball1", {twoX - iw - sx(5), (strip.h - ih) / 2, iw, ih}});
        digits(sx(5), 2);
        expected.push_back({"text :", {sx(46), sy(5), sx(100), sy(50)}});
        digits(sx(54), 2);
        const float gw = sx(440), gh = sy(112);
        expected.push_back({"hud/goalpanel", {(W - gw) / 2, (H - gh) / 2, gw, gh}});
        expected.push_back({"label", {}});
        expected.push_back({"GameImge/1s", {zoomX, zoomY, side, side}});
        expected.push_back({"GameImge/2", {zoomX, farY, side, side}});
        std::vector<std::pair<std::string, eng::Rect>> drawn;
        bool inHud = false;
        for (const eng::DrawCall& c : painter->calls()) {
            inHud = inHud || c.texture == "hud/scorestrip";
            if (!inHud) continue;
            std::string what = c.kind == eng::DrawCall::Kind::Text ? "text " + c.text : c.texture;
            if (what.starts_with("counting/")) what = "digit";
            if (what.starts_with("text  Target")) {
                EXPECT_EQ(c.fontSize, Wi * 24 / 480);
                EXPECT_EQ(c.rect.w, sx(150));
                EXPECT_EQ(c.rect.h, sy(50));
                drawn.push_back({"label", {}});
                continue;
            }
            if (what == "text :") {
                EXPECT_EQ(c.fontSize, Wi * 24 / 480);
            }
            drawn.push_back({what, c.rect});
            if (what == "GameImge/2") break;
        }
        ASSERT_EQ(drawn.size(), expected.size());
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].first, expected[i].first) << i;
            EXPECT_EQ(drawn[i].second, expected[i].second) << expected[i].first;
        }
    }
}

TEST_F(InGame, TheHelpCardAndTheBannerKeepTheirShapeAndTheirEdges) {
    auto drawn = [&](const std::string& name) {
        for (const eng::UiItem& item : engine->service<eng::UiSystem>()->collect())
            if (item.object && item.object->name() == name) return item.pixels;
        ADD_FAILURE() << name << " is not drawn";
        return eng::Rect{};
    };
    for (auto [Wi, Hi] :
         {std::pair{480, 800}, std::pair{360, 600}, std::pair{720, 1200}, std::pair{1280, 720},
          std::pair{800, 480}, std::pair{2560, 1440}, std::pair{360, 640}, std::pair{1080, 2340}}) {
        SCOPED_TRACE(std::to_string(Wi) + "x" + std::to_string(Hi));
        engine->setScreenSize(Wi, Hi);
        eng::LaunchValues::resetAll();
        start(GameModel::Classic);
        steps(1);
        const float W = static_cast<float>(Wi), H = static_cast<float>(Hi);
        const float u = std::min(W / 480, H / 800);
        // The card: 300 x 230, its middle 150 up from the bottom edge, in the middle of the
        // width; its hand 96 x 120.
        const eng::Rect card = drawn("HelpCard");
        if (Wi * 800 == Hi * 480) {
            EXPECT_EQ(card, eng::toScreenPixels({90, 35, 300, 230}, Wi, Hi)) << "as per axis";
        }
        EXPECT_NEAR(card.w, 300 * u, 0.01f);
        EXPECT_NEAR(card.h, 230 * u, 0.01f);
        EXPECT_NEAR(card.x + card.w / 2, W / 2, 0.01f);
        EXPECT_NEAR(H - (card.y + card.h / 2), 150 * u, 0.01f);
        const eng::Rect hand = drawn("SwipeHint");
        EXPECT_NEAR(hand.w / hand.h, 96.0f / 120.0f, 1e-4f);
        // The message banner at rest: 440 x 96, 60 above the middle.
        GameMessageHandler::GetInstance()->ShowMessage("Game Over");
        steps(40);
        const eng::Rect banner = drawn("Ribbon");
        if (Wi * 800 == Hi * 480) {
            EXPECT_EQ(banner, eng::toScreenPixels({20, 352 + 60, 440, 96}, Wi, Hi));
        }
        EXPECT_NEAR(banner.w, 440 * u, 0.01f);
        EXPECT_NEAR(banner.h, 96 * u, 0.01f);
        EXPECT_NEAR(banner.x + banner.w / 2, W / 2, 0.01f);
        EXPECT_NEAR(banner.y + banner.h / 2, H / 2 - 60 * u, 0.01f);
    }
}

TEST_F(InGame, ATapOnTheDrawnZoomButtonOfAWideWindowTogglesZoom) {
    engine->setScreenSize(1280, 720);
    start(GameModel::Classic);
    steps(1);
    const eng::Rect r = game->_ButtonCamera->RectButton();
    EXPECT_EQ(r.w, r.h);
    const bool before = GameModel::_isCameraZoom;
    // Just left of the drawn button, where a button stretched to the width would still be.
    for (auto [x, toggles] : {std::pair{r.x - 4, false}, std::pair{r.x + r.w / 2, true}}) {
        const glm::vec2 at{x, 720 - (r.y + r.h / 2)};
        engine->input().injectTouch(0, eng::TouchPhase::Began, at);
        steps(1);
        engine->input().injectTouch(0, eng::TouchPhase::Ended, at);
        steps(1);
        EXPECT_EQ(GameModel::_isCameraZoom, toggles ? !before : before) << x;
    }
}

TEST_F(InGame, TheHelpCardHidesWhenTheGameEnds) {
    start(GameModel::Classic);
    steps(1);
    ASSERT_TRUE(PlayingGame::mHelp);
    EXPECT_TRUE(PlayingGame::mHelp->activeSelf()) << "shown at the start of the first game";
    // Running out of balls ends a classic game in the next step, and the card must go in that same
    // step.
    GameModel::_BallLeft1 = 0;
    steps(1);
    EXPECT_EQ(GameModel::_GameState, GameModel::GameStateGameCompleted);
    EXPECT_FALSE(PlayingGame::mHelp->activeSelf());
}

TEST_F(GameFixture, PendulumSwingsBackAndForthWithinItsRange) {
    // Someone looks at the scene: the swing, only seen, is kept up.
    struct Onlooker : eng::System {
        bool showsScene() const override { return true; }
    } onlooker;
    engine->addSystem(&onlooker);
    eng::GameObject& o = engine->createObject("Pennant");
    o.addComponent<eng::AngularBody2D>();
    auto& p = o.addComponent<pendulam>();
    p.velocityThreshHolde = 60;
    p.oneSideRangeInAngle = 20;
    float lowest = 0, highest = 0;
    int turns = 0;
    bool way = p.mRotationWay;
    for (int i = 0; i < 600; ++i) {
        steps(1);
        float z = o.transform().eulerAngles().z;
        if (z > 180) z -= 360;
        lowest = std::min(lowest, z);
        highest = std::max(highest, z);
        turns += p.mRotationWay != way;
        way = p.mRotationWay;
    }
    EXPECT_GT(turns, 4) << "it keeps turning back";
    EXPECT_GT(lowest, -25.0f);
    EXPECT_LT(highest, 25.0f);
    EXPECT_LT(lowest, -15.0f);
    EXPECT_GT(highest, 15.0f);
    engine->removeSystem(&onlooker);
}

TEST_F(InGame, PauseShowsThePromotionPictureWhenThereIsOne) {
    start(GameModel::Classic);
    eng::GameObject& handler = engine->createObject(TextureLoader::HANDLER_OBJECT);
    handler.setTag(TextureLoader::HANDLER_TAG);  // the dialog finds the promotion by its tag
    auto& promo = handler.addComponent<TextureLoader>();
    eng::Image* image = nullptr;  // in the hidden dialog, which find does not see
    for (const auto& o : engine->objects())
        if (o->name() == "advertisementResume") image = o->getComponent<eng::Image>();
    ASSERT_NE(image, nullptr);
    const eng::TexturePtr fallback = image->sprite();
    ASSERT_TRUE(fallback);
    engine->input().injectBack();
    steps(1);
    EXPECT_EQ(image->sprite(), fallback) << "no picture yet: the dialog keeps its own";
    // Closes the dialog by hand, so that the second back press opens it afresh and picks up the
    // picture set below.
    engine->find("GamePausedDialog")->setActive(false);
    // 4 by 4 pixels at four bytes each take exactly the 64 bytes given.
    promo.mLoadedTexture =
        eng::Texture::fromPixels(4, 4, std::vector<std::uint8_t>(64, 200), "promo");
    engine->input().injectBack();
    steps(1);
    EXPECT_EQ(image->sprite(), promo.mLoadedTexture);
}
