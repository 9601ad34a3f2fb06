// The hoop and floor triggers' rules, the audio players and the message banners.
#include "GameFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/UiBuild.h"
#include "gameplay/PlayingGame.h"
#include "gameplay/Triggers.h"
#include "screens/AudioPlayers.h"
#include "screens/GameMessageHandler.h"

namespace {

// A post and a floor without a physics scene. The tests call onTriggerEnter themselves, so the
// order and number of contacts are exactly what each test writes down.
struct CourtRules : GameFixture {
    BallInPost* post = nullptr;
    FloorCollider* floor = nullptr;
    CourtRules() {
        // This switch must be on for the players to trace a sound. It is static and outlives the
        // test, so the destructor turns it off again.
        BackgroundMusicHandler::mIsSoundEnabled = true;
        makeAudioPlayers(*engine);
        post = &engine->createObject("Post").addComponent<BallInPost>();
        floor = &engine->createObject("FloorTrigger").addComponent<FloorCollider>();
        PlayingGame::mHelp = &engine->createObject("HelpCanvas");
    }
    ~CourtRules() override {
        BackgroundMusicHandler::mIsSoundEnabled = false;
        // The static pointer refers to an object made by this test's engine, so it is cleared
        // before a later test could follow it.
        PlayingGame::mHelp = nullptr;
    }
    // The one-shot clips in the order they were played, over the whole test so far.
    std::vector<int> clipsPlayed() {
        std::vector<int> clips;
        for (const auto& s : traced("sound"))
            if (s["source"] == "OneShotPlayer") clips.push_back(s["clip"].get<int>());
        return clips;
    }
};

}  // namespace

TEST_F(CourtRules, ScoredBallSoundsAtEveryBounceAndMissedBallCostsOneBall) {
    eng::GameObject& scorer = engine->createObject("Ball");
    post->onTriggerEnter(scorer);
    // The name carries the ball's state between the two triggers: the post turns "Ball" into
    // "Ball_Touched", and the floor turns an untouched ball into "Used". The floor takes a ball
    // from the player only for the first kind of contact, never for a touched or used one.
    EXPECT_EQ(scorer.name(), "Ball_Touched");
    EXPECT_EQ(GameModel::_TotalScore, 10);
    EXPECT_FALSE(PlayingGame::mHelp->activeSelf()) << "the first basket hides the help";
    for (int i = 0; i < 3; ++i) floor->onTriggerEnter(scorer);
    EXPECT_EQ(GameModel::_BallLeft1, 4);

    eng::GameObject& misser = engine->createObject("Ball");
    for (int i = 0; i < 3; ++i) floor->onTriggerEnter(misser);
    EXPECT_EQ(misser.name(), "Used");
    EXPECT_EQ(GameModel::_BallLeft1, 3) << "however often it bounces";
    // A used ball still scores, but the ball it cost is not given back.
    post->onTriggerEnter(misser);  // then drops through the hoop after all
    EXPECT_EQ(GameModel::_TotalScore, 20);
    EXPECT_EQ(GameModel::_BallLeft1, 3);
    // The first 0 is the scorer's basket and the next three 2s its bounces. The misser adds a
    // single 2 for three contacts, then a 0 for its late basket.
    EXPECT_EQ(clipsPlayed(), (std::vector<int>{0, 2, 2, 2, 2, 0}));
}

TEST_F(CourtRules, BasketsCountOnlyWhilePlayingAndGoalsLeftNeverGoBelowZero) {
    GameModel::_GamePlayMode = GameModel::GoalAttack;
    // One goal is left and two baskets follow, so a plain decrement would end at -1. The score
    // counts both: 2 x 10 = 20.
    GameModel::_BallScored = 1;
    eng::GameObject& a = engine->createObject("Ball");
    post->onTriggerEnter(a);
    post->onTriggerEnter(a);  // the same ball again, up and down through the ring
    EXPECT_EQ(GameModel::_BallScored, 0);
    EXPECT_EQ(GameModel::_TotalScore, 20);

    // A different switch from BackgroundMusicHandler::mIsSoundEnabled: it silences the post alone.
    // The basket below still scores, which takes the total from 20 to 30.
    GameModel::_isSoundEnabled = false;
    post->onTriggerEnter(a);
    floor->onTriggerEnter(a);
    EXPECT_EQ(clipsPlayed(), (std::vector<int>{0, 0, 2}))
        << "a silent basket, the floor still sounds";

    GameModel::_GameState = GameModel::GameStateGameCompleted;
    eng::GameObject& late = engine->createObject("Ball");
    // The total stays at the 30 reached above. The ball keeps its name, so the floor then treats
    // it as a miss; it is the first miss in this test, hence 4 - 1 = 3.
    post->onTriggerEnter(late);
    EXPECT_EQ(GameModel::_TotalScore, 30);
    EXPECT_EQ(late.name(), "Ball") << "after the end a basket adds nothing";
    floor->onTriggerEnter(late);
    EXPECT_EQ(GameModel::_BallLeft1, 3) << "a miss costs a ball even after the end";
}

TEST_F(CourtRules, SoundSwitchAndOneShotIndices) {
    OneShotAudioPlayer* shots = OneShotAudioPlayer::getInstance();
    ASSERT_NE(shots, nullptr);
    shots->PlayOneShot(9);  // outside the list: nothing, no failure
    // With the switch off, the request for clip 1 is dropped and not kept for later: after
    // switching on, only the two new calls are traced.
    BackgroundMusicHandler::mIsSoundEnabled = false;
    shots->PlayOneShot(1);
    BackgroundMusicHandler::mIsSoundEnabled = true;
    shots->PlayOneShot(1);
    shots->PlayOneShot(3);
    EXPECT_EQ(clipsPlayed(), (std::vector<int>{1, 3}));
    auto* source = shots->gameObject().getComponent<eng::AudioSource>();
    ASSERT_TRUE(source->clip());
    // Both effects go through one AudioSource, so its clip is that of the last call, index 3.
    EXPECT_EQ(source->clip()->name(), "sound/gameover") << "the second effect replaced the first";
}

TEST_F(CourtRules, BackgroundMusicFollowsTheStoredTrack) {
    auto* music = engine->find("AudioBgMusic")->getComponent<BackgroundMusicHandler>();
    // Reads the trace afresh at each call, so every expected list holds all tracks started so far.
    auto tracks = [&] {
        std::vector<int> t;
        for (const auto& s : traced("sound"))
            if (s["source"] == "AudioBgMusic") t.push_back(s["clip"].get<int>());
        return t;
    };
    BackgroundMusicHandler::mIsSoundEnabled = false;
    music->PlayBackgroundMusic(0, true);
    EXPECT_TRUE(tracks().empty()) << "silent until the player turns sound on";
    EXPECT_FALSE(music->IsPlaying());
    BackgroundMusicHandler::mIsSoundEnabled = true;
    music->PlayBackgroundMusic(0, true);  // no "MusicIndex": track 2 whatever the index
    EXPECT_EQ(tracks(), (std::vector<int>{2}));
    EXPECT_TRUE(music->IsPlaying());
    engine->prefs().setInt("MusicIndex", 0);
    // Changing the track takes two ordinary calls. This one finds track 2 playing and stops it;
    // the next one starts track 0.
    music->PlayBackgroundMusic(0, true);
    EXPECT_FALSE(music->IsPlaying()) << "the first call only stops the old track";
    music->PlayBackgroundMusic(0, true);
    EXPECT_EQ(tracks(), (std::vector<int>{2, 0}));
    // The forced call changes the track at once and takes its own argument: "MusicIndex" is still
    // 0, yet track 1 starts.
    music->PlayBackgroundMusicForcefully(1, true);
    EXPECT_EQ(tracks(), (std::vector<int>{2, 0, 1}));
    BackgroundMusicHandler::mIsSoundEnabled = false;
    // While the switch is off even a forced call starts nothing, and it leaves track 1 in place,
    // to be heard again when the switch returns.
    music->PlayBackgroundMusicForcefully(2, true);
    EXPECT_EQ(tracks().size(), 3u);
    EXPECT_FALSE(music->IsPlaying()) << "not playing while the switch is off";
    BackgroundMusicHandler::mIsSoundEnabled = true;
    EXPECT_TRUE(music->IsPlaying()) << "track 1 went on";
}

TEST_F(GameFixture, BannersRestartOnASecondMessageAndReportTheirEnd) {
    EXPECT_FALSE(GameMessageHandler1::IsVisible()) << "a banner never found is not visible";
    makeMessageBanner<GameMessageHandler>(*engine, "GameMessage", 20, 60);
    steps(1);
    ASSERT_NE(GameMessageHandler::GetInstance(), nullptr);
    EXPECT_FALSE(GameMessageHandler::IsVisible()) << "hidden until a message";
    int ends = 0;
    GameMessageHandler::_EventMsgAnimCompleted.add("count", [&] { ++ends; });
    GameMessageHandler::GetInstance()->ShowMessage("Game Over");
    // Without a restart the first animation would end within 120 steps of its message, which is 70
    // steps after the second one. No end after 100 further steps, then one by 120, shows that the
    // count began again.
    steps(50);
    GameMessageHandler::GetInstance()->ShowMessage("Time Over");
    EXPECT_TRUE(GameMessageHandler::IsVisible());
    steps(100);
    EXPECT_EQ(ends, 0) << "the second message restarted the animation";
    steps(20);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(GameMessageHandler::IsVisible());
    const auto texts = traced("text");
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.back()["text"], "Time Over");

    // Drops the subscribers, so the 120 steps that follow run the animation to its end without
    // adding to the count.
    GameMessageHandler::ResetEvent();
    GameMessageHandler::GetInstance()->ShowMessage("Game Over");
    steps(120);
    EXPECT_EQ(ends, 1) << "after ResetEvent the end only hides the banner";
    EXPECT_FALSE(GameMessageHandler::IsVisible());
    // Static, so it is cleared before the engine that owns the panel goes away.
    GameMessageHandler::mPanel = nullptr;
}
