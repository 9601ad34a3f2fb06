// A keyframed animation of one UI element: its anchored position, its scale and an alpha that
// fades everything drawn below it. It starts from the beginning whenever its object is shown
// and can call named operations at given times of the clip, e.g. at its end:
//     clip.events = {{2.0, "AnimationCompleted"}};
//     animator.on("AnimationCompleted").add(handler, &GameMessageHandler::AnimationCompleted);
#pragma once

#include <map>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace eng {

// How a segment runs from its key to the next one.
enum class Ease { Linear, In, Out, InOut };

template <class T>
struct Keyframe {
    double time = 0;
    T value{};
    Ease ease = Ease::Linear;
};

struct ClipEvent {
    double time = 0;
    std::string name;
};

struct AnimationClip {
    // An empty track leaves that property alone.
    std::vector<Keyframe<glm::vec2>> position;  // the RectTransform's anchored position
    std::vector<Keyframe<glm::vec2>> scale;     // the object's local scale (x, y)
    std::vector<Keyframe<float>> alpha;
    std::vector<ClipEvent> events;
    bool loop = false;

    // The time of the last key or event.
    double length() const;
};

// The value of a track at time t: the first key before it, the last after it, eased between.
template <class T>
T sampleTrack(const std::vector<Keyframe<T>>& keys, double t);

class Animator : public Component {
  public:
    const AnimationClip& clip() const { return clip_; }
    // Takes the clip and starts it from the beginning.
    void setClip(AnimationClip clip);
    // The receivers of a named clip event.
    Sink<> on(const std::string& name) { return handlers_[name].sink(); }

    double time() const { return time_; }
    // Jumps to a time of the clip (0 restarts it) and applies the values there; events at
    // or after it are called when playback reaches them.
    void setTime(double t);
    // Playback reached the end of a clip that does not loop.
    bool finished() const { return !clip_.loop && time_ >= clip_.length(); }
    float alpha() const { return alpha_; }

    void onEnable() override { setTime(0); }
    void update() override;

  private:
    void apply();
    // Calls the events in (from, to], and those at `from` too when `from` is the start.
    // Answers false when a receiver restarted, hid or re-clipped the animation.
    bool fireEvents(double from, double to);

    AnimationClip clip_;
    std::map<std::string, Signal<>> handlers_;
    double time_ = 0;
    bool atStart_ = true;  // events at time 0 are still due
    unsigned restarts_ = 0;
    float alpha_ = 1.0f;
};

}  // namespace eng
