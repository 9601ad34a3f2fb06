// The engine: scenes of objects and components, the frame loop, time, and the services the
// game reaches through Engine::instance() (input, preferences, resources, HTTP, settings,
// trace). One engine runs at a time; a nested one (a replay watched from the menu) runs while
// the one it interrupted waits, and ends first.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Http.h"
#include "engine/core/Input.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Routine.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/core/Worker.h"

namespace eng {

class Engine;

// Builds the objects of a scene.
using SceneBuilder = std::function<void(Engine&)>;

// A template ("prefab"): a builder that creates a fresh object with its components and data.
struct Template {
    std::function<GameObject&(Engine&)> build;
    explicit operator bool() const { return static_cast<bool>(build); }
};

// A part of the engine that runs beside the components: physics steps in the fixed step,
// the renderer draws after the frame's logic.
class System {
  public:
    virtual ~System() = default;
    // After every component's fixedUpdate: advance the simulation by dt.
    virtual void fixedStep(double /*dt*/) {}
    // After fixedStep: deliver what the step collected (trigger contacts).
    virtual void afterFixedStep() {}
    // An object is about to be removed.
    virtual void objectDestroyed(GameObject& /*object*/) {}
    // Drawing, in this order, once per frame after logic, destruction and scene loading.
    // Whether what the onGui hooks draw goes anywhere: when a system says it does not (a GUI
    // pass on a painter that keeps nothing), the engine leaves the hooks out, since all they
    // do is draw. Its own drawing hooks still run.
    virtual bool guiSeen() const { return true; }
    // Whether this system shows the 3D scene to someone (a window's renderer). While none
    // does, components that only change how the scene looks are left out of the passes.
    virtual bool showsScene() const { return false; }
    virtual void render3D() {}
    virtual void beginGui() {}
    virtual void endGui() {}
    virtual void renderUi() {}
};

// A UI element the headless runner's "click" can tap: its rectangle in screen pixels with the
// origin at the bottom-left (x, y, width, height), or none while it cannot be tapped.
class ClickTarget {
  public:
    virtual ~ClickTarget() = default;
    virtual std::optional<glm::vec4> screenRect() const = 0;
};

struct EngineConfig {
    bool headless = true;
    int screenWidth = 480;
    int screenHeight = 800;
    // Empty: preferences live in memory only.
    std::filesystem::path dataDir;
    std::filesystem::path assetsRoot;
    Settings settings;
    // Runs while the engine running now waits (a replay watched from the game's menu): this
    // one is the instance until it ends, then the waiting one is again. It must end first.
    bool nested = false;
};

class Engine {
  public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& instance();
    static Engine* tryInstance();

    // Scenes.
    void registerScene(const std::string& name, SceneBuilder builder);
    bool hasScene(const std::string& name) const { return scenes_.contains(name); }
    std::vector<std::string> sceneNames() const;
    // Takes effect at the end of the frame; a later request in the same frame wins.
    void loadScene(const std::string& name);
    // Loads at once (launch, tests). Answers false for an unknown scene.
    bool loadSceneNow(const std::string& name);
    const std::string& sceneName() const { return sceneName_; }
    // Told the scene's name after each scene load, once its objects are awake.
    Sink<const std::string&> sceneLoaded{sceneLoaded_};

    // Objects.
    GameObject& createObject(std::string name, GameObject* parent = nullptr);
    GameObject& instantiate(const Template& t);
    // Marks the object and its children for removal at the end of the frame.
    void destroy(GameObject& object);
    // Keeps the object (and its children) across scene loads. It is moved to the top level.
    void keepAcrossLoads(GameObject& object);
    // Active objects only, of the scene and the kept ones, in creation order.
    GameObject* find(std::string_view name) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    // "Dialog/Button": a top-level active object by name, then children down the path.
    GameObject* findPath(std::string_view path) const;
    template <class T>
    T* findComponent() const {
        for (const auto& o : objects_)
            if (o->activeInHierarchy() && !o->destroyPending())
                if (T* t = o->template getComponent<T>()) return t;
        return nullptr;
    }
    std::size_t objectCount() const { return objects_.size(); }
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

    // The frame loop. `elapsed` is the wall time since the last frame; headless frames ignore
    // it and run exactly one fixed step.
    void frame(double elapsed);
    double time() const { return inFixedStep_ ? fixedTime_ : frameTime_; }
    double fixedTime() const { return fixedTime_; }
    double deltaTime() const { return inFixedStep_ ? kFixedStep : frameDelta_; }
    bool inFixedStep() const { return inFixedStep_; }
    long frameCount() const { return frameCount_; }
    long fixedStepCount() const { return fixedStepCount_; }
    // Starts the clock as if `steps` fixed steps (and as many frames) had already run and the
    // frames' clock read `frameTime`, before the first frame: a replay's game begins where its
    // original began, so every time it compares is the same number.
    void startClockAt(long steps, double frameTime);
    // Told the number of each fixed step once its input is sampled: input() then answers what
    // that step sees (the replay recorder).
    std::function<void(long step)> stepInputSampled;

    // Runs `call` at the start of the next frame, after input is sampled and before the fixed
    // steps (deferred event delivery).
    void callNextFrame(std::function<void()> call);

    void quit();
    bool quitRequested() const { return quit_; }

    bool headless() const { return config_.headless; }
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    void setScreenSize(int w, int h);

    Input& input() { return input_; }
    Prefs& prefs() { return *prefs_; }
    void setPrefs(std::unique_ptr<Prefs> prefs);
    Resources& resources() { return resources_; }
    HttpClient& http() { return *http_; }
    Trace& trace() { return trace_; }
    const Settings& settings() const { return config_.settings; }
    Settings& settings() { return config_.settings; }
    RoutineScheduler& routines() { return routines_; }
    // The background thread for work no frame may wait for (decoding downloaded pictures).
    Worker& worker() { return worker_; }
    HandleTable& handles() { return handles_; }
    // A message about the preferences file, set when it had to be moved aside.
    const std::string& prefsMessage() const { return prefsMessage_; }

    void addSystem(System* system);
    void removeSystem(System* system);

    // Services of the engine's other layers (the 2D painter, textures, audio), installed by
    // whoever creates them; null when that layer is not running.
    template <class T>
    T* service() const {
        const std::size_t slot = serviceSlot<T>();
        return slot < services_.size() ? static_cast<T*>(services_[slot]) : nullptr;
    }
    template <class T>
    void setService(T* s) {
        const std::size_t slot = serviceSlot<T>();
        if (slot >= services_.size()) services_.resize(slot + 1, nullptr);
        services_[slot] = s;
    }

    // Internal bookkeeping used by GameObject and Component.
    void componentAdded(Component& c);
    void objectActivated(GameObject& o);
    void objectDeactivated(GameObject& o);
    void componentEnabledChanged(Component& c);
    bool building() const { return buildDepth_ > 0; }

  private:
    static bool runs(const Component* c);
    // The components that take part in one of the per-step or per-frame passes.
    struct Pass {
        void (Component::*hook)();
        unsigned char lacking;  // the component's mark for "has no such hook"
        // In creation order: those of active objects, but the kinds found to lack the hook.
        std::vector<Component*> members;
        // While the pass runs: the member it is at, moved as members come and go before it.
        bool running = false;
        std::ptrdiff_t at = 0;
        void join(Component& c);
        void leave(const Component& c);
        std::vector<Component*>::iterator place(const Component& c);
    };
    void runPass(Pass& pass);
    std::array<Pass*, 3> passes() { return {&fixedUpdates_, &updates_, &guis_}; }
    void joinPasses(Component& c);
    void runStarts();
    void removeDestroyed();
    void removeObject(GameObject& o);
    void applySceneLoad();
    void buildScene(const std::string& name);
    void awakePending();
    void renderFrame();
    void runNextFrameCalls();

    EngineConfig config_;
    int screenWidth_, screenHeight_;
    HandleTable handles_;
    std::map<std::string, SceneBuilder> scenes_;
    std::string sceneName_;
    std::optional<std::string> pendingScene_;
    Signal<const std::string&> sceneLoaded_;

    std::vector<std::unique_ptr<GameObject>> objects_;
    // The three passes: each holds the components of active objects in creation order, but
    // the kinds found to lack its hook.
    Pass fixedUpdates_{&Component::fixedUpdate, Component::FixedUpdateHook, {}};
    Pass updates_{&Component::update, Component::UpdateHook, {}};
    Pass guis_{&Component::onGui, Component::GuiHook, {}};
    unsigned long long componentsMade_ = 0;
    std::vector<Handle> awakeQueue_;
    std::vector<Handle> startQueue_;
    // How many of the start queue's first entries were last found waiting, and the count of
    // objects shown and components enabled or disabled at that time.
    std::size_t startWaiting_ = 0;
    std::uint64_t activations_ = 0, startLooked_ = 0;
    bool hasDestroyed_ = false;
    int buildDepth_ = 0;

    std::vector<System*> systems_;
    // Each kind of service has its own slot, numbered the first time the kind is named: a
    // lookup (several a frame) is an index, not a hash of the type's name.
    static std::size_t nextServiceSlot();
    template <class T>
    static std::size_t serviceSlot() {
        static const std::size_t slot = nextServiceSlot();
        return slot;
    }
    std::vector<void*> services_;
    Input input_;
    std::unique_ptr<Prefs> prefs_;
    std::string prefsMessage_;
    Resources resources_;
    std::unique_ptr<HttpClient> http_;
    Trace trace_;
    RoutineScheduler routines_;
    std::vector<std::function<void()>> nextFrameCalls_;
    Worker worker_;

    FixedStepper stepper_;
    double fixedTime_ = 0.0;
    double frameTime_ = 0.0;
    double nextPrefsRetry_ = 0.0;  // when preferences that could not be saved are tried again
    double frameDelta_ = 0.0;
    bool inFixedStep_ = false;
    bool sceneSeen_ = false;  // a system shows the scene: this frame, looks are kept up
    long frameCount_ = 0;
    long fixedStepCount_ = 0;
    bool quit_ = false;
    Engine* waiting_ = nullptr;  // the engine a nested one took the place of
};

// Big blocks (decoded pictures, sounds) go back to the system as soon as they are freed instead
// of staying in the heap for later: the C library's allocator otherwise raises its threshold
// for that after the first such block it frees. Called once at start, before the first one.
void returnBigBlocksAtOnce();

}  // namespace eng
