// Scene graph, lifecycle and frame-loop order of the engine.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Ref.h"

using namespace eng;

namespace {

// Pins down when the engine calls a component's hooks and which objects its lookups can see, by
// driving an Engine one frame at a time. Recorder components append their hook names to a log that
// SceneFixture owns and publishes through this pointer, so a test can compare the exact order of
// calls as a list of strings. Most of the frames last kFixedStep, which gives one fixed step
// followed by one frame pass. The tests at the end check step counting, the clock and stale
// references without the fixture.
std::vector<std::string>* gLog = nullptr;

// Writes every hook it receives into the shared log as "<name>.<hook>".
class Recorder : public Component {
  public:
    explicit Recorder(std::string n) : name(std::move(n)) {}
    std::string name;
    void awake() override { say("awake"); }
    void start() override { say("start"); }
    void fixedUpdate() override { say("fixed"); }
    void update() override { say("update"); }
    void onGui() override { say("gui"); }
    void onEnable() override { say("enable"); }
    void onDisable() override { say("disable"); }
    void onDestroy() override { say("destroy"); }

  private:
    void say(const char* hook) {
        // Hooks that arrive while no log is published are dropped; the fixture's teardown relies
        // on this.
        if (gLog) gLog->push_back(name + "." + hook);
    }
};

// Finds its neighbour in awake: proves awake runs after the whole scene is built.
class Finder : public Component {
  public:
    bool found = false;
    void awake() override { found = Engine::instance().find("Later") != nullptr; }
};

class Marker : public Component {};

struct SceneFixture : ::testing::Test {
    std::vector<std::string> log;
    // Declared after log, so the engine and its components are destroyed while log still exists.
    Engine engine;
    SceneFixture() { gLog = &log; }
    // This body runs before the members are destroyed, so hooks called while the engine goes down
    // find a null pointer and are not recorded.
    ~SceneFixture() override { gLog = nullptr; }
    void clearLog() { log.clear(); }
};

}  // namespace

TEST_F(SceneFixture, AwakeAfterBuildThenStartBeforeFirstStepThenFrameOrder) {
    engine.registerScene("A", [](Engine& e) {
        // First is created before the object it looks for, so found is true only if awake waits
        // until the builder has finished.
        e.createObject("First").addComponent<Finder>();
        e.createObject("Later").addComponent<Recorder>("r");
    });
    ASSERT_TRUE(engine.loadSceneNow("A"));
    EXPECT_TRUE(engine.find("First")->getComponent<Finder>()->found);
    // Loading alone wakes and enables; start is left for the first frame, where it comes ahead of
    // the fixed step.
    EXPECT_EQ(log, (std::vector<std::string>{"r.awake", "r.enable"}));
    clearLog();
    engine.frame(kFixedStep);
    EXPECT_EQ(log, (std::vector<std::string>{"r.start", "r.fixed", "r.update", "r.gui"}));
}

TEST_F(SceneFixture, FindSeesActiveObjectsOnlyAndComponentLookupSeesInactiveChildren) {
    GameObject& root = engine.createObject("Root");
    GameObject& child = engine.createObject("Child", &root);
    GameObject& grandchild = engine.createObject("Grandchild", &child);
    grandchild.addComponent<Marker>();
    grandchild.setTag("Goal");
    // Only the middle object is switched off; the grandchild's own flag stays on, so its being
    // hidden comes from its parent.
    child.setActive(false);

    EXPECT_EQ(engine.find("Root"), &root);
    EXPECT_EQ(engine.find("Child"), nullptr);
    EXPECT_EQ(engine.find("Grandchild"), nullptr) << "an active child of a hidden parent is hidden";
    EXPECT_EQ(engine.findWithTag("Goal"), nullptr);
    // Searches that begin at an object, by component or by child path, go through inactive
    // children, unlike the engine-wide ones above.
    EXPECT_NE(root.getComponentInChildren<Marker>(), nullptr);
    EXPECT_EQ(root.findChild("Child/Grandchild"), &grandchild);

    child.setActive(true);
    EXPECT_EQ(engine.findWithTag("Goal"), &grandchild);
    EXPECT_EQ(engine.findPath("Root/Child/Grandchild"), &grandchild);
    // The engine's lookup must follow a rename at once: the old name stops matching and the new
    // one works without a frame in between.
    root.setName("Renamed");
    EXPECT_EQ(engine.find("Root"), nullptr);
    EXPECT_EQ(engine.find("Renamed"), &root);
}

TEST_F(SceneFixture, HiddenObjectWakesWhenFirstShown) {
    GameObject& dialog = engine.createObject("Dialog");
    // The object is hidden before the component is added, so awake has to be held back and not
    // merely undone.
    dialog.setActive(false);
    dialog.addComponent<Recorder>("d");
    engine.frame(kFixedStep);
    EXPECT_TRUE(log.empty()) << "a hidden component neither wakes nor runs";
    dialog.setActive(true);
    engine.frame(kFixedStep);
    EXPECT_EQ(log, (std::vector<std::string>{"d.awake", "d.enable", "d.start", "d.fixed",
                                             "d.update", "d.gui"}));
    clearLog();
    dialog.setActive(false);
    engine.frame(kFixedStep);
    EXPECT_EQ(log, (std::vector<std::string>{"d.disable"}));
}

TEST_F(SceneFixture, AComponentHiddenOrDisabledBeforeItsStartStartsWhenBackAfterQuietFrames) {
    // Awake and queued for its start, then hidden (or disabled) before the next frame: it
    // starts in the first frame after it is back, however many frames went by meanwhile.
    for (const bool disable : {false, true}) {
        SCOPED_TRACE(disable ? "disabled" : "hidden");
        GameObject& panel = engine.createObject("Panel");
        auto& rec = panel.addComponent<Recorder>("p");
        if (disable)
            rec.setEnabled(false);
        else
            panel.setActive(false);
        for (int i = 0; i < 3; ++i) engine.frame(kFixedStep);
        clearLog();
        if (disable)
            rec.setEnabled(true);
        else
            panel.setActive(true);
        engine.frame(kFixedStep);
        EXPECT_EQ(
            log, (std::vector<std::string>{"p.enable", "p.start", "p.fixed", "p.update", "p.gui"}));
        engine.destroy(panel);
        engine.frame(kFixedStep);
        clearLog();
    }
}

namespace {
// A kind with none of the passes' hooks, and one of its kind that has one of them.
class Quiet : public Component {
  public:
    void start() override {
        if (gLog) gLog->push_back("quiet.start");
    }
};
class LaterVoice : public Quiet {
  public:
    void update() override {
        if (gLog) gLog->push_back("voice.update");
    }
};
class Still : public Component {};
}  // namespace

TEST_F(SceneFixture, AKindLackingAHookLeavesThatPassAndOthersOfTheirOwnKindStayInIt) {
    // The quiet ones are found to lack the hooks and are left out from then on; the recorder
    // after them keeps its place, and so does a later kind built on the quiet one.
    engine.createObject("Q1").addComponent<Quiet>();
    engine.createObject("R").addComponent<Recorder>("r");
    engine.createObject("Q2").addComponent<Quiet>();
    engine.frame(kFixedStep);
    engine.frame(kFixedStep);
    EXPECT_EQ(log, (std::vector<std::string>{"r.awake", "r.enable", "quiet.start", "r.start",
                                             "quiet.start", "r.fixed", "r.update", "r.gui",
                                             "r.fixed", "r.update", "r.gui"}));
    clearLog();
    engine.createObject("Q3").addComponent<Quiet>();
    engine.createObject("V").addComponent<LaterVoice>();
    engine.createObject("R2").addComponent<Recorder>("r2");
    engine.frame(kFixedStep);
    EXPECT_EQ(log, (std::vector<std::string>{"r2.awake", "r2.enable", "quiet.start", "quiet.start",
                                             "r2.start", "r.fixed", "r2.fixed", "r.update",
                                             "voice.update", "r2.update", "r.gui", "r2.gui"}));
    // One more of a kind known to lack some hooks joins the pass of the hook it has, and a
    // new kind found lacking that hook takes no other kind out of it.
    engine.createObject("V2").addComponent<LaterVoice>();
    engine.createObject("S").addComponent<Still>();
    for (int frame = 0; frame < 2; ++frame) {
        clearLog();
        engine.frame(kFixedStep);
        EXPECT_EQ(std::count(log.begin(), log.end(), "voice.update"), 2) << "frame " << frame;
        EXPECT_EQ(std::count(log.begin(), log.end(), "r.update"), 1) << "frame " << frame;
    }
}

namespace {
// Runs an action in its fixed step, once.
class Switch : public Component {
  public:
    std::function<void()> action;
    void fixedUpdate() override {
        if (gLog) gLog->push_back("switch.fixed");
        if (action) std::exchange(action, nullptr)();
    }
};
}  // namespace

TEST_F(SceneFixture, ObjectsShownOrHiddenDuringAPassRunInItIfTheyComeLater) {
    // In creation order: Early, Self, Switch, Late, Later, Last. The switch shows Early
    // (before it: its turn in this pass is gone) and Late, hides Later, and Self hides
    // itself while the switch runs after it; Last still runs.
    GameObject& early = engine.createObject("Early");
    early.addComponent<Recorder>("early");
    GameObject& self = engine.createObject("Self");
    self.addComponent<Recorder>("self");
    auto& sw = engine.createObject("Switch").addComponent<Switch>();
    GameObject& late = engine.createObject("Late");
    late.addComponent<Recorder>("late");
    GameObject& later = engine.createObject("Later");
    later.addComponent<Recorder>("later");
    engine.createObject("Last").addComponent<Recorder>("last");
    early.setActive(false);
    late.setActive(false);
    engine.frame(kFixedStep);
    engine.frame(kFixedStep);  // Early and Late wake and start once shown, the others have
    clearLog();
    sw.action = [&] {
        early.setActive(true);
        self.setActive(false);
        late.setActive(true);
        later.setActive(false);
    };
    engine.frame(kFixedStep);
    const std::vector<std::string> fixed = [&] {
        std::vector<std::string> f;
        for (const std::string& l : log)
            if (l.ends_with(".fixed")) f.push_back(l);
        return f;
    }();
    EXPECT_EQ(fixed, (std::vector<std::string>{"self.fixed", "switch.fixed", "last.fixed"}))
        << "Early and Late are shown but have not started: they start next frame";
    clearLog();
    engine.frame(kFixedStep);
    EXPECT_EQ(log, (std::vector<std::string>{"early.fixed", "switch.fixed", "late.fixed",
                                             "last.fixed", "early.update", "late.update",
                                             "last.update", "early.gui", "late.gui", "last.gui"}));
    // Shown again after they started: the one after the switch runs in the same pass.
    clearLog();
    sw.action = [&] {
        early.setActive(false);
        early.setActive(true);
        late.setActive(false);
        self.setActive(true);
        later.setActive(true);
    };
    engine.frame(kFixedStep);
    std::vector<std::string> got;
    for (const std::string& l : log)
        if (l.ends_with(".fixed")) got.push_back(l);
    EXPECT_EQ(got, (std::vector<std::string>{"early.fixed", "switch.fixed", "later.fixed",
                                             "last.fixed"}));
}

TEST_F(SceneFixture, WhatOnlyLooksIsKeptUpWhileSomeoneLooksAtTheScene) {
    struct Onlooker : System {
        bool showsScene() const override { return true; }
    } onlooker;
    GameObject& flag = engine.createObject("Flag");
    flag.addComponent<Recorder>("flag").setOnlyLooks(true);
    engine.createObject("Ball").addComponent<Recorder>("ball");
    engine.frame(kFixedStep);
    EXPECT_EQ(log, (std::vector<std::string>{"flag.awake", "flag.enable", "ball.awake",
                                             "ball.enable", "flag.start", "ball.start",
                                             "ball.fixed", "ball.update", "ball.gui"}))
        << "no one looks: the flag wakes and starts, and runs no pass";
    clearLog();
    engine.addSystem(&onlooker);
    engine.frame(kFixedStep);
    EXPECT_EQ(log, (std::vector<std::string>{"flag.fixed", "ball.fixed", "flag.update",
                                             "ball.update", "flag.gui", "ball.gui"}));
    clearLog();
    engine.removeSystem(&onlooker);
    engine.frame(kFixedStep);
    EXPECT_EQ(log, (std::vector<std::string>{"ball.fixed", "ball.update", "ball.gui"}));
}

TEST_F(SceneFixture, DestructionIsDeferredToTheEndOfTheFrameAndRefsGoUnset) {
    GameObject& ball = engine.createObject("Ball");
    GameObject& shadow = engine.createObject("Shadow", &ball);
    auto& rec = ball.addComponent<Recorder>("ball");
    // The raw references ball and rec must not be used once the object is gone; a Ref can still be
    // asked whether its target exists.
    Ref<GameObject> ballRef = &ball;
    Ref<Recorder> recRef = &rec;
    Ref<GameObject> shadowRef = &shadow;
    engine.frame(kFixedStep);
    clearLog();

    engine.destroy(ball);
    EXPECT_TRUE(ballRef.isSet()) << "still there until the end of the frame";
    EXPECT_EQ(engine.find("Ball"), nullptr) << "but no longer found";
    // The end of this frame removes the object. The single log entry shows that it got no step
    // before that, and no disable hook either.
    engine.frame(kFixedStep);
    EXPECT_EQ(log, (std::vector<std::string>{"ball.destroy"}))
        << "a pending object gets no more steps";
    EXPECT_FALSE(ballRef.isSet());
    EXPECT_FALSE(recRef.isSet());
    EXPECT_FALSE(shadowRef.isSet()) << "children go with their parent";
    EXPECT_EQ(recRef.get(), nullptr);
    EXPECT_EQ(engine.objectCount(), 0u);

    // A new object reusing the freed slot is not reached through the old reference.
    GameObject& other = engine.createObject("Other");
    EXPECT_FALSE(ballRef.isSet());
    // With equal handles, the old reference would lead to the new object.
    EXPECT_NE(other.handle(), ballRef.handle());
}

namespace {
// Takes another object with it when it goes.
class Companion : public Component {
  public:
    GameObject* other = nullptr;
    void onDestroy() override {
        if (gLog) gLog->push_back("companion.destroy");
        if (other) Engine::instance().destroy(*other);
    }
};
}  // namespace

TEST_F(SceneFixture, AnObjectDestroyedByAnotherOnesOnDestroyGoesWithItsOwnOnDestroy) {
    GameObject& cart = engine.createObject("Cart");
    GameObject& horse = engine.createObject("Horse");
    GameObject& saddle = engine.createObject("Saddle", &horse);
    auto& rec = horse.addComponent<Recorder>("horse");
    saddle.addComponent<Recorder>("saddle");
    cart.addComponent<Companion>().other = &horse;
    engine.frame(kFixedStep);
    Ref<Recorder> horseRef = &rec;
    clearLog();
    engine.destroy(cart);
    engine.frame(kFixedStep);
    // Removed before the frame's drawing, like the cart.
    EXPECT_EQ(log, (std::vector<std::string>{"horse.fixed", "saddle.fixed", "horse.update",
                                             "saddle.update", "companion.destroy", "horse.destroy",
                                             "saddle.destroy"}));
    EXPECT_FALSE(horseRef.isSet());
    EXPECT_EQ(engine.objectCount(), 0u);
    clearLog();
    engine.frame(kFixedStep);
    EXPECT_TRUE(log.empty()) << "nothing of them is left in the passes";
}

TEST_F(SceneFixture, SceneLoadIsDeferredAndKeepsPersistentObjects) {
    engine.registerScene("Menu", [](Engine& e) { e.createObject("MenuPanel"); });
    engine.registerScene("Game", [](Engine& e) { e.createObject("Court"); });
    ASSERT_TRUE(engine.loadSceneNow("Menu"));
    GameObject& music = engine.createObject("AudioBgMusic");
    engine.createObject("Track", &music);
    music.addComponent<Recorder>("music");
    // Only the root is marked; Track has no mark of its own and must survive through its parent.
    engine.keepAcrossLoads(music);
    Ref<GameObject> panel = engine.find("MenuPanel");

    engine.loadScene("Game");
    EXPECT_EQ(engine.sceneName(), "Menu") << "nothing changes before the end of the frame";
    EXPECT_TRUE(panel.isSet());
    engine.frame(kFixedStep);
    EXPECT_EQ(engine.sceneName(), "Game");
    EXPECT_FALSE(panel.isSet());
    EXPECT_NE(engine.find("Court"), nullptr);
    EXPECT_NE(engine.find("AudioBgMusic"), nullptr);
    EXPECT_NE(engine.find("Track"), nullptr) << "children of a kept object are kept";
    // Finding the object again could also mean that it was rebuilt; the absence of a destroy entry
    // shows that it was never torn down.
    EXPECT_EQ(std::count(log.begin(), log.end(), "music.destroy"), 0);

    engine.loadScene("Nowhere");  // unknown: logged and ignored
    engine.frame(kFixedStep);
    EXPECT_EQ(engine.sceneName(), "Game");
}

TEST_F(SceneFixture, TemplatesBuildFreshObjectsThatWakeAtOnce) {
    int built = 0;
    // The builder runs once for each instantiate, and the counter puts a number into the
    // recorder's name, so the log tells the two objects apart.
    Template ball{[&](Engine& e) -> GameObject& {
        ++built;
        GameObject& o = e.createObject("Ball");
        o.addComponent<Recorder>("ball" + std::to_string(built));
        return o;
    }};
    GameObject& a = engine.instantiate(ball);
    GameObject& b = engine.instantiate(ball);
    EXPECT_NE(&a, &b);
    EXPECT_EQ(built, 2);
    // No frame has run yet, so awake and enable were called by instantiate itself, the first
    // object's before the second was built.
    EXPECT_EQ(log, (std::vector<std::string>{"ball1.awake", "ball1.enable", "ball2.awake",
                                             "ball2.enable"}));
}

TEST_F(SceneFixture, ObjectCreatedDuringAStepStartsBeforeItsFirstStep) {
    class Spawner : public Component {
      public:
        bool spawned = false;
        void fixedUpdate() override {
            // Without this guard each fixed step would add another recorder, and the second
            // frame's log would mix several objects.
            if (spawned) return;
            spawned = true;
            Engine::instance().createObject("Spawned").addComponent<Recorder>("s");
        }
    };
    engine.createObject("Spawner").addComponent<Spawner>();
    engine.frame(kFixedStep);
    EXPECT_EQ(log,
              (std::vector<std::string>{"s.awake", "s.enable", "s.start", "s.update", "s.gui"}))
        << "the spawned component joins from the frame pass on, never without start";
    clearLog();
    engine.frame(kFixedStep);
    // From its second frame on, the object takes part in the fixed step as well, and start is not
    // repeated.
    EXPECT_EQ(log, (std::vector<std::string>{"s.fixed", "s.update", "s.gui"}));
}

TEST_F(SceneFixture, EulerAnglesRoundTripInZeroTo360) {
    struct Case {
        glm::vec3 in, expected;
    };
    // Each axis is brought into the range from 0 up to but not including 360: -90 becomes 270, 370
    // becomes 10 and -10 becomes 350.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},       {{0, 90, 0}, {0, 90, 0}},      {{0, -90, 0}, {0, 270, 0}},
        {{30, 45, 60}, {30, 45, 60}}, {{-10, 370, 0}, {350, 10, 0}},
    };
    GameObject& o = engine.createObject("O");
    for (const Case& c : cases) {
        o.transform().setEulerAngles(c.in);
        const glm::vec3 e = o.transform().eulerAngles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(e[i], c.expected[i], 1e-3)
                << "axis " << i << " of (" << c.in.x << "," << c.in.y << "," << c.in.z << ")";
            // The tolerance above would accept -0.0005 for 0; this range check does not.
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
        }
    }
}

TEST_F(SceneFixture, ChildKeepsWorldPlacementWhenReparented) {
    GameObject& parent = engine.createObject("P");
    parent.transform().setPosition({0, 0, 10});
    parent.transform().setEulerAngles({0, 90, 0});
    GameObject& child = engine.createObject("C");
    child.transform().setPosition({1, 2, 3});
    // The parent stands at z = 10 and is turned by 90 degrees, so the child's local placement has
    // to be worked out anew for its world position to stay at (1, 2, 3).
    child.setParent(&parent);
    EXPECT_NEAR(glm::distance(child.transform().position(), glm::vec3(1, 2, 3)), 0.0f, 1e-4);
    parent.transform().setPosition({0, 0, 20});
    // The parent moved 10 along z without turning, so the child follows by the same amount: 3 + 10
    // = 13.
    EXPECT_NEAR(glm::distance(child.transform().position(), glm::vec3(1, 2, 13)), 0.0f, 1e-4);
    parent.setParent(&child);  // a cycle is refused
    EXPECT_EQ(parent.parent(), nullptr);
}

TEST(FixedStepper, TurnsElapsedTimeIntoCappedSteps) {
    struct Case {
        std::vector<double> frames;
        std::vector<int> steps;
    };
    // A step lasts 0.02 s and what is left over carries into the next frame. With frames of 1/60
    // s, the first 0.0167 gives no step, the second makes 0.0333 and gives one, and the 0.0133
    // left plus 0.0167 gives another. A negative time adds nothing.
    const Case cases[] = {
        {{0.02, 0.02, 0.02}, {1, 1, 1}},
        {{0.01, 0.01, 0.01, 0.01}, {0, 1, 0, 1}},
        {{1.0 / 60, 1.0 / 60, 1.0 / 60}, {0, 1, 1}},
        {{0.05}, {2}},
        {{5.0, 0.02}, {kMaxStepsPerFrame, 1}},  // a stall is not caught up later
        {{-1.0, 0.02}, {0, 1}},
    };
    for (const Case& c : cases) {
        // Each case needs its own stepper, or time left over from the previous case would shift
        // its counts.
        FixedStepper s;
        for (std::size_t i = 0; i < c.frames.size(); ++i)
            EXPECT_EQ(s.advance(c.frames[i]), c.steps[i])
                << "frame " << i << " of a case starting " << c.frames[0];
    }
}

TEST(Time, FixedStepTimeInsideStepsAndFrameTimeOutside) {
    EngineConfig config;
    config.headless = false;  // real elapsed time drives the steps
    Engine engine(config);
    class Clock : public Component {
      public:
        std::vector<double> fixed, frame;
        void fixedUpdate() override { fixed.push_back(Engine::instance().time()); }
        void update() override { frame.push_back(Engine::instance().time()); }
    };
    auto& c = engine.createObject("Clock").addComponent<Clock>();
    // 0.05 s holds two whole steps. Each step sees its own time, 0.02 and then 0.04, while update
    // sees the full 0.05.
    engine.frame(0.05);
    // Stops the test here when the count is wrong, because the lines below index both entries.
    ASSERT_EQ(c.fixed.size(), 2u);
    EXPECT_DOUBLE_EQ(c.fixed[0], 0.02);
    EXPECT_DOUBLE_EQ(c.fixed[1], 0.04);
    EXPECT_DOUBLE_EQ(c.frame.at(0), 0.05);
}

TEST(Handles, AReferenceFromAnEarlierEngineNeverResolvesInALaterOne) {
    // Declared outside the block so that it outlives the engine whose object it refers to.
    Ref<GameObject> stale;
    {
        Engine first;
        stale = &first.createObject("Dialog");
        EXPECT_TRUE(stale.isSet());
    }
    Engine second;
    second.createObject("Other");  // takes the same slot in the new engine's table
    // A matching slot is not enough for the reference to resolve: it must also belong to the
    // engine that is alive now.
    EXPECT_FALSE(stale.isSet());
    EXPECT_EQ(stale.get(), nullptr);
}
