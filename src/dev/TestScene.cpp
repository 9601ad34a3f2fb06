#include <optional>

#include "dev/DevScenes.h"
#include "engine/core/Engine.h"
#include "engine/core/Ref.h"

namespace dev {

namespace {

using eng::Engine;
using eng::GameObject;

// Counts loads of the test scene; kept across loads, so the count survives a reload.
class LoadCounter : public eng::Component {
  public:
    int loads = 0;
};

// A square in the middle of the screen that counts taps: a touch that begins and ends in it.
class TapSquare : public eng::Component, public eng::ClickTarget {
  public:
    std::optional<glm::vec4> screenRect() const override {
        const Engine& e = Engine::instance();
        const float w = e.screenWidth() / 4.0f, h = e.screenHeight() / 8.0f;
        return glm::vec4(e.screenWidth() / 2.0f - w / 2, e.screenHeight() / 2.0f - h / 2, w, h);
    }
    void fixedUpdate() override {
        const eng::Input& in = Engine::instance().input();
        for (const eng::Touch& t : in.touches()) {
            const bool inside = contains(t.position);
            if (t.phase == eng::TouchPhase::Began) pressed_ = inside;
            if (t.phase == eng::TouchPhase::Ended && pressed_ && inside) {
                pressed_ = false;
                Engine::instance().prefs().setInt(
                    "test_taps", Engine::instance().prefs().getInt("test_taps", 0) + 1);
            }
        }
    }

  private:
    bool contains(glm::vec2 p) const {
        const glm::vec4 r = *screenRect();
        return p.x >= r.x && p.x <= r.x + r.z && p.y >= r.y && p.y <= r.y + r.w;
    }
    bool pressed_ = false;
};

// Shows the marker while a finger is down, reloads the scene on the back key, and after one
// second of scene time stores that its routine ran.
class TestDriver : public eng::Component {
  public:
    eng::Ref<GameObject> marker;
    int touchesSeen = 0;

    void start() override { startRoutine(markAfterOneSecond()); }
    void fixedUpdate() override {
        Engine& e = Engine::instance();
        for (const eng::Touch& t : e.input().touches()) {
            if (t.phase == eng::TouchPhase::Began) {
                ++touchesSeen;
                if (marker) marker->setActive(true);
            } else if (t.phase == eng::TouchPhase::Ended || t.phase == eng::TouchPhase::Cancelled) {
                if (marker) marker->setActive(false);
            }
        }
        if (e.input().backPressed()) e.loadScene("TestScene");
    }

  private:
    eng::Routine markAfterOneSecond() {
        co_await eng::WaitSeconds{1.0};
        Engine::instance().prefs().setInt("test_routine", 1);
    }
};

}  // namespace

void buildTestScene(Engine& engine) {
    GameObject* keeper = engine.find("Keeper");
    if (!keeper) {
        keeper = &engine.createObject("Keeper");
        keeper->addComponent<LoadCounter>();
        engine.keepAcrossLoads(*keeper);
    }
    auto* counter = keeper->getComponent<LoadCounter>();
    ++counter->loads;

    GameObject& marker = engine.createObject("Marker");
    marker.setActive(false);
    GameObject& driver = engine.createObject("Driver");
    auto& d = driver.addComponent<TestDriver>();
    d.marker = &marker;
    engine.createObject("TapSquare").addComponent<TapSquare>();

    if (counter->loads > 1) return;
    engine.trace().addStateWriter([&engine](eng::Json& j) {
        if (GameObject* k = engine.find("Keeper"))
            j["loads"] = k->getComponent<LoadCounter>()->loads;
        if (GameObject* dr = engine.find("Driver"))
            j["touches"] = dr->getComponent<TestDriver>()->touchesSeen;
    });
}

}  // namespace dev
