#include "android/DesktopDialogs.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Translations.h"
#include "engine/ui/UiBuild.h"

namespace platform {

namespace {

namespace ui = eng::ui;

constexpr eng::Color kInk{0.106f, 0.165f, 0.29f, 1};
constexpr eng::Color kWhite{1, 1, 1, 1};
// Above every canvas of the scenes.
constexpr int kDialogSortOrder = 95;
constexpr float kRowPitch = 60.0f;  // reference units from one row to the next
// Middle of the top row, measured down from the card's top edge. The rows, the drag area and the
// thumb are all placed from it, so they move together.
constexpr float kFirstRowY = -195.0f;
// The scroll thumb's middle, between the rows' right end and the card's rim.
constexpr float kThumbX = 184.0f;
// What the picker answers when it is closed without a choice.
constexpr const char* kNoChoice = "nothing";

// The plain letter of an accented Latin letter (U+00C0 to U+017F, and the comma-below
// letters of Romanian), or 0.
char plainLetter(char32_t c) {
    // The explicit length is needed: a string_view made from the pointer alone would end at the
    // first embedded 0, and lookups beyond that entry would be out of range.
    static constexpr std::string_view latin1{
        // U+00C0 .. U+00FF; 0 for × and ÷
        "aaaaaaaceeeeiiiidnooooo\0ouuuuytsaaaaaaaceeeeiiiidnooooo\0ouuuuyty", 64};
    static constexpr std::string_view extended{
        // U+0100 .. U+017F
        "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiiiiijjkkkllllllllllnnnnnnnnnoooooooorrrrrr"
        "ssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs",
        128};
    if (c >= 0xC0 && c <= 0xFF) return latin1[c - 0xC0];
    if (c >= 0x100 && c <= 0x17F) return extended[c - 0x100];
    if (c >= 0x218 && c <= 0x21B) return c < 0x21A ? 's' : 't';
    return 0;
}

std::vector<std::string> loadCountries(eng::Engine& e) {
    std::vector<std::string> names;
    const auto text = e.resources().text("countries");
    ENG_WARN_RETURN_IF(!text, names,
                       "no country list (resource \"countries\"): the picker is empty");
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) names.push_back(line);
    }
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return foldedName(a) < foldedName(b);
    });
    return names;
}

eng::TexturePtr texture(eng::Engine& e, const char* path) {
    auto* textures = e.service<eng::TextureCache>();
    return textures ? textures->load(path) : nullptr;
}

// A canvas over everything with a dim layer that keeps taps from what lies under it, and a
// frame inside whose reference units are square on this screen, so the card keeps its shape.
eng::GameObject& dialogFrame(eng::Engine& e, const std::string& name) {
    eng::GameObject& canvas = ui::makeCanvas(e, name, kDialogSortOrder);
    ui::makeImage(e, canvas, name + "Dim", ui::fill(), texture(e, "ui/dim"));
    eng::GameObject& frame = ui::makePanel(e, canvas, name + "Frame", ui::fill());
    // Pixels per reference unit on each axis. With sx = 2 and sy = 1.5 the smaller, 1.5, wins and
    // the frame is scaled by 0.75 and 1, so a unit measures 1.5 pixels both ways and the card
    // still fits. The test below avoids dividing by a zero screen size.
    const float sx = static_cast<float>(e.screenWidth()) / eng::kReferenceWidth;
    const float sy = static_cast<float>(e.screenHeight()) / eng::kReferenceHeight;
    if (sx > 0 && sy > 0) {
        const float s = std::min(sx, sy);
        frame.transform().setLocalScale({s / sx, s / sy, 1});
    }
    return frame;
}

eng::TextStyle style(int size, eng::Color color, bool bold, bool wrap = false) {
    return {.fontSize = size,
            .align = eng::TextAlign::MiddleCenter,
            .wrap = wrap,
            .bold = bold,
            .color = color};
}

}  // namespace

// Walks the UTF-8 text one character at a time: ASCII capitals are lowered, letters known to
// plainLetter are replaced, and the rest is copied unchanged, so capitals of other alphabets keep
// their case. Names and typed text must both be folded before they are compared.
std::string foldedName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const auto lead = static_cast<unsigned char>(name[i]);
        const std::size_t n = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : 4;
        // The letters plainLetter knows all take two bytes in UTF-8, so longer characters need no
        // decoding. "Å" is C3 85: 3 << 6 | 5 gives 0xC5, entry 5 of the first table, 'a'. The test
        // on i + 1 keeps a name cut off in mid-character from being read past its end.
        if (n == 2 && i + 1 < name.size()) {
            const char32_t c = static_cast<char32_t>(
                (lead & 0x1F) << 6 | (static_cast<unsigned char>(name[i + 1]) & 0x3F));
            if (const char plain = plainLetter(c)) {
                out += plain;
                if (c == 0xDF) out += 's';  // ß
                i += 2;
                continue;
            }
        }
        if (n == 1) {
            out += static_cast<char>(lead >= 'A' && lead <= 'Z' ? lead - 'A' + 'a' : lead);
        } else {
            // substr stops at the end of the name, so a cut-off character copies just the bytes
            // that are there.
            out.append(name.substr(i, n));
        }
        i += n;
    }
    return out;
}

// Keeps the sorted order of names and goes back to the top, since the old position means nothing
// in the new list. It draws nothing: the caller has to follow with refresh().
void CountryPicker::refilter() {
    shown_.clear();
    const std::string wanted = foldedName(filter_);
    for (const std::string& n : names)
        if (wanted.empty() || foldedName(n).find(wanted) != std::string::npos) shown_.push_back(n);
    first_ = 0;
}

void CountryPicker::scrollBy(int rowsToMove) {
    // The last top row that still fills the view: 20 names give 12, and eight or fewer give 0. The
    // max also keeps the upper bound from falling below the lower one, which std::clamp does not
    // allow.
    const int last = std::max(0, static_cast<int>(shown_.size()) - kRows);
    first_ = std::clamp(first_ + rowsToMove, 0, last);
    refresh();
}

// Redraws from shown_ and first_ alone, so it must run after either changes. Rows beyond the end
// of the list are switched off, and objects that are gone are skipped.
void CountryPicker::refresh() {
    for (int i = 0; i < kRows && i < static_cast<int>(rows.size()); ++i) {
        eng::GameObject* row = rows[static_cast<std::size_t>(i)].get();
        if (!row) continue;
        const int at = first_ + i;
        const bool used = at < static_cast<int>(shown_.size());
        row->setActive(used);
        if (!used) continue;
        if (auto* label = row->getComponentInChildren<eng::Text>())
            label->setText(shown_[static_cast<std::size_t>(at)]);
    }
    if (eng::Text* note = emptyNote.get()) note->gameObject().setActive(shown_.empty());
    // The thumb's length is the share of the list on view; its place, where the view is.
    if (eng::GameObject* thumb = scrollThumb.get()) {
        const int total = static_cast<int>(shown_.size());
        thumb->setActive(total > kRows);
        // The track is 480 units long. With 40 names the thumb is 480 * 8 / 40 = 96 long, and at
        // first_ = 16 its top lies (480 - 96) * 16 / 32 = 192 down, halfway. The 24 unit minimum
        // keeps it visible in long lists, and the test on total also rules out dividing by zero.
        if (total > kRows) {
            const float track = kRowPitch * kRows;
            const float length = std::max(24.0f, track * kRows / static_cast<float>(total));
            const float top =
                (track - length) * static_cast<float>(first_) / static_cast<float>(total - kRows);
            if (auto* rt = thumb->getComponent<eng::RectTransform>()) {
                rt->setSizeDelta({6, length});
                rt->setAnchoredPosition({kThumbX, kFirstRowY + kRowPitch / 2 - top - length / 2});
            }
        }
    }
}

void CountryPicker::update() {
    eng::Engine& e = eng::Engine::instance();
    const eng::Input& in = e.input();
    if (in.backPressed()) {
        close(kNoChoice);
        return;
    }
    // Typing goes to the search from the start; a tap elsewhere that took the focus away
    // gives it back.
    if (eng::InputField* field = search.get(); field && !field->focused()) field->focus();
    // Runs before the wheel and the drag, so that those scroll the newly filtered list.
    if (eng::InputField* field = search.get(); field && field->text() != filter_) {
        filter_ = field->text();
        refilter();
        refresh();
    }
    // A positive wheel value moves towards the start of the list, hence the minus sign.
    if (in.wheel() != 0) scrollBy(-static_cast<int>(std::lround(in.wheel())));

    // A drag over the list moves it a row for each row's height the finger travels.
    const float rowPixels = kRowPitch * std::min(static_cast<float>(e.screenWidth()) / 480.0f,
                                                 static_cast<float>(e.screenHeight()) / 800.0f);
    for (const eng::Touch& t : in.touches()) {
        if (t.phase == eng::TouchPhase::Began && !dragging_) {
            const eng::GameObject* area = listArea.get();
            const eng::Rect box = area ? eng::toScreenPixels(eng::referenceRectOf(*area),
                                                             e.screenWidth(), e.screenHeight())
                                       : eng::Rect{};
            // Screen pixels have y up; the rectangle's y runs down from the top.
            const float yDown = static_cast<float>(e.screenHeight()) - t.position.y;
            // Cleared wherever the touch lands, so that a drag before it cannot swallow a later
            // tap.
            dragged_ = false;
            if (t.position.x >= box.x && t.position.x <= box.x + box.w && yDown >= box.y &&
                yDown <= box.y + box.h) {
                dragging_ = true;
                dragFinger_ = t.fingerId;
                dragFrom_ = t.position.y;
                dragCarry_ = 0;
            }
        } else if (dragging_ && t.fingerId == dragFinger_) {
            // Travel since the last look plus what was left over from it. At 90 pixels a row, a
            // move of 100 scrolls one row and carries 10; a further 85 makes 95, one more row with
            // 5 carried. Without the carry a slow drag would never add up to a row. Upward
            // movement is positive and scrolls towards the end.
            const float moved = t.position.y - dragFrom_ + dragCarry_;
            dragFrom_ = t.position.y;
            const int whole = rowPixels > 0 ? static_cast<int>(moved / rowPixels) : 0;
            dragCarry_ = moved - static_cast<float>(whole) * rowPixels;
            // A quarter of a row is allowed as the tremble of a tap. The flag outlasts the drag
            // itself, because rowTapped() still needs it when the finger has lifted.
            if (std::abs(moved) > rowPixels * 0.25f) dragged_ = true;
            if (whole != 0) scrollBy(whole);
            if (t.phase == eng::TouchPhase::Ended || t.phase == eng::TouchPhase::Cancelled)
                dragging_ = false;
        }
    }
}

void CountryPicker::rowTapped(int row) {
    // The lift at the end of a drag is no choice.
    if (dragged_) return;
    const int at = first_ + row;
    if (at < 0 || at >= static_cast<int>(shown_.size())) return;
    close(shown_[static_cast<std::size_t>(at)]);
}

void CountryPicker::close(const std::string& country) {
    // Taking the callback out first makes a second close, say from the back key after a tap,
    // answer nothing. As a local it can also be called once the dialog has been given up for
    // destruction.
    auto reply = std::exchange(answer, nullptr);
    eng::Engine& e = eng::Engine::instance();
    e.destroy(gameObject());
    if (reply) reply(country);
}

void AlertDialog::update() {
    if (eng::Engine::instance().input().backPressed()) close(false);
}

// Same order as the picker's close: take the callback, destroy the dialog, then answer.
void AlertDialog::close(bool positive) {
    auto reply = std::exchange(answer, nullptr);
    eng::Engine::instance().destroy(gameObject());
    if (reply) reply(positive);
}

void openCountryPicker(eng::Engine& e, std::function<void(const std::string&)> answer) {
    eng::GameObject& frame = dialogFrame(e, "CountryListDialog");
    eng::GameObject& canvas = *frame.parent();
    // The component goes on the canvas and not on the card, because close() destroys its own
    // object and the dim layer has to go too.
    auto& picker = canvas.addComponent<CountryPicker>();
    picker.names = loadCountries(e);
    picker.answer = std::move(answer);

    eng::GameObject& card =
        ui::makePanel(e, frame, "CountryListCard", {ui::kCenter, {0, 0}, {420, 700}});
    ui::makeImage(e, card, "CountryListBackground", ui::fill(), texture(e, "ui/panel"));
    ui::makeText(e, card, "CountryListTitle", {ui::kTop, {0, -46}, {280, 40}},
                 eng::translate("choose_country", "Choose your country"), style(26, kInk, true));
    eng::Button& close =
        ui::makeButton(e, card, "CountryCloseButton", {ui::kTopRight, {-18, -18}, {56, 56}},
                       texture(e, "ui/close"));
    close.onClick([&picker](int) { picker.close(kNoChoice); }, 0, &picker);

    ui::makeImage(e, card, "CountrySearchBack", {ui::kTop, {0, -108}, {364, 56}},
                  texture(e, "ui/input"));
    eng::InputField& field = ui::makeInputField(
        e, card, "CountrySearchField", {ui::kTop, {0, -108}, {340, 52}},
        eng::translate("type_to_search", "Type to search"),
        {.fontSize = 22, .align = eng::TextAlign::MiddleLeft, .color = kInk}, 64);
    // The field's own image is made transparent, as the picture placed behind it already draws the
    // box.
    if (auto* back = field.gameObject().getComponent<eng::Image>()) back->setColor({1, 1, 1, 0});
    picker.search = &field;

    // Covers exactly the eight rows, gaps included: from -165, half a pitch above the first row's
    // middle, down 480 units, with its middle at -405. The 4 and 8 stand for half of kRows and
    // kRows, so they must change with it.
    eng::GameObject& area = ui::makePanel(
        e, card, "CountryListArea",
        {ui::kTop, {0, kFirstRowY + kRowPitch / 2 - kRowPitch * 4}, {400, kRowPitch * 8}});
    picker.listArea = &area;
    for (int i = 0; i < CountryPicker::kRows; ++i) {
        eng::Button& row = ui::makeButton(
            e, card, fmt::format("CountryRow{}", i),
            {ui::kTop, {-6, kFirstRowY - kRowPitch * static_cast<float>(i)}, {364, 54}},
            texture(e, "ui/button"));
        row.setPressedSprite(texture(e, "ui/button_pressed"));
        // The label starts empty; the picker's first update fills it through refresh().
        ui::makeText(e, row.gameObject(), "Text", ui::fill(10), "", style(19, kWhite, true, true));
        // The button hands back its place on screen, not a name; rowTapped() adds first_ to find
        // the name now shown there.
        row.onClick([&picker](int r) { picker.rowTapped(r); }, i, &picker);
        picker.rows.emplace_back(&row.gameObject());
    }
    picker.scrollThumb =
        &ui::makePanel(e, card, "CountryScrollThumb", {ui::kTop, {kThumbX, 0}, {6, 60}},
                       eng::Color{kInk.r, kInk.g, kInk.b, 0.45f});
    picker.emptyNote = &ui::makeText(e, card, "CountryListEmpty", {ui::kTop, {0, -300}, {340, 60}},
                                     eng::translate("no_country", "No country matches"),
                                     style(22, kInk, false, true));
}

void openAlertDialog(eng::Engine& e, const std::string& buttonTitle, const std::string& title,
                     const std::string& message, std::function<void(bool)> answer) {
    // The frame's parent is the canvas, which gets the component so that closing removes the dim
    // layer with the card.
    eng::GameObject& frame = dialogFrame(e, "TarnAlertDialog");
    auto& alert = frame.parent()->addComponent<AlertDialog>();
    alert.answer = std::move(answer);
    eng::GameObject& card = ui::makePanel(e, frame, "AlertCard", {ui::kCenter, {0, 0}, {400, 330}});
    ui::makeImage(e, card, "AlertBackground", ui::fill(), texture(e, "ui/panel"));
    ui::makeText(e, card, "AlertTitle", {ui::kTop, {0, -50}, {340, 44}}, title,
                 style(30, kInk, true));
    ui::makeText(e, card, "AlertMessage", {ui::kCenter, {0, 12}, {340, 150}}, message,
                 style(22, kInk, false, true));
    eng::Button& ok =
        ui::makeButton(e, card, "AlertButton", {ui::kBottom, {0, 62}, {220, 68}},
                       texture(e, "ui/button_orange"), buttonTitle, style(26, kWhite, true));
    ok.setPressedSprite(texture(e, "ui/button_orange_pressed"));
    ok.onClick([&alert](int) { alert.close(true); }, 0, &alert);
}

}  // namespace platform
