#include "engine/ui/Image.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"

namespace eng {

void Image::draw(Painter2D& painter, const Rect& pixels, float alpha, float /*textScale*/) const {
    const Texture* texture = sprite_.get();
    Color tint = color_;
    // The button on the same object shows its pressed look through this image.
    if (const auto* button = gameObject().getComponent<Button>(); button && button->pressed()) {
        if (button->pressedSprite())
            texture = button->pressedSprite().get();
        else
            tint = tint * button->pressedTint();
    }
    tint.a *= alpha;
    if (tint.a <= 0.0f || pixels.w <= 0.0f || pixels.h <= 0.0f) return;
    if (texture)
        painter.drawTexture(texture, pixels, tint);
    else
        painter.fillRect(pixels, tint);
}

}  // namespace eng
