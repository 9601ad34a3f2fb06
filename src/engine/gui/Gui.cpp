#include "engine/gui/Gui.h"

#include <vector>

#include "engine/gui/RichText.h"

namespace eng {

namespace {

Painter2D* painter() {
    const Engine* e = Engine::tryInstance();
    return e ? e->service<Painter2D>() : nullptr;
}

GuiPass* pass() {
    const Engine* e = Engine::tryInstance();
    return e ? e->service<GuiPass>() : nullptr;
}

}  // namespace

void GuiPass::beginGui() {
    setColor({});
}

void GuiPass::endGui() {
    setColor({});
}

// The colour is kept here for reading back and also set as the painter's tint; going through this
// method keeps the two equal.
void GuiPass::setColor(const Color& c) {
    color_ = c;
    painter_.setGlobalTint(c);
}

void Gui::drawTexture(const Rect& rect, const Texture* texture) {
    if (Painter2D* p = painter(); p && texture) p->drawTexture(texture, rect);
}

void Gui::drawTextureRegion(const Rect& rect, const TexturePtr& texture, const Rect& uv) {
    if (Painter2D* p = painter(); p && texture) p->drawTextureRegion(texture.get(), rect, uv);
}

void Gui::fillRect(const Rect& rect, const Color& color) {
    if (Painter2D* p = painter()) p->fillRect(rect, color);
}

void Gui::label(const Rect& rect, std::string_view richText, const TextStyle& style) {
    Painter2D* p = painter();
    if (!p || richText.empty() || p->drawsNothing()) return;
    const std::vector<RichRun> rich = parseRichText(richText, style.color);
    std::vector<TextRun> runs;
    runs.reserve(rich.size());
    for (const RichRun& r : rich) runs.push_back({r.text, r.color});
    if (!runs.empty()) p->drawRuns(runs.data(), static_cast<int>(runs.size()), rect, style);
}

glm::vec2 Gui::calcSize(std::string_view richText, const TextStyle& style) {
    Painter2D* p = painter();
    // The width of 0 asks for no wrapping, whereas calcHeight passes a real one. Both measure the
    // text without its tags, as label draws it.
    return p ? p->measureText(stripRichText(richText), style, 0) : glm::vec2(0.0f);
}

float Gui::calcHeight(std::string_view richText, const TextStyle& style, float width) {
    Painter2D* p = painter();
    return p ? p->measureText(stripRichText(richText), style, width).y : 0.0f;
}

// Without a pass the tint goes straight to the painter, and color() then still answers the default
// colour.
void Gui::setColor(const Color& color) {
    if (GuiPass* g = pass())
        g->setColor(color);
    else if (Painter2D* p = painter())
        p->setGlobalTint(color);
}

Color Gui::color() {
    const GuiPass* g = pass();
    return g ? g->color() : Color{};
}

}  // namespace eng
