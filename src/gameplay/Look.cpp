#include "gameplay/Look.h"

#include <algorithm>
#include <optional>

#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace look {

namespace {

// Scales a screen-filling element so that one reference unit is as wide as it is high on any
// screen. Rechecked every frame, since a window can change size.
class ReferenceAspect : public eng::Component {
  public:
    bool cover = false;

    void awake() override { apply(); }
    void update() override { apply(); }

  private:
    void apply();
};

// The ratios (s / sx, s / sy) that turn reference units into units of the same size on
// screen both ways, s the smaller of sx = W / 480 and sy = H / 800.
std::optional<glm::vec2> squareUnits(bool cover) {
    const eng::Engine& e = eng::Engine::instance();
    const float sx = static_cast<float>(e.screenWidth()) / eng::kReferenceWidth;
    const float sy = static_cast<float>(e.screenHeight()) / eng::kReferenceHeight;
    if (sx <= 0 || sy <= 0) return std::nullopt;
    const float s = cover ? std::max(sx, sy) : std::min(sx, sy);
    return glm::vec2{s / sx, s / sy};
}

}  // namespace

void ReferenceAspect::apply() {
    if (const std::optional<glm::vec2> k = squareUnits(cover))
        transform().setLocalScale({k->x, k->y, 1});
}

void KeepShape::apply() {
    auto* rt = gameObject().getComponent<eng::RectTransform>();
    const std::optional<glm::vec2> k = squareUnits(false);
    if (!rt || !k) return;
    const glm::vec2 stretch = rt->anchorMax() - rt->anchorMin();
    rt->setSizeDelta({stretch.x == 0 ? size.x * k->x : rt->sizeDelta().x,
                      stretch.y == 0 ? size.y * k->y : rt->sizeDelta().y});
    rt->setAnchoredPosition(position * *k);
}

KeepShape& keepShape(eng::GameObject& element) {
    // Read before the component wakes and lays the element out.
    const auto* rt = element.getComponent<eng::RectTransform>();
    const glm::vec2 size = rt ? rt->sizeDelta() : glm::vec2(0.0f);
    const glm::vec2 position = rt ? rt->anchoredPosition() : glm::vec2(0.0f);
    auto& keep = element.addComponent<KeepShape>();
    keep.size = size;
    keep.position = position;
    keep.apply();
    return keep;
}

eng::TexturePtr texture(eng::Engine& engine, const std::string& path) {
    auto* textures = engine.service<eng::TextureCache>();
    return textures ? textures->load(path) : nullptr;
}

Sprites Sprites::load(eng::Engine& e) {
    // The values fill the struct by position and share one type, so their order must follow the
    // fields of Sprites.
    return {texture(e, "ui/button"),        texture(e, "ui/button_pressed"),
            texture(e, "ui/button_orange"), texture(e, "ui/button_orange_pressed"),
            texture(e, "ui/panel"),         texture(e, "ui/dim"),
            texture(e, "ui/close"),         texture(e, "ui/star_on")};
}

eng::TextStyle style(int size, eng::Color color, bool bold) {
    return {.fontSize = size, .align = eng::TextAlign::MiddleCenter, .bold = bold, .color = color};
}

eng::GameObject& makeReferenceFrame(eng::Engine& engine, eng::GameObject& parent, std::string name,
                                    bool cover, glm::vec2 keep) {
    eng::ui::Layout layout = eng::ui::fill();
    layout.pivot = keep;  // a filling element's pivot moves nothing but the point it scales about
    eng::GameObject& frame = eng::ui::makePanel(engine, parent, std::move(name), layout);
    frame.addComponent<ReferenceAspect>().cover = cover;
    return frame;
}

eng::GameObject& dialog(eng::Engine& e, eng::GameObject& parent, const std::string& name,
                        glm::vec2 size, const eng::TextKey& title, const Sprites& sprites,
                        eng::GameObject*& card, const std::string& titleName) {
    namespace ui = eng::ui;
    eng::GameObject& d = ui::makePanel(e, parent, name, ui::fill());
    // The dim image hangs from the dialog and not from the frame, so the frame's scale can't
    // shrink it away from the screen's edges.
    ui::makeImage(e, d, name + "Dim", ui::fill(), sprites.dim);
    eng::GameObject& frame = makeReferenceFrame(e, d, name + "Frame", false);
    card = &ui::makePanel(e, frame, name + "Card", {ui::kCenter, {0, 0}, size});
    ui::makeImage(e, *card, name + "Background", ui::fill(), sprites.panel);
    ui::makeText(e, *card, titleName.empty() ? name + "Title" : titleName,
                 {ui::kTop, {0, -48}, {size.x - 60, 44}}, title, style(30, INK));
    return d;
}

}  // namespace look
