// Touches on buttons and input fields: what counts as a click, which element a touch reaches,
// and editing in a field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "engine/core/HeadlessRunner.h"
#include "engine/core/InputScript.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"

using namespace eng;

namespace {

// Stands for a screen controller whose operation the buttons call.
class Menu : public Component {
  public:
    // Ids are kept in the order of the calls, and the tests compare the whole vector, so a click
    // that fires twice or comes from the wrong button fails as surely as a missing one.
    std::vector<int> clicked;
    void ButtonClicked(int id) { clicked.push_back(id); }
};

using Phase = TouchPhase;

// One touch event of a scripted finger, its position counted from the bottom-left of the screen,
// like the touch rectangles of the buttons.
struct Step {
    Phase phase;
    glm::vec2 at;
};

// A 100 x 50 button in the middle of the 480 x 800 screen: x 190..290, y 375..425.
constexpr glm::vec2 kInside{240, 400};
// Same column as kInside but 175 above the button's top edge at y 425.
constexpr glm::vec2 kOutside{240, 600};

// The default layout puts all buttons of a test on the same spot, so a single tap at kInside makes
// them compete for the touch. Tests that need them apart pass their own layout.
struct ButtonTest : UiTest {
    GameObject& canvas = ui::makeCanvas(engine, "Canvas");
    Menu& menu = engine.createObject("Menu").addComponent<Menu>();

    Button& button(GameObject& parent, const char* name, int id,
                   ui::Layout layout = {ui::kCenter, {0, 0}, {100, 50}}) {
        Button& b = ui::makeButton(engine, parent, name, layout);
        // The id is bound here and handed back on each click, which lets one operation tell the
        // buttons apart.
        b.onClick(&menu, &Menu::ButtonClicked, id);
        return b;
    }
    // Sends the touches in order through the fixture, without lifting the finger by itself: a list
    // has to end with Ended or Cancelled, or the press would carry over into the next one.
    void run(const std::vector<Step>& steps) {
        for (const Step& s : steps) touch(s.phase, s.at);
    }
};

}  // namespace

TEST_F(ButtonTest, AClickBeginsAndEndsOnTheButton) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool clicks;
    };
    // A click needs both its first and its last touch on the button; what happens in between does
    // not matter. The edge case touches two opposite corners, (190, 375) and (290, 425), so the
    // borders on all four sides belong to the button, while half a unit further left at 189.5 is
    // already a miss.
    const Case cases[] = {
        {"down and up inside", {{Phase::Began, kInside}, {Phase::Ended, kInside}}, true},
        {"held, then up inside",
         {{Phase::Began, kInside}, {Phase::Stationary, kInside}, {Phase::Ended, kInside}},
         true},
        {"out and back in",
         {{Phase::Began, kInside},
          {Phase::Moved, kOutside},
          {Phase::Moved, kInside},
          {Phase::Ended, kInside}},
         true},
        {"ends outside",
         {{Phase::Began, kInside}, {Phase::Moved, kOutside}, {Phase::Ended, kOutside}},
         false},
        {"begins outside",
         {{Phase::Began, kOutside}, {Phase::Moved, kInside}, {Phase::Ended, kInside}},
         false},
        {"cancelled", {{Phase::Began, kInside}, {Phase::Cancelled, kInside}}, false},
        {"edge pixel counts", {{Phase::Began, {190, 375}}, {Phase::Ended, {290, 425}}}, true},
        {"just off the edge",
         {{Phase::Began, {189.5f, 400}}, {Phase::Ended, {189.5f, 400}}},
         false},
    };
    button(canvas, "Play", 1);
    for (const Case& c : cases) {
        // One button serves all the cases, so the ids recorded by the case before must go first. A
        // press left over from a case that gives no click would show up as a wrong result in a
        // later one.
        menu.clicked.clear();
        run(c.steps);
        EXPECT_EQ(menu.clicked, c.clicks ? std::vector<int>{1} : std::vector<int>{}) << c.what;
    }
}

TEST_F(ButtonTest, OnlyTheTopmostElementUnderATouchReacts) {
    // The higher canvas wins although it was made first; within a canvas the later sibling.
    GameObject& high = ui::makeCanvas(engine, "High", 3);
    // Both buttons have the same rectangle. The second is the later sibling, so it lies on top and
    // the tap gives 2 alone, not 1 and 2.
    button(canvas, "Under", 1);
    button(canvas, "Over", 2);
    tap(kInside);
    EXPECT_EQ(menu.clicked, std::vector<int>{2});

    menu.clicked.clear();
    Button& dialogButton = button(high, "DialogButton", 3);
    tap(kInside);
    EXPECT_EQ(menu.clicked, std::vector<int>{3});

    // A label over the button lets the touch through; an image on it passes the touch to the
    // button it belongs to; a dialog's background covering it keeps the touch.
    menu.clicked.clear();
    // The label is a later sibling of the dialog button and fills the canvas, so it really lies
    // over the tapped point. The icon is a child of the button and fills it.
    ui::makeText(engine, high, "Label", ui::fill(), "label");
    ui::makeImage(engine, dialogButton.gameObject(), "Icon", ui::fill(), nullptr);
    tap(kInside);
    EXPECT_EQ(menu.clicked, std::vector<int>{3});
    GameObject& cover = ui::makePanel(engine, high, "Cover", ui::fill(), Color{0, 0, 0, 0.5f});
    menu.clicked.clear();
    tap(kInside);
    EXPECT_TRUE(menu.clicked.empty());

    // A cover that takes no touches does not block.
    cover.getComponent<Image>()->setRaycastTarget(false);
    // The list is still empty from the tap that was blocked, so the 3 below can come from this tap
    // alone.
    tap(kInside);
    EXPECT_EQ(menu.clicked, std::vector<int>{3});
}

TEST_F(ButtonTest, HiddenOrDisabledButtonsNeverReact) {
    GameObject& dialog = ui::makePanel(engine, canvas, "Dialog", ui::fill());
    Button& b = button(dialog, "Ok", 4);
    struct Case {
        const char* what;
        // Works both ways so that the loop can put the button back before the next case; a case
        // that failed to restore its state would spoil the ones after it.
        std::function<void(bool)> hide;  // true hides, false shows again
    };
    const Case cases[] = {
        {"its object hidden", [&](bool h) { b.gameObject().setActive(!h); }},
        {"its parent hidden", [&](bool h) { dialog.setActive(!h); }},
        {"its canvas hidden", [&](bool h) { canvas.setActive(!h); }},
        {"not interactable", [&](bool h) { b.setInteractable(!h); }},
        {"the button disabled", [&](bool h) { b.setEnabled(!h); }},
    };
    for (const Case& c : cases) {
        menu.clicked.clear();
        c.hide(true);
        // A button that cannot be hit has no touch rectangle at all, which is an empty optional
        // and not a rectangle of size zero.
        EXPECT_FALSE(b.screenRect()) << c.what;
        // Nothing is cleared between this tap and the check further down, so that check covers
        // both the tap on the hidden button and the interrupted press.
        tap(kInside);
        // Hidden in the middle of a press: the press is lost.
        c.hide(false);
        touch(Phase::Began, kInside);
        c.hide(true);
        // A frame has to pass while the button is hidden, so that the UI sees it gone and drops
        // the press. The finger then lifts over a button that is visible again, and still no click
        // may follow.
        step();
        c.hide(false);
        touch(Phase::Ended, kInside);
        EXPECT_TRUE(menu.clicked.empty()) << c.what;
        tap(kInside);
        EXPECT_EQ(menu.clicked, std::vector<int>{4}) << c.what << ", shown again";
    }
}

// Operations add up instead of replacing each other, and each keeps its own argument. The helper
// has already bound 7, so one tap gives 7 and then 8 on the menu, in the order of binding, and 9
// in the free function.
TEST_F(ButtonTest, EveryBoundOperationGetsItsArgument) {
    Button& b = button(canvas, "Music", 7);
    std::vector<int> free;
    b.onClick([&](int a) { free.push_back(a); }, 9);
    b.onClick(&menu, &Menu::ButtonClicked, 8);
    tap(kInside);
    EXPECT_EQ(menu.clicked, (std::vector<int>{7, 8}));
    EXPECT_EQ(free, std::vector<int>{9});

    // An operation of a destroyed screen is not called.
    engine.destroy(menu.gameObject());
    step();
    tap(kInside);
    EXPECT_EQ(free, (std::vector<int>{9, 9}));
}

TEST_F(ButtonTest, PressedLookShowsWhileTheFingerIsOnTheButton) {
    Button& b = button(canvas, "Play", 1);
    b.gameObject().getComponent<Image>()->setColor({1, 1, 1, 0.5f});
    // The tint multiplies the image's colour channel by channel: 1 x 0.5 gives 0.5 for red, green
    // and blue, and the alpha 0.5 x 1 stays 0.5, so a translucent button keeps its transparency
    // while pressed.
    b.setPressedTint({0.5f, 0.5f, 0.5f, 1});
    // Takes the first fill since the list was last cleared. The calls must therefore be cleared
    // before the touch whose look is checked, or an older frame would answer.
    auto buttonColour = [&] {
        for (const PaintCall& c : painter.calls)
            if (c.kind == PaintCall::Kind::Fill) return c.color;
        return Color{};
    };
    painter.calls.clear();
    touch(Phase::Began, kInside);
    EXPECT_EQ(buttonColour(), (Color{0.5f, 0.5f, 0.5f, 0.5f}));
    painter.calls.clear();
    // The finger is still down here, yet the look and pressed() go back to normal. Coming back
    // onto the button presses it again, in step with the rule that out and back in still clicks.
    touch(Phase::Moved, kOutside);
    EXPECT_EQ(buttonColour(), (Color{1, 1, 1, 0.5f}));
    EXPECT_FALSE(b.pressed());
    touch(Phase::Moved, kInside);
    EXPECT_TRUE(b.pressed());
    touch(Phase::Ended, kInside);
    EXPECT_FALSE(b.pressed());
}

TEST_F(ButtonTest, TheHeadlessRunnerClicksAButtonByPath) {
    GameObject& dialog = ui::makePanel(engine, canvas, "Dialog", ui::fill());
    // The two buttons lie in opposite corners of the 480 wide dialog: this one covers x 20..100,
    // the other, pivoted on its right edge, x 380..460. Both cover y 20..60.
    button(dialog, "Yes", 2, {ui::kBottomLeft, {20, 20}, {80, 40}, {0, 0}});
    button(dialog, "No", 3, {ui::kBottomRight, {-20, 20}, {80, 40}, {1, 0}});
    std::string error;
    // The script has one step per line: a time, the action and the path of the object from its
    // canvas down.
    auto script = InputScript::parse("0.1 click Canvas/Dialog/No\n0.3 click Canvas/Dialog/Yes\n",
                                     "clicks", error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(runHeadless(engine, std::move(script), {.until = 0.5}), kExitOk);
    // The order follows the times in the script, No before Yes, and not the order in which the
    // buttons were made.
    EXPECT_EQ(menu.clicked, (std::vector<int>{3, 2}));

    // With the dialog hidden the path still names a button, but one that cannot be clicked. The
    // run has to report that with its own exit code instead of passing over the step.
    dialog.setActive(false);
    script = InputScript::parse("0.1 click Canvas/Dialog/No\n", "hidden", error);
    EXPECT_EQ(runHeadless(engine, std::move(script), {.until = 1.0}), kExitImpossibleStep);
}

namespace {

struct FieldTest : UiTest {
    GameObject& canvas = ui::makeCanvas(engine, "Canvas");
    InputField& field = ui::makeInputField(engine, canvas, "PlayerNameField",
                                           {ui::kCenter, {0, 100}, {300, 50}}, "Enter player name");
    // The middle of the field: 100 above the screen's centre at y 400. The field covers x 90..390
    // and y 475..525.
    static constexpr glm::vec2 kField{240, 500};

    // Queues the backspaces and the text and then runs a single frame, so the field gets both at
    // once. The backspaces work on what earlier frames left: "ab" followed by one backspace and
    // "c" gives "ac".
    void type(int backspaces, const std::string& text) {
        for (int i = 0; i < backspaces; ++i) engine.input().injectBackspace();
        engine.input().injectText(text);
        step();
    }
};

}  // namespace

TEST_F(FieldTest, TypingCountsCharactersNotBytes) {
    struct Case {
        const char* what;
        // Counted in characters; 0 means no limit.
        int limit;
        std::vector<std::pair<int, std::string>> frames;  // backspaces, then text, per frame
        std::string want;
    };
    // The limit cuts between characters: four two-byte letters under a limit of 3 keep three of
    // them, six bytes. With a limit of 2, "abc" is cut to "ab", the backspace leaves "a", and
    // there is room for one more. In the malformed case 0xff can never occur in UTF-8 and 0xc3
    // starts a pair whose second byte is missing. Its string is split because the a would
    // otherwise be read as part of the hex escape.
    const Case cases[] = {
        {"plain typing", 0, {{0, "Ab"}, {0, "c"}}, "Abc"},
        {"limit with two-byte letters", 3, {{0, "çğüş"}}, "çğü"},
        {"limit with three- and four-byte ones", 2, {{0, "€"}, {0, "😀x"}}, "€😀"},
        {"backspace removes a whole letter", 0, {{0, "añ"}, {1, ""}}, "a"},
        {"backspace on an emoji", 0, {{0, "x😀"}, {1, ""}}, "x"},
        {"more backspaces than letters", 0, {{0, "ab"}, {5, ""}}, ""},
        {"backspaces before the frame's typing", 0, {{0, "ab"}, {1, "c"}}, "ac"},
        {"room again after a backspace", 2, {{0, "abc"}, {1, "ş"}}, "aş"},
        {"control characters dropped", 0, {{0, "a\tb\n"}}, "ab"},
        {"malformed bytes dropped",
         0,
         {{0,
           "\xff"
           "a"
           "\xc3"}},
         "a"},
    };
    for (const Case& c : cases) {
        // The field is shared by the cases, so its text and limit are set anew before typing.
        field.setText("");
        field.setCharacterLimit(c.limit);
        tap(kField);
        ASSERT_TRUE(field.focused()) << c.what;
        for (const auto& [backspaces, text] : c.frames) type(backspaces, text);
        EXPECT_EQ(field.text(), c.want) << c.what;
        // The text component is what the player sees, so it has to follow the field's value,
        // including what the limit or the filter left out.
        EXPECT_EQ(field.textComponent()->text(), c.want) << c.what;
    }
}

// Both ways of changing the text are tried, typing and setText. One backspace is enough to bring
// the placeholder back because ü, though two bytes long, is one character.
TEST_F(FieldTest, PlaceholderShowsOnlyWhileEmpty) {
    GameObject* placeholder = field.placeholder();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->activeSelf());
    tap(kField);
    type(0, "ü");
    EXPECT_FALSE(placeholder->activeSelf());
    type(1, "");
    EXPECT_TRUE(placeholder->activeSelf());
    field.setText("India");
    EXPECT_FALSE(placeholder->activeSelf());
    field.setText("");
    EXPECT_TRUE(placeholder->activeSelf());
}

TEST_F(FieldTest, FocusFollowsTaps) {
    InputField& other =
        ui::makeInputField(engine, canvas, "CountryNameField", {ui::kCenter, {0, -100}, {300, 50}},
                           "Enter country name");
    std::vector<bool> textInput;
    // Records each change of the text input signal, so the check at the end sees superfluous
    // signals as well as missing ones.
    ui->textInputChanged.add("watch", [&](bool on) { textInput.push_back(on); });

    // Typing before any tap goes nowhere.
    type(0, "lost");
    EXPECT_EQ(field.text(), "");

    tap(kField);
    EXPECT_TRUE(field.focused());
    EXPECT_TRUE(ui->textInputActive());
    type(0, "Ann");
    tap({240, 300});  // the other field
    EXPECT_FALSE(field.focused());
    EXPECT_TRUE(other.focused());
    type(0, "Peru");
    EXPECT_EQ(field.text(), "Ann");
    EXPECT_EQ(other.text(), "Peru");

    // The caret is drawn over the focused field's text.
    const auto calls = drawFrame();
    // The second field was made last and so is drawn last: its text comes second to last, and the
    // caret, a plain fill, after it. The size is checked first because the next lines count back
    // from the end.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.back().kind, PaintCall::Kind::Fill);
    EXPECT_EQ(calls[calls.size() - 2].text, "Peru");

    tap({240, 700});  // empty screen
    EXPECT_FALSE(other.focused());
    EXPECT_FALSE(ui->textInputActive());
    EXPECT_EQ(drawFrame().back().text, "Peru") << "a caret without focus";

    // Enter ends the editing; hiding the field drops its focus.
    tap(kField);
    engine.input().injectEnter();
    step();
    EXPECT_FALSE(field.focused());
    tap(kField);
    canvas.setActive(false);
    step();
    EXPECT_FALSE(ui->textInputActive());
    // Three spans of editing give three pairs. Going straight from the first field to the second
    // sends nothing, since text input stays on; the empty screen, Enter and the hidden canvas each
    // end a span.
    EXPECT_EQ(textInput, (std::vector<bool>{true, false, true, false, true, false}));
}

// A form at the keyboard: Tab and Shift+Tab go round the fields on screen in their order, and
// Enter in a field presses the form's button, once, as a tap would.
TEST_F(FieldTest, TabMovesBetweenFieldsAndEnterPressesTheFormsButton) {
    InputField& country =
        ui::makeInputField(engine, canvas, "CountryNameField", {ui::kCenter, {0, -100}, {300, 50}},
                           "Enter country name");
    // A field of a hidden panel takes no focus.
    GameObject& hidden = ui::makePanel(engine, canvas, "Hidden", ui::fill());
    InputField& away =
        ui::makeInputField(engine, hidden, "AwayField", {ui::kCenter, {0, 0}, {1, 1}}, "");
    hidden.setActive(false);
    int submitted = 0;
    Button& submit = ui::makeButton(engine, canvas, "Submit", {ui::kBottom, {0, 60}, {200, 60}});
    submit.onClick([&](int) { ++submitted; }, 0);
    field.setSubmitButton(&submit);
    country.setSubmitButton(&submit);

    auto tab = [&](bool back) {
        engine.input().injectTab(back);
        step();
    };
    const struct {
        bool back;
        InputField* focused;
    } presses[] = {{false, &field},  {false, &country}, {false, &field},
                   {true, &country}, {true, &field},    {true, &country}};
    for (const auto& p : presses) {
        tab(p.back);
        EXPECT_TRUE(p.focused->focused())
            << (p.back ? "Shift+Tab" : "Tab") << " to " << p.focused->gameObject().name();
        EXPECT_FALSE(away.focused());
    }
    type(0, "Peru");
    EXPECT_EQ(country.text(), "Peru") << "typing goes to the field Tab reached";

    engine.input().injectEnter();
    step();
    EXPECT_EQ(submitted, 1);
    EXPECT_FALSE(country.focused());
    engine.input().injectEnter();
    step();
    EXPECT_EQ(submitted, 1) << "Enter without a focused field presses nothing";

    // A button that cannot react is not pressed.
    tab(false);
    submit.setInteractable(false);
    engine.input().injectEnter();
    step();
    EXPECT_EQ(submitted, 1);
}
