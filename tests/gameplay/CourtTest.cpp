// Moving court objects and the cameras' idle sweep.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/LaunchValues.h"
#include "gameplay/CameraControllers.h"
#include "gameplay/CourtMovers.h"
#include "gameplay/GameModel.h"

namespace {

// Runs the court's movers and the idle camera sweep on a bare engine, without assets or a loaded
// scene, and counts steps to find where each leg of a cycle ends. Speeds are distances per step,
// so a leg's length over its speed gives its steps. The movers read the game state and the
// distance step from static values, which are reset before and after each test so that none leaks
// into the next.
struct Court : ::testing::Test {
    eng::Engine engine;
    Court() { eng::LaunchValues::resetAll(); }
    ~Court() override { eng::LaunchValues::resetAll(); }
    void steps(int n) {
        for (int i = 0; i < n; ++i) engine.frame(eng::kFixedStep);
    }
};

}  // namespace

TEST_F(Court, HoopCycleTurnsTheCameraAndComesBackExactly) {
    eng::GameObject& cam = engine.createObject("Main Camera");
    cam.setTag("MainCamera");
    eng::GameObject& hoop = engine.createObject("Hoop");
    auto& net = hoop.addComponent<NetMovement>();
    // At 0.25 a step, the 1.0 to the right takes 4 steps, the 2.0 across to the left 8, the way
    // back to the centre 4 and the 0.5 upwards 2.
    net._SpeedX = 0.25f;
    net._HorizontalDistance = 1.0f;
    net._VerticalDistance = 0.5f;
    engine.frame(eng::kFixedStep);  // wakes it (and runs its first step)
    // Redo from a clean start so the legs are counted from step one.
    hoop.transform().setPosition({0, 0, 5});
    cam.transform().setEulerAngles({10, 0, 0});
    // Waking it again makes it take the new position as its centre and the new camera angles as
    // its starting rotation.
    net.awake();

    struct Leg {
        int steps;
        float x;
        NetMovement::NetDirection next;
        float yaw;
    };
    // The camera's yaw changes by 0.02 a step along with the hoop: 4 steps give 0.08, 8 back give
    // -0.08, and 4 more return it to 0.
    const Leg legs[] = {
        {4, 1.0f, NetMovement::Left, 0.08f},
        {8, -1.0f, NetMovement::HoriZontal, -0.08f},
        {4, 0.0f, NetMovement::Up, 0.0f},
    };
    for (const Leg& leg : legs) {
        steps(leg.steps);
        EXPECT_NEAR(hoop.transform().position().x, leg.x, 1e-5);
        EXPECT_EQ(net._direction, leg.next);
        EXPECT_NEAR(net._CameraRotation.y, leg.yaw, 1e-4);
    }
    // An exact comparison: steps that only added up would let rounding errors shift the hoop a
    // little more each cycle.
    EXPECT_EQ(hoop.transform().position(), glm::vec3(0, 0, 5)) << "set exactly to its centre";
    steps(2);  // up by 0.5: ends the Up leg
    EXPECT_EQ(net._direction, NetMovement::Bottom);
    EXPECT_FLOAT_EQ(hoop.transform().position().z, 5.0f) << "z never changes";

    GameModel::_GameState = GameModel::GameStateGameCompleted;
    const glm::vec3 paused = hoop.transform().position();
    steps(5);
    EXPECT_EQ(hoop.transform().position(), paused) << "the hoop waits while no game is played";
}

TEST_F(Court, ColliderCycleRunsInEveryStateAndStandFollowsTheDistance) {
    GameModel::_GameState = GameModel::GameStateGameCompleted;
    eng::GameObject& mover = engine.createObject("Mover");
    // Starts away from the origin to show that the range is measured from the starting place: 2 +
    // 2 * 0.5 = 3 is the right edge.
    mover.transform().setPosition({2, 1, 0});
    auto& c = mover.addComponent<ColliderScript>();
    c._SpeedX = 0.5f;
    c._HorizontalDistance = 1.0f;
    eng::GameObject& stand = engine.createObject("Stand");
    stand.transform().setPosition({0, 0, -10});
    stand.addComponent<Stand>();
    steps(2);
    EXPECT_EQ(c._direction, ColliderScript::Left);
    EXPECT_FLOAT_EQ(mover.transform().position().x, 3.0f);
    GameModel::_CameraFarCount = 2;
    steps(1);
    EXPECT_EQ(stand.transform().position(), glm::vec3(0, 0, -6));
    // The stand moves 4 units at step 2 and 3 at step 1, both counted from -10. Going from 2 to 1
    // lands on -7, so the offsets do not pile up.
    GameModel::_CameraFarCount = 1;
    steps(1);
    EXPECT_EQ(stand.transform().position(), glm::vec3(0, 0, -7));
}

TEST_F(Court, GameCameraSweepsOnlyWhenNoGameIsPlayed) {
    // Must be set before the component is added, because adding it already places the camera,
    // before any step runs.
    GameModel::_CameraFarCount = 2;
    eng::GameObject& cam = engine.createObject("Main Camera");
    cam.transform().setPosition({0, 0, 0});
    auto& c = cam.addComponent<GameCameraController>();
    c._VerticalDistance = 2.0f;
    c._SpeedX = 0.5f;
    c._SpeedRotation = 5.0f;
    c._HorizontalDistance = 0.1f;  // sin(half the yaw): reached past 11.5 degrees
    EXPECT_EQ(cam.transform().position(), glm::vec3(0, 0, 4)) << "placed at its distance step";
    steps(3);
    EXPECT_EQ(cam.transform().position(), glm::vec3(0, 0, 4)) << "idle while playing";

    GameModel::_GameState = GameModel::GameStateGameCompleted;
    steps(1);
    EXPECT_EQ(c._direction, CameraSweep::Bottom) << "already 4 units forward: turns back at once";
    steps(9);  // 4.5 back down to 0
    EXPECT_EQ(c._direction, CameraSweep::Vertical);
    steps(1);
    EXPECT_EQ(c._direction, CameraSweep::Right);
    EXPECT_EQ(cam.transform().position(), glm::vec3(0, 0, 0)) << "set exactly to the step-0 rest";
    // At 5 degrees a step, 5 and 10 stay under the 11.5 degree limit and 15 passes it.
    steps(3);
    EXPECT_EQ(c._direction, CameraSweep::Left) << "15 degrees right passes the quaternion test";
    int leftSteps = 0;
    while (c._direction == CameraSweep::Left && leftSteps < 100) {
        steps(1);
        ++leftSteps;
    }
    EXPECT_EQ(c._direction, CameraSweep::HoriZontal);
    // The yaw wraps below zero, so 330 means 30 degrees to the left. The left leg therefore swings
    // further than the 15 degrees of the right one.
    EXPECT_GT(c._Rotation.y, 300.0f);
    EXPECT_LE(c._Rotation.y, 330.0f);
    int backSteps = 0;
    while (c._direction == CameraSweep::HoriZontal && backSteps < 100) {
        steps(1);
        ++backSteps;
    }
    EXPECT_EQ(c._direction, CameraSweep::Up);
    EXPECT_NEAR(glm::length(cam.transform().eulerAngles() - glm::vec3(0)), 0.0f, 1e-3)
        << "rest rotation again";

    // Moves the camera off its rest, so that the two calls below have something to put right.
    steps(2);
    cam.transform().setEulerAngles({0, 20, 0});
    c.SetPosition();
    EXPECT_EQ(cam.transform().position(), glm::vec3(0, 0, 4));
    EXPECT_NEAR(cam.transform().eulerAngles().y, 20.0f, 1e-3) << "SetPosition leaves the rotation";
    // Goes to the step-0 rest whatever the distance step, and clears the rotation too, where
    // SetPosition goes to the rest of the current step.
    c.setCamera();
    EXPECT_EQ(cam.transform().position(), glm::vec3(0, 0, 0));
    EXPECT_NEAR(cam.transform().eulerAngles().y, 0.0f, 1e-3);
}
