// Touch, back-key and text input, sampled once per frame. The window's event source and the
// headless runner both feed it through the inject* calls.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace eng {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

const char* touchPhaseName(TouchPhase p);

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};  // pixels, origin at the bottom-left corner, y up
    TouchPhase phase = TouchPhase::Began;
};

class Input {
  public:
    // Touches of the current frame (of the current fixed step, inside one), in the order their
    // fingers went down; none while the touches are taken (below).
    const std::vector<Touch>& touches() const { return touchesTaken() ? kNoTouches : uiTouches(); }
    int touchCount() const { return static_cast<int>(touches().size()); }
    const Touch& touch(int i) const { return touches().at(static_cast<std::size_t>(i)); }

    // While a layer over the whole game takes every touch (an interstitial ad), the game's own
    // readers of touches see none; the retained UI, where that layer lives, reads them all
    // through uiTouches(). Each take is given back once.
    void takeTouches() { ++takers_; }
    void giveBackTouches() { takers_ = takers_ > 0 ? takers_ - 1 : 0; }
    bool touchesTaken() const { return takers_ > 0; }
    const std::vector<Touch>& uiTouches() const { return view().touches; }

    bool backPressed() const { return view().backPressed; }
    // Text typed this frame (UTF-8) and the number of backspaces, for input fields.
    const std::string& textTyped() const { return view().text; }
    int backspaces() const { return view().backspaces; }
    bool enterPressed() const { return view().enter; }
    // Tab presses this frame: positive forwards (Tab), negative backwards (Shift+Tab).
    int tabs() const { return view().tabs; }
    // Notches the mouse wheel turned this frame: positive away from the player (scroll up).
    float wheel() const { return view().wheel; }

    void injectTouch(int fingerId, TouchPhase phase, glm::vec2 position);
    void injectBack();
    void injectText(const std::string& utf8);
    void injectBackspace();
    void injectEnter();
    void injectTab(bool backwards);
    void injectWheel(float notches);

    // Turns the events queued since the last frame into this frame's state. A finger gets at
    // most one new phase per frame; a later event of the same finger (a tap that began and
    // ended between two frames) waits for the next frame, so no phase is ever lost.
    void beginFrame();
    // Fixed steps read the same events through a view of their own, sampled at each step by
    // the same rule: the events of a frame that runs no step wait for the next step, and a
    // frame that runs several steps hands each event to one step only. Reads answer that view
    // until endFixedSteps().
    void beginFixedStep();
    void endFixedSteps() { inStep_ = false; }

  private:
    struct Pending {
        int fingerId;
        TouchPhase phase;
        glm::vec2 position;
    };
    // A key of a form, in the order a form applies a frame's keys: the focus moves, then the
    // field's backspaces, its text, then Enter.
    struct Key {
        enum Kind { Tab, Backspace, Text, Enter } kind;
        int tabs = 0;
        std::string text;
    };
    // One sampling of the event stream: what is queued for it and what it shows now.
    struct View {
        std::vector<Touch> touches;
        std::deque<Pending> pending;
        int pendingBack = 0;
        bool backPressed = false;
        // Keys typed faster than the frames come take their turns: a frame takes those that
        // its form applies in the order they were typed, and the rest wait for the next one.
        std::deque<Key> pendingKeys;
        std::string text;
        int backspaces = 0;
        bool enter = false;
        int tabs = 0;
        float pendingWheel = 0, wheel = 0;
        void sample();
    };
    const View& view() const { return inStep_ ? step_ : frame_; }
    static inline const std::vector<Touch> kNoTouches;
    View frame_, step_;
    bool inStep_ = false;
    int takers_ = 0;
};

}  // namespace eng
