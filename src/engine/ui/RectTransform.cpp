#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"

namespace eng {

LayoutFrame LayoutFrame::child(const GameObject& object) const {
    const auto* rt = object.getComponent<RectTransform>();
    if (!rt) return *this;
    const glm::vec2 parentPos{local.x, local.y}, parentSize{local.w, local.h};
    const glm::vec2 a0 = parentPos + rt->anchorMin() * parentSize;
    const glm::vec2 a1 = parentPos + rt->anchorMax() * parentSize;
    const glm::vec2 size = (a1 - a0) + rt->sizeDelta();
    const glm::vec2 pivotAt = a0 + (a1 - a0) * rt->pivot() + rt->anchoredPosition();
    const glm::vec2 corner = pivotAt - rt->pivot() * size;
    const glm::vec3& s3 = object.transform().localScale();
    const glm::vec2 s{s3.x, s3.y};
    LayoutFrame f;
    f.local = {corner.x, corner.y, size.x, size.y};
    // Scaling about the pivot: p -> pivot + s * (p - pivot), then the parent's mapping.
    f.offset = offset + scale * pivotAt * (glm::vec2(1.0f) - s);
    f.scale = scale * s;
    return f;
}

RefRect LayoutFrame::reference() const {
    // A negative size or scale would flip the rectangle; it is drawn the right way round.
    float x0 = offset.x + scale.x * local.x, x1 = x0 + scale.x * local.w;
    float y0 = offset.y + scale.y * local.y, y1 = y0 + scale.y * local.h;
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

glm::vec4 toTouchPixels(const RefRect& r, int screenWidth, int screenHeight) {
    const float sx = static_cast<float>(screenWidth) / kReferenceWidth;
    const float sy = static_cast<float>(screenHeight) / kReferenceHeight;
    return {r.x * sx, r.y * sy, r.w * sx, r.h * sy};
}

Rect toScreenPixels(const RefRect& r, int screenWidth, int screenHeight) {
    const glm::vec4 p = toTouchPixels(r, screenWidth, screenHeight);
    return {p.x, static_cast<float>(screenHeight) - (p.y + p.w), p.z, p.w};
}

RefRect referenceRectOf(const GameObject& object) {
    // Lays out the chain below the outermost canvas (which spans the screen); with no canvas
    // above, the top-level object is laid out in the screen.
    std::vector<const GameObject*> path;
    for (const GameObject* o = &object; o; o = o->parent()) path.push_back(o);
    std::size_t top = path.size();
    for (std::size_t i = path.size(); i-- > 0;)
        if (path[i]->getComponent<Canvas>()) {
            top = i;
            break;
        }
    LayoutFrame frame = LayoutFrame::screen();
    for (std::size_t i = top; i-- > 0;) frame = frame.child(*path[i]);
    return frame.reference();
}

RefRect RectTransform::referenceRect() const {
    return referenceRectOf(gameObject());
}

Rect RectTransform::screenRect() const {
    const Engine& e = Engine::instance();
    return toScreenPixels(referenceRect(), e.screenWidth(), e.screenHeight());
}

}  // namespace eng
