// Marks the stored choice among a dialog's buttons each frame the dialog shows: the chosen
// button's face gets the chosen sprite or tint (and its badge), the others the plain one.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Painter2D.h"
#include "engine/render/Texture.h"

namespace eng {
class Image;
}

class ChoiceMarks : public eng::Component {
  public:
    // The stored preference that holds the choice, and its value when none is stored.
    std::string key;
    int fallback = 0;
    // When set, the choice is read through it instead (a stored value that needs checking).
    std::function<int()> read;
    struct Option {
        int value;
        eng::Image* face;
        eng::GameObject* badge = nullptr;  // shown on the chosen one only
    };
    std::vector<Option> options;
    eng::TexturePtr plain, chosen;  // sprites, or none to tint the face instead
    eng::Color plainTint{1, 1, 1, 1}, chosenTint{1, 1, 1, 1};

    // At once when the dialog opens, so its first frame shows the marks too.
    void onEnable() override { update(); }
    void update() override;
};
