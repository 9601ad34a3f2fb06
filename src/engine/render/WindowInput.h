// Turns SDL events into the engine's input: the mouse as finger 0, touch fingers as small ids,
// the back key (Escape, Android back), typed text, Backspace and Enter. Positions become
// pixels with the origin at the bottom-left.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

union SDL_Event;

namespace eng {

class Input;

class WindowInput {
  public:
    // `pointScale` turns window points into drawable pixels; `size` is the drawable's.
    void handle(const SDL_Event& event, Input& input, glm::vec2 pointScale, glm::ivec2 size);
    // The window lost focus or the app was paused: fingers held now will never be lifted.
    void cancelAll(Input& input);

  private:
    int fingerFor(std::int64_t sdlFinger);
    int freeFinger() const;
    struct Finger {
        std::int64_t sdl;
        int id;
        glm::vec2 last;
    };
    std::vector<Finger> fingers_;
    bool mouseDown_ = false;
    glm::vec2 mouseLast_{0.0f};
};

}  // namespace eng
