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
    // Touches of the current frame, in the order their fingers went down.
    const std::vector<Touch>& touches() const { return touches_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& touch(int i) const { return touches_.at(static_cast<std::size_t>(i)); }

    bool backPressed() const { return backPressed_; }
    // Text typed this frame (UTF-8) and the number of backspaces, for input fields.
    const std::string& textTyped() const { return text_; }
    int backspaces() const { return backspaces_; }
    bool enterPressed() const { return enter_; }

    void injectTouch(int fingerId, TouchPhase phase, glm::vec2 position);
    void injectBack() { ++pendingBack_; }
    void injectText(const std::string& utf8) { pendingText_ += utf8; }
    void injectBackspace() { ++pendingBackspaces_; }
    void injectEnter() { pendingEnter_ = true; }

    // Turns the events queued since the last frame into this frame's state. A finger gets at
    // most one new phase per frame; a later event of the same finger (a tap that began and
    // ended between two frames) waits for the next frame, so no phase is ever lost.
    void beginFrame();

  private:
    struct Pending {
        int fingerId;
        TouchPhase phase;
        glm::vec2 position;
    };
    std::vector<Touch> touches_;
    std::deque<Pending> pending_;
    int pendingBack_ = 0;
    bool backPressed_ = false;
    std::string pendingText_, text_;
    int pendingBackspaces_ = 0, backspaces_ = 0;
    bool pendingEnter_ = false, enter_ = false;
};

}  // namespace eng
