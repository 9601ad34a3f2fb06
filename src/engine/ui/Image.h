// A sprite spanning its whole texture, stretched over the element's rectangle and tinted; with
// no sprite, a rectangle of the tint colour (a panel's background).
#pragma once

#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace eng {

class Image : public Graphic {
  public:
    const TexturePtr& sprite() const { return sprite_; }
    void setSprite(TexturePtr texture) { sprite_ = std::move(texture); }

    void draw(Painter2D& painter, const Rect& pixels, float alpha, float textScale) const override;

  private:
    TexturePtr sprite_;
};

}  // namespace eng
