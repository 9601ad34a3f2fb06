// The immediate-mode GUI that onGui hooks draw with: textures, rich-text labels and fills in
// GUI pixels (origin at the top-left, y down), under the GUI colour. Every call draws at once
// through the engine's 2D painter, so later calls land on top.
//
//     void onGui() override {
//         eng::Gui::drawTexture({0, 0, w, h}, strip_);
//         eng::Gui::label({46, 5, 100, 50}, "<color=Black>:</color>", timeStyle_);
//         eng::Gui::setColor({1, 1, 1, 0.5f});  // what follows is half transparent
//     }
#pragma once

#include <string_view>

#include <glm/vec2.hpp>

#include "engine/core/Engine.h"
#include "engine/render/Painter2D.h"
#include "engine/render/Texture.h"

namespace eng {

class Gui {
  public:
    // The texture stretched over the rectangle; nothing for a null texture.
    static void drawTexture(const Rect& rect, const Texture* texture);
    static void drawTexture(const Rect& rect, const TexturePtr& texture) {
        drawTexture(rect, texture.get());
    }
    // Part of the texture (`uv` in texture coordinates, 0 to 1 from the top-left) stretched
    // over the rectangle.
    static void drawTextureRegion(const Rect& rect, const TexturePtr& texture, const Rect& uv);
    static void fillRect(const Rect& rect, const Color& color);
    // Rich text (see RichText.h) in the rectangle, aligned, and wrapped when the style says
    // so; text outside colour tags has the style's colour.
    static void label(const Rect& rect, std::string_view richText, const TextStyle& style = {});
    // Size of the label's visible text on one line, markup left out.
    static glm::vec2 calcSize(std::string_view richText, const TextStyle& style = {});
    // Height of the text wrapped at `width`.
    static float calcHeight(std::string_view richText, const TextStyle& style, float width);

    // Multiplies everything drawn after it in this GUI pass; white at the start of each pass.
    static void setColor(const Color& color);
    static Color color();
};

// The pass around the onGui hooks: the GUI colour starts white in every frame, and the
// retained UI drawn after the pass is not tinted by what the last hook left.
class GuiPass : public System {
  public:
    explicit GuiPass(Painter2D& painter) : painter_(painter) {}
    // A painter that keeps nothing (headless, no list kept) shows nothing of the hooks.
    bool guiSeen() const override { return !painter_.drawsNothing(); }
    void beginGui() override;
    void endGui() override;

    Painter2D& painter() { return painter_; }
    const Color& color() const { return color_; }
    void setColor(const Color& c);

  private:
    Painter2D& painter_;
    Color color_;
};

}  // namespace eng
