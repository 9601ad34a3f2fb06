/*
 * Plays a clip by moving a time forward each frame, writing the sampled values and then raising
 * the events passed on the way. In that order a receiver sees the element as it is at the new
 * time. Receivers may call back into the animator, so every jump through setTime raises restarts_,
 * and fireEvents compares that count to know when its pass is no longer valid.
 */
#include "engine/ui/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"

namespace eng {

namespace {

// Frame times add up with rounding errors (fifty 0.02 s steps make 0.99999999999999989 s): an
// event this close to the playback time counts as reached.
constexpr double kTimeSlack = 1e-9;

// Each curve maps 0 to 0 and 1 to 1, so segments meet at their keys. At u = 0.25, In gives 0.0625,
// Out 0.4375 and InOut 0.15625.
double ease(Ease e, double u) {
    switch (e) {
        case Ease::In:
            return u * u;
        case Ease::Out:
            return 1.0 - (1.0 - u) * (1.0 - u);
        case Ease::InOut:
            return u * u * (3.0 - 2.0 * u);
        case Ease::Linear:
            break;
    }
    return u;
}

template <class T>
double lastTime(const std::vector<Keyframe<T>>& keys) {
    return keys.empty() ? 0.0 : keys.back().time;
}

}  // namespace

// An event after the last key lengthens the clip: keys up to 1 s and an event at 2 s give 2 s,
// with the last values held in between.
double AnimationClip::length() const {
    double len = std::max({lastTime(position), lastTime(scale), lastTime(alpha)});
    for (const ClipEvent& e : events) len = std::max(len, e.time);
    return len;
}

// Keys must be in ascending time; nothing here sorts them. The ease comes from the key that starts
// the segment: from 0 at 0 s to 10 at 2 s with In, t = 0.5 gives u = 0.25 and the value 0.625.
template <class T>
T sampleTrack(const std::vector<Keyframe<T>>& keys, double t) {
    if (keys.empty()) return T{};
    if (t <= keys.front().time) return keys.front().value;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const Keyframe<T>& a = keys[i - 1];
        const Keyframe<T>& b = keys[i];
        if (t > b.time) continue;
        const double span = b.time - a.time;
        const double u = span > 0 ? ease(a.ease, (t - a.time) / span) : 1.0;
        return a.value + (b.value - a.value) * static_cast<float>(u);
    }
    return keys.back().value;
}

// The template's body is in this source file, so a track of another value type needs its own line
// here to link.
template glm::vec2 sampleTrack(const std::vector<Keyframe<glm::vec2>>&, double);
template float sampleTrack(const std::vector<Keyframe<float>>&, double);

void Animator::setClip(AnimationClip clip) {
    clip_ = std::move(clip);
    // fireEvents calls events in list order; the stable sort keeps those with equal times in the
    // order given.
    std::stable_sort(clip_.events.begin(), clip_.events.end(),
                     [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    setTime(0);
}

void Animator::setTime(double t) {
    time_ = std::clamp(t, 0.0, clip_.length());
    atStart_ = time_ <= 0.0;
    ++restarts_;
    apply();
}

void Animator::apply() {
    if (!clip_.position.empty())
        if (auto* rt = gameObject().getComponent<RectTransform>())
            rt->setAnchoredPosition(sampleTrack(clip_.position, time_));
    if (!clip_.scale.empty()) {
        const glm::vec2 s = sampleTrack(clip_.scale, time_);
        transform().setLocalScale({s.x, s.y, transform().localScale().z});
    }
    alpha_ = clip_.alpha.empty() ? 1.0f : sampleTrack(clip_.alpha, time_);
}

bool Animator::fireEvents(double from, double to) {
    const unsigned restarts = restarts_;
    for (const ClipEvent& e : clip_.events) {
        // The slack is on both ends, so an event just past `to` is called now and fails the `from`
        // test next frame: it is called once, not twice.
        const bool due =
            (e.time > from + kTimeSlack || (atStart_ && e.time <= from + kTimeSlack)) &&
            e.time <= to + kTimeSlack;
        if (!due) continue;
        auto it = handlers_.find(e.name);
        if (it == handlers_.end() || it->second.empty()) {
            logOnce("anim-event:" + gameObject().name() + ":" + e.name,
                    "animator of '" + gameObject().name() + "': no receiver for clip event '" +
                        e.name + "'");
            continue;
        }
        it->second.raise();
        // The receiver may have called setClip, which replaces the list this loop walks, so the
        // loop must be left at once.
        if (restarts != restarts_ || !isActiveAndEnabled()) return false;
    }
    atStart_ = false;
    return true;
}

void Animator::update() {
    const double length = clip_.length();
    const double dt = Engine::instance().deltaTime();
    // A looping clip of no length also goes this way, since fmod by zero below would give NaN.
    if (!clip_.loop || length <= 0.0) {
        // A clip of length 0 is finished from the start; atStart_ lets its events at time 0 be
        // called once.
        if (finished() && !atStart_) return;
        const double from = time_;
        double to = from + dt;
        if (to >= length - kTimeSlack) to = length;
        time_ = to;
        apply();
        fireEvents(from, to);
        return;
    }
    // A looping clip calls its events again on every pass; a frame longer than the clip
    // makes at most one extra pass.
    double from = time_;
    double remaining = dt;
    for (int pass = 0; pass < 2; ++pass) {
        const double to = from + remaining;
        if (to < length - kTimeSlack) {
            time_ = to;
            apply();
            fireEvents(from, to);
            return;
        }
        time_ = length;
        apply();
        // After a restart the time belongs to the receiver's setTime and must not be overwritten.
        if (!fireEvents(from, length)) return;
        // Whole extra passes are dropped: with a 1 s clip, 2.3 s from the start leaves 0.3 s. The
        // max covers a `to` that is just short of the length but within the slack.
        remaining = std::fmod(std::max(0.0, to - length), length);
        from = 0;
        time_ = 0;
        atStart_ = true;
        if (remaining <= kTimeSlack) break;
    }
    apply();
}

}  // namespace eng
