#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/ui/Animator.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace eng {

namespace {

// Stops at the first canvas on a branch, enabled or not: a nested canvas is visited as part of the
// outer one, and a disabled canvas hides everything below it.
void findCanvases(GameObject& o, std::vector<Canvas*>& out) {
    if (!o.activeSelf() || o.destroyPending()) return;
    if (auto* c = o.getComponent<Canvas>()) {
        if (c->enabled()) out.push_back(c);
        return;
    }
    for (GameObject* child : o.children()) findCanvases(*child, out);
}

// Font sizes follow the smaller of the two axis scales, so a text keeps fitting its box on a
// screen that is stretched one way.
float textScaleFor(const Engine& e) {
    // A 960 x 800 screen has scales 2 and 1, so texts keep their size although boxes are twice as
    // wide.
    return std::min(static_cast<float>(e.screenWidth()) / kReferenceWidth,
                    static_cast<float>(e.screenHeight()) / kReferenceHeight);
}

struct Collector {
    const Engine& engine;
    const InputField* focused;
    std::vector<UiItem>& items;

    // `frame` is the object's own, already laid out. Alpha multiplies down the tree: an Animator
    // at 0.5 below another at 0.5 draws at 0.25.
    void visit(GameObject& o, const LayoutFrame& frame, float alpha) {
        if (const auto* a = o.getComponent<Animator>(); a && a->isActiveAndEnabled())
            alpha *= a->alpha();
        const Rect pixels =
            toScreenPixels(frame.reference(), engine.screenWidth(), engine.screenHeight());
        for (const auto& c : o.components()) {
            if (!c->enabled()) continue;
            if (auto* g = dynamic_cast<Graphic*>(c.get()))
                items.push_back({UiItem::Kind::Graphic, &o, g, pixels, alpha, g->raycastTarget()});
            else if (auto* s = dynamic_cast<Selectable*>(c.get()))
                items.push_back({UiItem::Kind::TouchArea, &o, s, pixels, alpha, true});
        }
        for (GameObject* child : o.children())
            if (child->activeSelf() && !child->destroyPending())
                visit(*child, frame.child(*child), alpha);
        // Added after the children so that the caret is drawn over the value text, which is a
        // child of the field.
        if (auto* f = o.getComponent<InputField>(); f && f == focused)
            items.push_back({UiItem::Kind::Caret, &o, f, pixels, alpha, false});
    }
};

}  // namespace

UiSystem::UiSystem(Engine& engine) : engine_(engine) {
    engine_.addSystem(this);
    engine_.setService<UiSystem>(this);
}

UiSystem::~UiSystem() {
    // Only the address of engine_ is used until it proves to be the running engine, since it may
    // be gone by now.
    if (Engine::tryInstance() != &engine_) return;
    engine_.removeSystem(this);
    if (engine_.service<UiSystem>() == this) engine_.setService<UiSystem>(nullptr);
}

std::vector<UiItem> UiSystem::collect() const {
    std::vector<Canvas*> canvases;
    for (const auto& o : engine_.objects())
        if (!o->parent()) findCanvases(*o, canvases);
    // Stable, so canvases of equal order stay as found: orders 0, -1, 0 become -1, then the two
    // zeros in their old sequence.
    std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortOrder() < b->sortOrder();
    });
    std::vector<UiItem> items;
    Collector collector{engine_, focused_.get(), items};
    for (Canvas* c : canvases) {
        const std::size_t first = items.size();
        // Starts from the whole screen at full alpha, so a RectTransform or Animator on an object
        // above the canvas does not affect it.
        collector.visit(c->gameObject(), LayoutFrame::screen(), 1.0f);
        for (std::size_t i = first; i < items.size(); ++i) items[i].underGui = c->sortOrder() < 0;
    }
    return items;
}

Selectable* UiSystem::resolve(const std::vector<UiItem>& items, glm::vec2 pixel) const {
    // Touches count y from the bottom, item rectangles from the top: on a screen 800 high, y 100
    // becomes 700.
    const glm::vec2 p{pixel.x, static_cast<float>(engine_.screenHeight()) - pixel.y};
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!it->takesTouches || !it->pixels.contains(p)) continue;
        // The touch belongs to the element the graphic is part of; it goes no further down.
        for (GameObject* o = it->object; o; o = o->parent()) {
            // An element that cannot react still uses up the touch, so nothing beneath it is
            // pressed instead.
            if (auto* s = o->getComponent<Selectable>()) return s->canReact() ? s : nullptr;
            if (o->getComponent<Canvas>()) break;
        }
        return nullptr;
    }
    return nullptr;
}

Selectable* UiSystem::selectableAt(glm::vec2 pixel) const {
    return resolve(collect(), pixel);
}

// Moving the focus between two fields that can react raises no event, since text input stays on
// throughout.
void UiSystem::setFocus(InputField* field) {
    if (focused_.get() == field) return;
    focused_ = field;
    syncTextInput();
}

void UiSystem::syncTextInput() {
    if (focused_ && !focused_->canReact()) focused_ = nullptr;
    const bool on = focused_.isSet();
    if (on == textInputOn_) return;
    // Stored before the event, so a listener that changes the focus is compared against the new
    // state.
    textInputOn_ = on;
    textInputChanged_.raise(on);
}

std::optional<Rect> UiSystem::textInputRect() const {
    const InputField* f = focused_.get();
    if (!f) return std::nullopt;
    return toScreenPixels(referenceRectOf(f->gameObject()), engine_.screenWidth(),
                          engine_.screenHeight());
}

void UiSystem::processInput() {
    if (engine_.frameCount() == lastInputFrame_) return;
    lastInputFrame_ = engine_.frameCount();
    syncTextInput();
    const Input& in = engine_.input();

    if (!in.uiTouches().empty() || !presses_.empty()) {
        for (Press& press : presses_)
            if (Selectable* t = press.target.get()) t->pressed_ = false;
        std::vector<UiItem> items = collect();
        for (const Touch& touch : in.uiTouches()) {
            Selectable* hit = resolve(items, touch.position);
            auto press = std::find_if(presses_.begin(), presses_.end(),
                                      [&](const Press& p) { return p.finger == touch.fingerId; });
            switch (touch.phase) {
                case TouchPhase::Began:
                    if (press != presses_.end()) presses_.erase(press);
                    // A tap elsewhere ends the editing; one on another field moves the focus there.
                    if (focused_ && hit != focused_.get() && !dynamic_cast<InputField*>(hit))
                        setFocus(nullptr);
                    if (hit) {
                        presses_.push_back({touch.fingerId, hit, true});
                        hit->pointerDown();
                    }
                    break;
                case TouchPhase::Moved:
                case TouchPhase::Stationary:
                    if (press != presses_.end()) press->inside = hit && hit == press->target.get();
                    break;
                case TouchPhase::Ended:
                    if (press != presses_.end()) {
                        Selectable* target = press->target.get();
                        presses_.erase(press);
                        if (target && hit == target) {
                            target->clicked();
                            // The operation may have changed what is on screen.
                            items = collect();
                        }
                    }
                    break;
                case TouchPhase::Cancelled:
                    if (press != presses_.end()) presses_.erase(press);
                    break;
            }
        }
        prunePresses();
        for (const Press& press : presses_)
            if (press.inside) press.target->pressed_ = true;
    }

    for (int i = 0; i < std::abs(in.tabs()); ++i) moveFocus(in.tabs() > 0 ? 1 : -1);
    if (InputField* field = focused_.get()) {
        if (in.backspaces() > 0 || !in.textTyped().empty())
            field->edit(in.backspaces(), in.textTyped());
        // One line only: Enter ends the editing, and presses the form's button as a tap would.
        if (in.enterPressed()) {
            Selectable* submit = field->submitButton();
            setFocus(nullptr);
            if (submit && submit->canReact()) submit->clicked();
        }
    }
}

void UiSystem::moveFocus(int step) {
    std::vector<InputField*> fields;
    for (const UiItem& item : collect()) {
        if (item.kind != UiItem::Kind::TouchArea) continue;
        auto* field = dynamic_cast<InputField*>(item.component);
        if (field && field->canReact() &&
            std::find(fields.begin(), fields.end(), field) == fields.end())
            fields.push_back(field);
    }
    if (fields.empty()) return;
    const auto at = std::find(fields.begin(), fields.end(), focused_.get());
    const auto n = static_cast<std::ptrdiff_t>(fields.size());
    std::ptrdiff_t next = step > 0 ? 0 : n - 1;  // with no focus: the first, or the last
    if (at != fields.end()) next = ((at - fields.begin()) + step % n + n) % n;
    fields[static_cast<std::size_t>(next)]->focus();
}

void UiSystem::prunePresses() {
    std::erase_if(presses_, [](const Press& p) { return !p.target || !p.target->canReact(); });
}

void UiSystem::beginGui() {
    draw(true);
}

void UiSystem::renderUi() {
    // A press on something hidden is over, even in a frame whose canvases took no input.
    prunePresses();
    syncTextInput();
    draw(false);
}

void UiSystem::draw(bool underGui) {
    Painter2D* painter = engine_.service<Painter2D>();
    if (!painter) return;
    // The GUI pass may have left its colour set; the UI draws in its own colours.
    painter->setGlobalTint({1, 1, 1, 1});
    if (painter->drawsNothing()) return;
    const float textScale = textScaleFor(engine_);
    for (const UiItem& item : collect()) {
        if (item.underGui != underGui) continue;
        if (item.kind == UiItem::Kind::Graphic)
            static_cast<const Graphic*>(item.component)
                ->draw(*painter, item.pixels, item.alpha, textScale);
        else if (item.kind == UiItem::Kind::Caret)
            static_cast<const InputField*>(item.component)
                ->drawCaret(*painter, item.alpha, textScale);
    }
}

namespace ui {
std::unique_ptr<UiSystem> install(Engine& engine) {
    return std::make_unique<UiSystem>(engine);
}
}  // namespace ui

}  // namespace eng
