// Events and resumable routines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

using namespace eng;

namespace {

// Checks how a Signal delivers to its receivers and how coroutine routines resume, with an Engine
// stepped by hand where frames matter. Most receivers append to a local vector that is compared as
// a whole, which fixes the order and the number of calls together. The signal tests change the
// receiver list during a raise, defer calls to a later frame and end connections by scope. The
// routine tests log from inside the coroutine, some entries with the frame count, so a wait that
// ends a frame early or late shows up as a different text.
class Listener : public Component {
  public:
    // Must be set before the first raise, because both handlers write through it without a null
    // check.
    std::vector<std::string>* out = nullptr;
    std::string name;
    void onDone(int v) { out->push_back(name + ":" + std::to_string(v)); }
    void other(int v) { out->push_back(name + "-other:" + std::to_string(v)); }
};

}  // namespace

TEST(Event, RaisesInOrderOnASnapshotAndSkipsDestroyedComponents) {
    Engine engine;
    std::vector<std::string> out;
    auto& a = engine.createObject("A").addComponent<Listener>();
    auto& b = engine.createObject("B").addComponent<Listener>();
    a.out = b.out = &out;
    a.name = "a";
    b.name = "b";

    Signal<int> finished;
    finished.raise(1);  // no receivers: nothing happens
    finished.add(&a, &Listener::onDone);
    finished.addUnique(&a, &Listener::onDone);  // already there
    finished.add(&b, &Listener::onDone);
    // Another method of the same component counts as a receiver of its own. It is called after b,
    // since the order is that of adding and components are not grouped.
    finished.add(&a, &Listener::other);
    finished.add("late-joiner", [&](int v) {
        out.push_back("lambda:" + std::to_string(v));
        finished.add("added-while-raising", [&](int) { out.push_back("new"); });
    });
    finished.raise(7);
    EXPECT_EQ(out, (std::vector<std::string>{"a:7", "b:7", "a-other:7", "lambda:7"}))
        << "a receiver added during a raise waits for the next one";

    out.clear();
    finished.remove(&a, &Listener::other);
    // Without this, raise(8) would run the lambda again and it would add to the list a second
    // time.
    finished.remove("late-joiner");
    engine.destroy(b.gameObject());
    // The destroyed object goes during this frame. Its receiver is still on the signal's list, so
    // raise(8) has to notice by itself that b no longer exists; the reference b must not be used
    // from here on.
    engine.frame(kFixedStep);
    finished.raise(8);
    EXPECT_EQ(out, (std::vector<std::string>{"a:8", "new"}))
        << "b is gone, its receiver is skipped";

    finished.removeAll();
    EXPECT_TRUE(finished.empty());
    out.clear();
    finished.raise(9);
    EXPECT_TRUE(out.empty());
}

TEST(Event, ReceiverMayRemoveItselfWhileRaising) {
    Signal<> once;
    int calls = 0;
    once.add("one-shot", [&] {
        ++calls;
        // The receiver takes itself off by key while it is still running, so the second raise
        // finds nobody and the count stays at 1.
        once.remove("one-shot");
    });
    once.raise();
    once.raise();
    EXPECT_EQ(calls, 1);
}

// The list is copied before a raise: a receiver that removes others leaves this raise whole,
// and they are gone from the next one. Iterating the live list would skip or run off the end.
TEST(Event, ReceiverRemovingOthersWhileRaisingChangesOnlyTheNextRaise) {
    Signal<> changed;
    std::vector<std::string> calls;
    changed.add("first", [&] { calls.push_back("first"); });
    changed.add("second", [&] {
        calls.push_back("second");
        changed.remove("first");
        changed.remove("third");
        changed.add("fourth", [&] { calls.push_back("fourth"); });
    });
    changed.add("third", [&] { calls.push_back("third"); });
    changed.raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "third"}));
    calls.clear();
    // "fourth" joined during the first raise. It is taken out here so that the second raise shows
    // only what the two removals left behind.
    changed.remove("fourth");
    changed.raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"second"}));
}

TEST(Event, OneShotReceiverIsCalledOnceEvenFromANestedRaise) {
    Signal<int> hit;
    std::vector<int> once, always;
    Connection c = hit.add(
        "once", [&](int v) { once.push_back(v); }, nullptr, Connect::OneShot);
    // Raising again from inside a receiver that runs first must not call the one-shot twice.
    Signal<int> outer;
    // outer.raise(2) first raises hit with 20, which uses up the one-shot, then with 2, which
    // reaches only "always". The later raise with 3 does the same, hence {20} against {20, 2, 3}.
    outer.add("relay", [&](int v) {
        hit.raise(v * 10);
        hit.raise(v);
    });
    hit.add("always", [&](int v) { always.push_back(v); });
    EXPECT_TRUE(c.connected());
    outer.raise(2);
    hit.raise(3);
    EXPECT_EQ(once, (std::vector<int>{20}));
    EXPECT_EQ(always, (std::vector<int>{20, 2, 3}));
    EXPECT_FALSE(c.connected());
    // A used one-shot leaves the list itself, so only "always" is counted.
    EXPECT_EQ(hit.size(), 1u);
}

// A once-only raise forgets the receivers it called; one that subscribes again while it is
// being called (the game asking for the next ad as the last one closes) waits for the next.
TEST(Event, RaiseOnceForgetsItsReceiversButNotOneAddedWhileCalled) {
    Signal<> answered;
    int calls = 0;
    std::function<void()> again = [&] {
        ++calls;
        answered.add("again", again);
    };
    answered.add("again", again);
    answered.add("other", [&] { ++calls; });
    answered.raise(Raise::Once);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(answered.size(), 1u);
    answered.raise(Raise::Once);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(answered.size(), 1u);
}

TEST(Event, DeferredDeliveryWaitsForTheNextFrame) {
    Engine engine;
    Signal<std::string> done;
    std::vector<std::string> got;
    done.add("now", [&](std::string s) { got.push_back("now:" + s); });
    done.add(
        "later", [&](std::string s) { got.push_back("later:" + s); }, nullptr, Connect::Deferred);
    Connection dropped = done.add(
        "dropped", [&](std::string s) { got.push_back("dropped:" + s); }, nullptr,
        Connect::Deferred);
    done.raise("a");
    dropped.disconnect();  // before the frame: never called
    EXPECT_EQ(got, (std::vector<std::string>{"now:a"}));
    engine.frame(kFixedStep);
    EXPECT_EQ(got, (std::vector<std::string>{"now:a", "later:a"}));

    // Raised one frame later, then emptied: the receivers connected at the next frame hear it.
    got.clear();
    done.removeAll();
    done.raise(Raise::NextFrame | Raise::Once, "b");
    done.add("joined", [&](std::string s) { got.push_back("joined:" + s); });
    EXPECT_TRUE(got.empty());
    engine.frame(kFixedStep);
    EXPECT_EQ(got, (std::vector<std::string>{"joined:b"}));
    EXPECT_TRUE(done.empty());
    engine.frame(kFixedStep);
    EXPECT_EQ(got.size(), 1u);
}

// Only the owner raises: a sink adds and removes.
template <class S>
concept Raisable = requires(S& s) {
    s.raise();
};
static_assert(Raisable<Signal<>>);
static_assert(!Raisable<Sink<>>);
// Nor can a subscriber forget the other subscribers: only the owner empties its signal.
template <class S>
concept ForgetsAll = requires(S& s) {
    s.removeAll();
};
static_assert(ForgetsAll<Signal<>>);
static_assert(!ForgetsAll<Sink<>>);

TEST(Event, ScopedConnectionDisconnectsAtTheEndOfItsScopeUnlessReleased) {
    Signal<> tick;
    // The sink works on the signal's own list, so receivers added through it are called by
    // tick.raise().
    Sink<> sink = tick.sink();
    int scoped = 0, released = 0;
    Connection kept;
    {
        ScopedConnection a = sink.add("scoped", [&] { ++scoped; });
        ScopedConnection b = sink.add("released", [&] { ++released; });
        tick.raise();
        // After release() the wrapper has nothing left to disconnect, and the plain Connection
        // must be dropped by hand. At the closing brace only "scoped" goes, so the second raise
        // brings the counts to 1 and 2.
        kept = b.release();
    }
    tick.raise();
    EXPECT_EQ(scoped, 1);
    EXPECT_EQ(released, 2);
    EXPECT_TRUE(kept.connected());
    kept.disconnect();
    EXPECT_TRUE(sink.empty());

    // A connection that outlives its signal does nothing when dropped.
    ScopedConnection orphan;
    {
        Signal<> gone;
        orphan = gone.add("x", [] {});
        EXPECT_TRUE(orphan.connected());
    }
    EXPECT_FALSE(orphan.connected());
}

namespace {

class Host : public Component {
  public:
    std::vector<std::string> log;
    bool flag = false;
    std::shared_ptr<HttpRequest> request;

    // Goes through one wait of each kind and logs after each. It uses members after every wait, so
    // the host must still exist whenever it resumes.
    Routine waits() {
        log.push_back("begin@" + std::to_string(Engine::instance().frameCount()));
        co_await NextFrame{};
        log.push_back("next@" + std::to_string(Engine::instance().frameCount()));
        co_await WaitSeconds{0.1};
        log.push_back("seconds@" + std::to_string(Engine::instance().frameCount()));
        co_await WaitUntil{[this] { return flag; }};
        log.push_back("condition@" + std::to_string(Engine::instance().frameCount()));
        // The client refuses this scheme, so the wait below ends with an error text and no server
        // is needed.
        request = Engine::instance().http().get("gopher://127.0.0.1/refused");
        co_await WaitDownload{request};
        log.push_back("download:" + request->error());
    }
    Routine forever() {
        for (;;) {
            co_await NextFrame{};
            log.push_back("tick");
        }
    }
};

}  // namespace

TEST(Routine, WaitsForFramesSecondsConditionsAndDownloads) {
    Engine engine;
    auto& h = engine.createObject("Host").addComponent<Host>();
    engine.frame(kFixedStep);  // frame 1
    h.startRoutine(h.waits());
    EXPECT_EQ(h.log, (std::vector<std::string>{"begin@1"})) << "runs at once up to its first wait";
    engine.frame(kFixedStep);  // frame 2: next frame
    EXPECT_EQ(h.log.back(), "next@2");
    // A step is 0.02 s, so 0.1 s counted from frame 2 takes five steps: frames 3 to 6 still wait
    // and frame 7 resumes.
    for (int i = 0; i < 4; ++i) engine.frame(kFixedStep);  // 0.08 s later: still waiting
    EXPECT_EQ(h.log.back(), "next@2");
    engine.frame(kFixedStep);  // 0.1 s after frame 2
    EXPECT_EQ(h.log.back(), "seconds@7");
    engine.frame(kFixedStep);
    engine.frame(kFixedStep);
    EXPECT_EQ(h.log.back(), "seconds@7");
    h.flag = true;
    engine.frame(kFixedStep);
    EXPECT_EQ(h.log.back(), "condition@10");
    engine.frame(kFixedStep);
    engine.frame(kFixedStep);
    EXPECT_EQ(h.log.back(), "download:only http and https addresses can be fetched");
    EXPECT_EQ(engine.routines().count(), 0u);
}

// forever() writes to its host's log each time it resumes, so it must not be resumed once the host
// is freed.
TEST(Routine, EndsWhenItsHostIsDestroyed) {
    Engine engine;
    auto& h = engine.createObject("Host").addComponent<Host>();
    h.startRoutine(h.forever());
    engine.frame(kFixedStep);
    engine.frame(kFixedStep);
    EXPECT_EQ(h.log.size(), 2u);
    EXPECT_EQ(engine.routines().count(), 1u);
    engine.destroy(h.gameObject());
    engine.frame(kFixedStep);  // the routine resumes this frame, then the host goes
    EXPECT_EQ(engine.routines().count(), 0u);
    for (int i = 0; i < 3; ++i) engine.frame(kFixedStep);  // and nothing touches the freed host
}

TEST(Routine, ThrowingRoutineEndsAloneAndTheGameGoesOn) {
    Engine engine;
    auto& h = engine.createObject("Host").addComponent<Host>();
    // The wait comes before the throw, so the exception leaves the coroutine inside engine.frame()
    // and not inside startRoutine(). The lambda captures nothing, since captures would live in the
    // lambda object and not in the coroutine.
    auto boom = []() -> Routine {
        co_await NextFrame{};
        throw std::runtime_error("broken download");
    };
    h.startRoutine(boom());
    h.startRoutine(h.forever());
    engine.frame(kFixedStep);
    engine.frame(kFixedStep);
    EXPECT_EQ(engine.routines().count(), 1u);
    // One tick for each frame: the throw did not cost the other routine its turn.
    EXPECT_EQ(h.log.size(), 2u);
}
