// The court's floor is solid where it is drawn: in a real game of misses every ball comes down
// on the boards, bounces, rolls, and stays inside the hall.
#include <algorithm>
#include <vector>

#include "../../bench/AimSweep.h"
#include "GameFixture.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"

namespace {

struct Flight {
    eng::Ref<eng::GameObject> ball;
    float radius = 0, sweep = 0;
    float lowest = 1e9f;
    bool landed = false;
    float riseAfterLanding = 0;  // the highest the ball's centre came back up
    glm::vec3 last{0.0f};
};

// The top of the floor as the player sees it: the highest vertex of its mesh, in the world.
float drawnFloor(eng::Engine& engine) {
    eng::GameObject* floor = engine.find("Floor");
    const auto* renderer = floor ? floor->getComponent<eng::MeshRenderer>() : nullptr;
    if (!renderer || !renderer->mesh || renderer->mesh->vertices.empty()) return 1e9f;
    float top = -1e9f;
    for (const auto& v : renderer->mesh->vertices)
        top = std::max(top, (floor->transform().worldMatrix() * glm::vec4(v.position, 1)).y);
    return top;
}

}  // namespace

using Floor = GameFixture;

TEST_F(Floor, MissedBallsLandBounceAndRollOnTheDrawnFloor) {
    prepareGame(GameModel::Classic);
    engine->registerScene("MainGame", scenes::buildMainGame);
    engine->loadSceneNow("MainGame");
    const float floorY = drawnFloor(*engine);
    ASSERT_LT(floorY, 0.0f) << "the court has a drawn floor below the shooting spot";
    steps(5);  // the first steps of a game read no swipe

    std::vector<Flight> flights;
    auto follow = [&] {
        for (const auto& o : engine->objects()) {
            const auto* move = o->getComponent<BallMovement>();
            if (!move || !move->_isBallThrown) continue;
            if (std::none_of(flights.begin(), flights.end(),
                             [&](const Flight& f) { return f.ball.get() == o.get(); }))
                flights.push_back({o.get(), o->getComponent<eng::Collider>()->shape().size.x,
                                   o->getComponent<eng::Rigidbody>()->sweptSphereRadius()});
        }
        for (Flight& f : flights) {
            if (!f.ball) continue;
            const glm::vec3 p = f.ball->transform().position();
            f.lowest = std::min(f.lowest, p.y);
            f.landed |= p.y - f.radius < floorY + 0.05f;
            if (f.landed) f.riseAfterLanding = std::max(f.riseAfterLanding, p.y - f.lowest);
            f.last = p;
        }
    };
    // Wide to either side, and nearer the ring off both sides of the rim.
    for (float dx : {200.0f, -200.0f, 40.0f, -40.0f}) {
        aim::swipe(*engine, dx);
        for (int i = 0; i < 75; ++i) {
            steps(1);
            follow();
        }
    }
    for (int i = 0; i < 300; ++i) {  // until the last ball has come to rest
        steps(1);
        follow();
    }
    ASSERT_EQ(flights.size(), 4u);
    EXPECT_EQ(GameModel::_BallLeft1, 0) << "four misses, one ball each";
    for (const Flight& f : flights) {
        // A landing may press the ball into the boards for one step, as far as its sweep (a
        // little smaller than the ball) lets it; then it lies on them.
        EXPECT_GE(f.lowest, floorY + f.sweep - 0.01f) << "the lowest point is on the boards";
        EXPECT_LE(f.lowest, floorY + f.radius) << "it came down to them";
        EXPECT_NEAR(f.last.y, floorY + f.radius, 0.01f) << "and rests on them";
        EXPECT_GT(f.riseAfterLanding, 0.3f) << "and bounced off them";
        EXPECT_LT(std::abs(f.last.x), 22.0f) << "inside the side walls";
        EXPECT_LT(f.last.z, 44.0f) << "in front of the back wall";
    }
}
