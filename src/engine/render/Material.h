// How a mesh's surface looks: a colour, an optional texture, lit by the scene's directional
// light and ambient or unlit, opaque or blended.
#pragma once

#include <memory>

#include <glm/vec2.hpp>

#include "engine/render/Painter2D.h"
#include "engine/render/Texture.h"

namespace eng {

// A field that changes how a mesh looks is also compared where the renderer tells whether a
// mesh has stood still (Pose::same in Renderer.cpp).
struct Material {
    Color color{1, 1, 1, 1};
    TexturePtr texture;  // multiplied by the colour; none: the colour alone
    bool lit = true;
    // Blended over what is behind it and drawn after all opaque meshes, farthest first.
    bool transparent = false;
    // Both sides drawn and lit (the net, a sheet seen from behind).
    bool doubleSided = false;
    // Highlight strength and tightness (0: matt).
    float specular = 0.0f;
    float shininess = 32.0f;
    // The texture repeats instead of stretching its edge (a tiled floor).
    bool repeat = false;
    // Opaque meshes of a lower order draw first. Paint lying on a floor goes before the floor
    // (order -1), so the floor's pixels under it fail the depth test instead of being shaded.
    int order = 0;

    static std::shared_ptr<Material> colored(const Color& c) {
        auto m = std::make_shared<Material>();
        m->color = c;
        return m;
    }
    static std::shared_ptr<Material> textured(TexturePtr t, const Color& c = {}) {
        auto m = std::make_shared<Material>();
        m->texture = std::move(t);
        m->color = c;
        return m;
    }
};

}  // namespace eng
