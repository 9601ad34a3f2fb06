// The looks a scene's first frame draws, made ready on the GL while the scene before plays.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "engine/render/Texture.h"

namespace eng {
class Engine;
struct Material;
}  // namespace eng

namespace scenes {

struct Preloads {
    // The meshes' materials, with their textures, each on faceted meshes or on others.
    struct Surface {
        std::shared_ptr<eng::Material> material;
        bool faceted;
    };
    std::vector<Surface> surfaces;
    struct Picture {
        eng::TexturePtr texture;
        bool drawnSmaller;  // than its own size, through mipmaps
    };
    // The 2D pass's pictures.
    std::vector<Picture> pictures;
    bool sky = false;
    // The faces its texts are written in: pixel size, bold.
    std::vector<std::pair<int, bool>> faces;
};

// The menu's first frame, asked for by the splash; the selection panel's and the game's first
// frames, asked for by the menu.
Preloads menuPreloads(eng::Engine& engine);
Preloads gamePreloads(eng::Engine& engine);
// Hands what `what` makes to the window's preloader from the scene's next frame; nothing
// headless.
void preload(eng::Engine& engine, Preloads (*what)(eng::Engine&));

}  // namespace scenes
