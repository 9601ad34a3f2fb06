/*
 * Assembles UI objects under a parent and returns the object or component it made for further
 * setup. makePanel() is the base of the other element builders: it creates the object with its
 * RectTransform, to which they add an Image, a Text or an InputField, while a Button goes on top
 * of makeImage(). Labels of buttons and fields are child objects laid out with fill(), so they
 * follow their parent's size.
 */
#include "engine/ui/UiBuild.h"

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace eng::ui {

namespace {
// Inset of the text inside an input field's frame, in reference units.
constexpr float kFieldPadding = 8.0f;
}  // namespace

// UiSystem draws a canvas with a negative sortOrder in beginGui() and the others in renderUi(). A
// canvas nested in another one is drawn as part of the outer canvas, so its own order has no
// effect.
GameObject& makeCanvas(Engine& engine, std::string name, int sortOrder, GameObject* parent) {
    GameObject& o = engine.createObject(std::move(name), parent);
    o.addComponent<Canvas>().setSortOrder(sortOrder);
    return o;
}

GameObject& makePanel(Engine& engine, GameObject& parent, std::string name, const Layout& layout,
                      std::optional<Color> background) {
    GameObject& o = engine.createObject(std::move(name), &parent);
    auto& rt = o.addComponent<RectTransform>();
    rt.setAnchors(layout.anchors.min, layout.anchors.max);
    rt.setPivot(layout.pivot);
    rt.setAnchoredPosition(layout.pos);
    rt.setSizeDelta(layout.size);
    // What counts is whether a colour was given, not whether it is visible: a fully transparent
    // one still adds an Image.
    if (background) o.addComponent<Image>().setColor(*background);
    return o;
}

Image& makeImage(Engine& engine, GameObject& parent, std::string name, const Layout& layout,
                 TexturePtr sprite, Color tint) {
    auto& image = makePanel(engine, parent, std::move(name), layout).addComponent<Image>();
    image.setSprite(std::move(sprite));
    image.setColor(tint);
    return image;
}

Text& makeText(Engine& engine, GameObject& parent, std::string name, const Layout& layout,
               std::string text, const TextStyle& style) {
    auto& t = makePanel(engine, parent, std::move(name), layout).addComponent<Text>();
    t.setStyle(style);
    t.setText(std::move(text));
    return t;
}

Text& makeText(Engine& engine, GameObject& parent, std::string name, const Layout& layout,
               const TextKey& text, const TextStyle& style) {
    auto& t = makePanel(engine, parent, std::move(name), layout).addComponent<Text>();
    t.setStyle(style);
    t.setText(text);
    return t;
}

Button& makeButton(Engine& engine, GameObject& parent, std::string name, const Layout& layout,
                   TexturePtr sprite, std::string label, TextStyle labelStyle) {
    Image& image = makeImage(engine, parent, std::move(name), layout, std::move(sprite));
    GameObject& o = image.gameObject();
    // The button shares the image's object, so UiSystem::resolve() finds it at the first step up
    // from a touched image.
    auto& button = o.addComponent<Button>();
    if (!label.empty()) {
        // Overrides the alignment in the caller's style.
        labelStyle.align = TextAlign::MiddleCenter;
        makeText(engine, o, "Text", fill(), std::move(label), labelStyle);
    }
    return button;
}

Button& makeButton(Engine& engine, GameObject& parent, std::string name, const Layout& layout,
                   TexturePtr sprite, const TextKey& label, TextStyle labelStyle) {
    // Without a label this call adds no text child, which leaves the keyed one below as the only
    // "Text".
    Button& button = makeButton(engine, parent, std::move(name), layout, std::move(sprite));
    labelStyle.align = TextAlign::MiddleCenter;
    makeText(engine, button.gameObject(), "Text", fill(), label, labelStyle);
    return button;
}

InputField& makeInputField(Engine& engine, GameObject& parent, std::string name,
                           const Layout& layout, std::string placeholder, const TextStyle& style,
                           int characterLimit) {
    GameObject& o = makePanel(engine, parent, std::move(name), layout, Color{1, 1, 1, 1});
    auto& field = o.addComponent<InputField>();
    TextStyle hint = style;
    // Half the opacity of the value's style: alpha 1 becomes 0.5.
    hint.color.a *= 0.5f;
    // The padding comes off both sides: a 200 x 40 field leaves a text box of 184 x 24.
    Text& shown =
        makeText(engine, o, "Placeholder", fill(kFieldPadding), std::move(placeholder), hint);
    Text& value = makeText(engine, o, "Text", fill(kFieldPadding), "", style);
    field.setCharacterLimit(characterLimit);
    field.setTextComponent(&value);
    field.setPlaceholder(&shown.gameObject());
    return field;
}

}  // namespace eng::ui
