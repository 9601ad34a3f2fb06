#include "engine/core/Engine.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Ref.h"

namespace eng {

namespace {
Engine* gEngine = nullptr;

// The hooks of the passes that each kind of component lacks, learnt from the first call of
// one: a property of the kind, the same in every engine.
unsigned char& hooksLacking(const std::type_info& kind) {
    static std::unordered_map<std::type_index, unsigned char> lacking;
    return lacking[kind];
}
}  // namespace

void* resolveHandle(Handle h) {
    return gEngine ? gEngine->handles().get(h) : nullptr;
}

Engine& Engine::instance() {
    if (!gEngine) throw std::logic_error("no engine is running");
    return *gEngine;
}

Engine* Engine::tryInstance() {
    return gEngine;
}

// With no engine there is no next frame to wait for, so the call runs at once, inside the caller.
void callNextFrame(std::function<void()> call) {
    if (gEngine)
        gEngine->callNextFrame(std::move(call));
    else
        call();
}

void Engine::callNextFrame(std::function<void()> call) {
    nextFrameCalls_.push_back(std::move(call));
}

void Engine::runNextFrameCalls() {
    // Calls queued by these go to the frame after.
    std::vector<std::function<void()>> calls;
    // The swap leaves the member empty, so a call that queues another cannot grow the vector being
    // looped over.
    calls.swap(nextFrameCalls_);
    for (auto& call : calls) call();
}

Engine::Engine(EngineConfig config)
    : config_(std::move(config)),
      screenWidth_(std::max(1, config_.screenWidth)),
      screenHeight_(std::max(1, config_.screenHeight)),
      resources_(config_.assetsRoot.empty() ? Resources::defaultRoot() : config_.assetsRoot) {
    if (gEngine && !config_.nested) throw std::logic_error("only one engine can run at a time");
    if (!gEngine && config_.nested) throw std::logic_error("a nested engine needs one to wait");
    waiting_ = gEngine;
    gEngine = this;
    setPrefs(config_.dataDir.empty()
                 ? Prefs::inMemory()
                 : Prefs::open(config_.dataDir / "prefs.sqlite", &prefsMessage_));
    HttpLimits limits;
    limits.connectTimeoutMs = static_cast<long>(config_.settings.getInt("http_connect_timeout_ms"));
    limits.totalTimeoutMs = static_cast<long>(config_.settings.getInt("http_total_timeout_ms"));
    limits.maxBytes = static_cast<std::size_t>(config_.settings.getInt("http_max_bytes"));
    http_ = std::make_unique<HttpClient>(limits);
    // A window's first frame is drawn before libcurl is opened, on the worker. A headless run
    // opens it at its first request, so its answers come at the same steps every run.
    if (!config_.headless)
        http_->setBackground([this](std::function<void()> job) { worker_.post(std::move(job)); });
    http_->setTrace(&trace_, [this] { return time(); });
    trace_.addStateWriter([this](Json& j) { j["scene"] = sceneName_; });
}

Engine::~Engine() {
    // Routines first: they may hold references into objects that are about to go.
    for (const auto& o : objects_) o->destroyPending_ = true;
    for (const auto& o : objects_)
        for (const auto& c : o->components_)
            if (c->awoken_) c->onDestroy();
    for (const auto& o : objects_)
        for (const auto& c : o->components_) routines_.stopFor(c->handle_);
    for (Pass* pass : passes()) pass->members.clear();
    objects_.clear();
    http_.reset();
    trace_.close();
    gEngine = waiting_;
}

// The new store must not be null, since the trace hook is set on it straight away. A write that
// carries no value is traced as null.
void Engine::setPrefs(std::unique_ptr<Prefs> prefs) {
    prefs_ = std::move(prefs);
    prefs_->onWrite = [this](const std::string& key, const std::optional<PrefValue>& value) {
        Json v = nullptr;
        if (value) std::visit([&](const auto& x) { v = x; }, *value);
        trace_.write(time(), "pref", {{"key", key}, {"value", v}});
    };
}

void Engine::setScreenSize(int w, int h) {
    screenWidth_ = std::max(1, w);
    screenHeight_ = std::max(1, h);
}

void Engine::registerScene(const std::string& name, SceneBuilder builder) {
    scenes_[name] = std::move(builder);
}

std::vector<std::string> Engine::sceneNames() const {
    std::vector<std::string> names;
    for (const auto& [n, b] : scenes_) names.push_back(n);
    return names;
}

void Engine::loadScene(const std::string& name) {
    ENG_ERROR_RETURN_VOID_IF(!hasScene(name), "scene '{}' is not registered; staying in '{}'", name,
                             sceneName_);
    pendingScene_ = name;
}

bool Engine::loadSceneNow(const std::string& name) {
    ENG_ERROR_RETURN_IF(!hasScene(name), false, "scene '{}' is not registered", name);
    pendingScene_ = name;
    applySceneLoad();
    return true;
}

// The list holds pointers to the objects, so the returned reference stays valid as it grows. A
// child takes over its parent's active state and is kept across loads if the parent is.
GameObject& Engine::createObject(std::string name, GameObject* parent) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject& o = *owned;
    objects_.push_back(std::move(owned));
    if (parent) {
        o.parent_ = parent;
        parent->children_.push_back(&o);
        o.activeInHierarchy_ = parent->activeInHierarchy_;
        if (parent->persistent_) o.persistent_ = true;
    }
    return o;
}

// Only the outermost build wakes components. A template instantiated by a scene builder takes the
// depth from 1 to 2 and back to 1, so its components wait until the scene is complete.
GameObject& Engine::instantiate(const Template& t) {
    if (!t.build) throw std::logic_error("instantiate: the template has no builder");
    ++buildDepth_;
    GameObject* made = nullptr;
    try {
        made = &t.build(*this);
    } catch (...) {
        // The depth must be restored on failure too, or building() would stay true and later
        // components would never be woken.
        --buildDepth_;
        throw;
    }
    --buildDepth_;
    if (buildDepth_ == 0) awakePending();
    return *made;
}

// Only marks: the memory stays valid until removeDestroyed(), though the find functions skip the
// object from now on. The early return makes repeated calls harmless.
void Engine::destroy(GameObject& object) {
    if (object.destroyPending_) return;
    object.destroyPending_ = true;
    hasDestroyed_ = true;
    for (GameObject* child : object.children_) destroy(*child);
}

void Engine::keepAcrossLoads(GameObject& object) {
    // Destroying a parent also marks its children, so a kept object must leave a parent that the
    // next load may remove.
    if (object.parent_) object.setParent(nullptr);
    std::function<void(GameObject&)> mark = [&](GameObject& o) {
        o.persistent_ = true;
        for (GameObject* c : o.children_) mark(*c);
    };
    mark(object);
}

GameObject* Engine::find(std::string_view name) const {
    for (const auto& o : objects_)
        if (o->activeInHierarchy_ && !o->destroyPending_ && o->name_ == name) return o.get();
    return nullptr;
}

GameObject* Engine::findWithTag(std::string_view tag) const {
    for (const auto& o : objects_)
        if (o->activeInHierarchy_ && !o->destroyPending_ && o->tag_ == tag) return o.get();
    return nullptr;
}

std::vector<GameObject*> Engine::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> found;
    for (const auto& o : objects_)
        if (o->activeInHierarchy_ && !o->destroyPending_ && o->tag_ == tag)
            found.push_back(o.get());
    return found;
}

// "Dialog/Button" splits at 6 into find("Dialog") and findChild("Button"). Without a slash the
// whole string goes to find(). The last line puts the child through the same active and
// not-destroyed test that find() uses.
GameObject* Engine::findPath(std::string_view path) const {
    const auto slash = path.find('/');
    GameObject* first = find(path.substr(0, slash));
    if (!first || slash == std::string_view::npos) return first;
    GameObject* at = first->findChild(path.substr(slash + 1));
    return at && at->activeInHierarchy_ && !at->destroyPending_ ? at : nullptr;
}

// Where the component is, or goes, in the creation order.
std::vector<Component*>::iterator Engine::Pass::place(const Component& c) {
    return std::lower_bound(
        members.begin(), members.end(), c.order_,
        [](const Component* m, unsigned long long order) { return m->order_ < order; });
}

void Engine::Pass::join(Component& c) {
    const auto pos = place(c);
    if (pos != members.end() && *pos == &c) return;
    const std::ptrdiff_t index = pos - members.begin();
    members.insert(pos, &c);
    if (running && index <= at) ++at;
}

void Engine::Pass::leave(const Component& c) {
    const auto pos = place(c);
    if (pos == members.end() || *pos != &c) return;
    const std::ptrdiff_t index = pos - members.begin();
    members.erase(pos);
    // Leaving before the one being run (or being it) moves the place back by one, so that the
    // pass goes on with the next.
    if (running && index <= at) --at;
}

// A component of an active object is in the passes of the hooks its kind is not known to
// lack; one of a hidden object is in none, until the object is shown.
void Engine::joinPasses(Component& c) {
    const unsigned char lacking = hooksLacking(typeid(c));
    for (Pass* pass : passes())
        if (!(lacking & pass->lacking)) pass->join(c);
}

void Engine::componentAdded(Component& c) {
    c.order_ = componentsMade_++;
    if (c.owner_->activeInHierarchy_) joinPasses(c);
    if (building()) {
        awakeQueue_.push_back(c.handle_);
    } else if (c.owner_->activeInHierarchy_) {
        c.awoken_ = true;
        c.awake();
        if (c.enabled_ && c.owner_->activeInHierarchy_) c.onEnable();
        startQueue_.push_back(c.handle_);
    }
    // Otherwise it wakes when its object is first shown.
}

void Engine::awakePending() {
    // Taken out of the member first, since awake() may instantiate a template, which fills the
    // queue and calls this function again.
    auto queue = std::move(awakeQueue_);
    awakeQueue_.clear();
    for (Handle h : queue) {
        auto* c = static_cast<Component*>(handles_.get(h));
        // An earlier awake() in this loop may already have woken or destroyed this one. Those in
        // inactive objects drop out of the queue here and are woken by objectActivated().
        if (!c || c->awoken_ || !c->owner_->activeInHierarchy_ || c->owner_->destroyPending_)
            continue;
        c->awoken_ = true;
        c->awake();
        if (c->enabled_ && c->owner_->activeInHierarchy_) c->onEnable();
        startQueue_.push_back(h);
    }
}

void Engine::objectActivated(GameObject& o) {
    ++activations_;
    for (const auto& c : o.components_) joinPasses(*c);
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (!c.awoken_) {
            if (building()) continue;  // woken with the rest of the build
            c.awoken_ = true;
            c.awake();
            if (c.enabled_ && o.activeInHierarchy_) c.onEnable();
            startQueue_.push_back(c.handle_);
        } else if (c.enabled_) {
            c.onEnable();
        }
    }
}

void Engine::objectDeactivated(GameObject& o) {
    for (const auto& c : o.components_)
        for (Pass* pass : passes()) pass->leave(*c);
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (c.awoken_ && c.enabled_) c.onDisable();
    }
}

void Engine::componentEnabledChanged(Component& c) {
    ++activations_;
    if (!c.awoken_ || !c.owner_->activeInHierarchy_) return;
    if (c.enabled_)
        c.onEnable();
    else
        c.onDisable();
}

void Engine::runStarts() {
    if (startQueue_.empty()) return;
    // Only components waiting for their object to be shown (or themselves enabled) are left,
    // and nothing was shown or enabled since they were looked at: none can start yet.
    if (startQueue_.size() == startWaiting_ && activations_ == startLooked_) return;
    startWaiting_ = 0;
    startLooked_ = activations_;
    // start() may create objects whose components queue their own start: loop until calm.
    for (int round = 0; round < 16 && !startQueue_.empty(); ++round) {
        auto queue = std::move(startQueue_);
        startQueue_.clear();
        std::vector<Handle> waiting;
        for (Handle h : queue) {
            auto* c = static_cast<Component*>(handles_.get(h));
            if (!c || c->started_) continue;
            if (!c->isActiveAndEnabled()) {
                waiting.push_back(h);
                continue;
            }
            c->started_ = true;
            c->start();
        }
        startQueue_.insert(startQueue_.begin(), waiting.begin(), waiting.end());
        if (waiting.size() == startQueue_.size()) {
            // Calm: all that is left waits, unless a start() just showed or enabled something.
            if (activations_ == startLooked_) startWaiting_ = waiting.size();
            break;
        }
        startLooked_ = activations_;
    }
}

// One frame, in this order:
//   1. input: the frame's touches, keys and script events are taken (`Input::beginFrame`);
//      components created since the last frame get `start()`; calls queued for "the next
//      frame" (deferred receivers, `Raise::NextFrame`) run.
//   2. fixed steps: headless exactly one, in a window as many as the elapsed time holds (the
//      stepper's catch-up is capped). Each step: the step's view of the input, the fixed clock
//      (step count times 0.02 s), `fixedUpdate()` of every active component in creation
//      order, then each system's step (physics), then their after-step work (trigger contacts
//      buffered during the step are delivered here).
//   3. `update()` of every active component, once a frame.
//   4. HTTP: finished downloads are handed over (`HttpClient::poll`), then routines waiting on
//      seconds, frames, conditions or downloads resume.
//   5. destroyed objects are removed (their routines end first), then a scene load asked for
//      during the frame takes place.
//   6. drawing: the 3D scene, the immediate-mode GUI (`onGui()`, left out when what it draws
//      goes nowhere: headless, unless a test keeps the painter's list), then the retained UI
//      on top.
// Headless, the frame's time is the fixed clock, so a run depends on its input alone.
namespace {
constexpr double kPrefsRetrySeconds = 2.0;
}  // namespace

// Started, enabled, in an active object that is not being destroyed: the passes below ask it
// of every component three times a step, so here it is read in place.
bool Engine::runs(const Component* c) {
    return c && c->started_ && c->enabled_ && c->owner_ && c->owner_->activeInHierarchy_ &&
           !c->owner_->destroyPending_;
}

// Components created during the pass join from the next one; those of an object shown
// during it run in it if they come after the one that showed it, as when every component
// was looked at in turn. A component found to lack the hook takes every one of its kind out
// of the pass, and none of that kind joins it again.
void Engine::runPass(Pass& pass) {
    std::vector<Component*>& members = pass.members;
    const unsigned long long made = componentsMade_;
    bool learnt = false;
    pass.running = true;
    for (pass.at = 0; pass.at < static_cast<std::ptrdiff_t>(members.size()); ++pass.at) {
        Component* c = members[static_cast<std::size_t>(pass.at)];
        if (c->order_ >= made) break;
        if (!runs(c) || (c->onlyLooks_ && !sceneSeen_)) continue;
        (c->*pass.hook)();
        if (c->hooksLacking_ & pass.lacking) {
            hooksLacking(typeid(*c)) |= pass.lacking;
            learnt = true;
        }
    }
    pass.running = false;
    if (learnt)
        std::erase_if(members,
                      [&](Component* c) { return hooksLacking(typeid(*c)) & pass.lacking; });
}

void Engine::frame(double elapsed) {
    ++frameCount_;
    const int steps = config_.headless ? 1 : stepper_.advance(elapsed);
    // In a window the frames' clock is the fixed clock and the part of a step the stepper
    // holds: a stall whose time the capped steps drop is dropped from the frames' clock too,
    // so that it never runs ahead of the game's and both stamp one timeline.
    const double frameEnd =
        static_cast<double>(fixedStepCount_ + steps) * kFixedStep + stepper_.accumulator;
    frameDelta_ = config_.headless ? kFixedStep : std::max(0.0, frameEnd - frameTime_);
    sceneSeen_ = std::any_of(systems_.begin(), systems_.end(),
                             [](const System* s) { return s->showsScene(); });
    input_.beginFrame();
    runStarts();
    runNextFrameCalls();

    for (int s = 0; s < steps; ++s) {
        inFixedStep_ = true;
        input_.beginFixedStep();
        ++fixedStepCount_;
        // Multiplying (not adding) keeps the clock exact over long runs.
        fixedTime_ = static_cast<double>(fixedStepCount_) * kFixedStep;
        if (stepInputSampled) stepInputSampled(fixedStepCount_);
        runStarts();
        runPass(fixedUpdates_);
        for (System* sys : systems_) sys->fixedStep(kFixedStep);
        for (System* sys : systems_) sys->afterFixedStep();
        inFixedStep_ = false;
    }
    input_.endFixedSteps();
    frameTime_ = config_.headless ? fixedTime_ : std::max(frameTime_, frameEnd);

    runStarts();
    runPass(updates_);
    http_->poll();
    // Preferences that a full disk refused are written once it has room again.
    if (prefs_ && prefs_->hasUnsaved() && frameTime_ >= nextPrefsRetry_) {
        nextPrefsRetry_ = frameTime_ + kPrefsRetrySeconds;
        prefs_->retryUnsaved();
    }
    routines_.resumeReady();
    removeDestroyed();
    applySceneLoad();
    renderFrame();
}

void Engine::startClockAt(long steps, double frameTime) {
    if (frameCount_ > 0 || steps < 0)
        throw std::logic_error(
            "the clock can only be set, to a step of at least 0, before the "
            "first frame");
    frameCount_ = fixedStepCount_ = steps;
    fixedTime_ = static_cast<double>(steps) * kFixedStep;
    frameTime_ = frameTime;
}

void Engine::renderFrame() {
    for (System* sys : systems_) sys->render3D();
    for (System* sys : systems_) sys->beginGui();
    if (std::all_of(systems_.begin(), systems_.end(), [](System* s) { return s->guiSeen(); }))
        runPass(guis_);
    for (System* sys : systems_) sys->endGui();
    for (System* sys : systems_) sys->renderUi();
}

// Called while the object still exists, so systems can look at it and no routine outlives its
// component.
void Engine::removeObject(GameObject& o) {
    for (System* sys : systems_) sys->objectDestroyed(o);
    for (const auto& c : o.components_) routines_.stopFor(c->handle_);
}

void Engine::removeDestroyed() {
    // onDestroy may destroy more objects: those go in the next round, with their own onDestroy.
    while (hasDestroyed_) {
        hasDestroyed_ = false;
        std::vector<GameObject*> doomed;
        for (const auto& o : objects_)
            if (o->destroyPending_) doomed.push_back(o.get());
        std::sort(doomed.begin(), doomed.end());
        const auto isDoomed = [&](const GameObject* o) {
            return std::binary_search(doomed.begin(), doomed.end(), o);
        };
        for (GameObject* o : doomed)
            for (std::size_t i = 0; i < o->components_.size(); ++i)
                if (o->components_[i]->awoken_) o->components_[i]->onDestroy();
        for (GameObject* o : doomed) removeObject(*o);
        for (GameObject* o : doomed) {
            if (o->parent_ && !isDoomed(o->parent_)) o->detachFromParent();
            for (const auto& c : o->components_) handles_.remove(c->handle_);
        }
        for (Pass* pass : passes())
            std::erase_if(pass->members, [&](const Component* c) { return isDoomed(c->owner_); });
        std::erase_if(objects_,
                      [&](const std::unique_ptr<GameObject>& o) { return isDoomed(o.get()); });
    }
}

void Engine::applySceneLoad() {
    if (!pendingScene_) return;
    const std::string name = *pendingScene_;
    // Cleared before the hooks and the builder run, so a loadScene() call from one of them stands
    // as a new request.
    pendingScene_.reset();
    for (const auto& o : objects_)
        if (!o->persistent_) destroy(*o);
    removeDestroyed();
    buildScene(name);
}

void Engine::buildScene(const std::string& name) {
    // Set before building, so the builder and the awake() hooks already see the new name.
    sceneName_ = name;
    trace_.write(time(), "scene", {{"name", name}});
    ++buildDepth_;
    try {
        // The name must be registered, or at() throws. Both ways of requesting a load check this
        // first.
        scenes_.at(name)(*this);
    } catch (...) {
        --buildDepth_;
        throw;
    }
    --buildDepth_;
    awakePending();
    // Listeners run after awake() but before the start() hooks of the new components.
    sceneLoaded_.raise(name);
}

std::size_t Engine::nextServiceSlot() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

// Only sets a flag for the loop's owner to read, and repeated calls are traced once.
void Engine::quit() {
    if (!quit_) trace_.write(time(), "quit");
    quit_ = true;
}

// Systems are called in the order they were added, and a second add is ignored. The engine does
// not own them, so each must be removed before it is destroyed.
void Engine::addSystem(System* system) {
    if (std::find(systems_.begin(), systems_.end(), system) == systems_.end())
        systems_.push_back(system);
}

void Engine::removeSystem(System* system) {
    std::erase(systems_, system);
}

void returnBigBlocksAtOnce() {
#ifdef __GLIBC__
    // 128 KiB, the allocator's own starting point, now fixed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace eng
