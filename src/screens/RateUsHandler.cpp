#include "screens/RateUsHandler.h"

#include <string>

#include "android/AlertHandlerPlugin.h"
#include "engine/core/Engine.h"
#include "engine/core/Find.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "gameplay/Look.h"

namespace {

eng::Engine& engine() {
    return eng::Engine::instance();
}

constexpr const char* kFeedbackButton = "FeedbackButton";
constexpr const char* kLaterButton = "RemindMeLetter";
constexpr const char* kTapText = "tap_Smiley_to_rate_us";

}  // namespace

RateUsHandler* RateUsHandler::GetInstance() {
    return mRateUsHandler ? mRateUsHandler->getComponent<RateUsHandler>() : nullptr;
}

// Keeps a reference that is already set and searches by name when it is not, then hides the
// dialog, so that it stays closed until showRateUsDialog activates it.
void RateUsHandler::awake() {
    if (!mRateUsHandler) mRateUsHandler = eng::findNamed(DIALOG);
    if (mRateUsHandler) mRateUsHandler->setActive(false);
}

bool RateUsHandler::IsShowing() {
    return mRateUsHandler && mRateUsHandler->activeInHierarchy();
}

void RateUsHandler::update() {
    // The back key closes the dialog like "Later": the player may still rate another time.
    if (engine().input().backPressed() && IsShowing()) {
        // Hidden first, so a listener of the exit event finds the dialog already closed.
        hide();
        raiseExit();
    }
}

void RateUsHandler::raiseExit() {
    rateUsEvent_.raise(EDialogExit);
}

void RateUsHandler::hide() {
    if (mRateUsHandler) mRateUsHandler->setActive(false);
}

// Closes without raising EDialogExit, unlike the back key in update; the result tells the caller
// whether there was a dialog to close.
bool RateUsHandler::DeactivateDialogIfActive() {
    if (!IsShowing()) return false;
    hide();
    return true;
}

// Says yes for an even counter while the status is still 1, and advances the counter at the first
// call of a run. With nothing stored, the first launch reads 1, answers false and stores 2; the
// second reads 2, answers true and stores 3. Ask once a run: a second call reads the advanced
// counter and so gets the other parity.
bool RateUsHandler::CanShowRateUsDialog() {
    eng::Prefs& prefs = engine().prefs();
    const int counter = prefs.getInt(RATE_US_SHOW_COUNTER_PREFEB, 1);
    const bool answer = prefs.getInt(RATE_US_DIALOG_PREFEB, 1) == 1 && counter % 2 == 0;
    if (!mIsRateUsShown) {
        mIsRateUsShown = true;
        prefs.setInt(RATE_US_SHOW_COUNTER_PREFEB, counter + 1);
    }
    return answer;
}

void RateUsHandler::showRateUsDialog() {
    // A refusal still ends the step with the exit event, because the start dialog holds back the
    // sound answer until it comes.
    if (!CanShowRateUsDialog()) {
        raiseExit();
        return;
    }
    if (mRateUsHandler) mRateUsHandler->setActive(true);
    auto set = [](const char* object, const eng::TextKey& text) {
        if (eng::GameObject* o = engine().find(object))
            if (auto* t = o->getComponentInChildren<eng::Text>()) t->setText(text);
    };
    set(kFeedbackButton, {"feedback", "Feedback"});
    set(kLaterButton, {"Later", "Later"});
    set(kTapText, {"tap_smiley_to_rate_us", "Tap smiley to rate us"});
}

// Takes the ids given to the buttons in buildRateUsDialog. A rating or feedback stores status 0,
// which makes CanShowRateUsDialog refuse from then on; "Later" leaves the status alone, so the
// question can return at a later even count.
void RateUsHandler::HandleRateUsDialog(int aEventId) {
    eng::Prefs& prefs = engine().prefs();
    switch (aEventId) {
        case EStar1:
        case EStar2:
        case EStar3:
            hide();
            raiseExit();
            prefs.setInt(RATE_US_DIALOG_PREFEB, 0);
            AlertHandlerPlugin::GetInstance().sendEmail();
            break;
        case EStar4:
        case EStar5: {
            hide();
            raiseExit();
            prefs.setInt(RATE_US_DIALOG_PREFEB, 0);
            AlertHandlerPlugin& bridge = AlertHandlerPlugin::GetInstance();
            bridge.OpenUrl(bridge.GetPackageName());
            break;
        }
        case EFeedack:
            prefs.setInt(RATE_US_DIALOG_PREFEB, 0);
            // Here and for "Later" the event goes out before the dialog is hidden, so its
            // listeners still find it showing.
            raiseExit();
            hide();
            AlertHandlerPlugin::GetInstance().sendEmail();
            break;
        case ERemindMeLater:
            raiseExit();
            hide();
            break;
        default:
            break;
    }
}

void buildRateUsDialog(eng::Engine& e, const look::Sprites& sprites) {
    namespace ui = eng::ui;
    eng::GameObject& canvas = ui::makeCanvas(e, RateUsHandler::DIALOG, 45);
    eng::GameObject* card = nullptr;
    look::dialog(e, canvas, "RateUs", {430, 364},
                 {"tap_smiley_to_rate_us", "Tap smiley to rate us"}, sprites, card, kTapText);
    auto& handler = canvas.addComponent<RateUsHandler>();
    // The question is a sentence, long in most languages: on two lines rather than tiny on one.
    if (eng::GameObject* title = e.find(kTapText)) {
        if (auto* text = title->getComponent<eng::Text>()) text->setWrap(true);
        if (auto* rt = title->getComponent<eng::RectTransform>()) rt->setSizeDelta({370, 52});
    }
    ui::makeText(e, *card, "RateUsHint", {ui::kTop, {0, -100}, {370, 30}},
                 eng::TextKey{"rate_us_hint"}, look::style(19, look::INK, false));
    const eng::TexturePtr star = look::texture(e, "ui/star");
    for (int i = 1; i <= 5; ++i) {
        const float x = -150.0f + 75.0f * static_cast<float>(i - 1);
        look::button(e, *card, "Star" + std::to_string(i) + "Button",
                     {ui::kTop, {x, -180}, {68, 68}}, star, sprites.star, handler,
                     &RateUsHandler::HandleRateUsDialog, i);
    }
    struct Choice {
        const char* name;
        eng::TextKey text;
        float x;
        bool main;
        int id;
    };
    for (const Choice& c :
         {Choice{kFeedbackButton, {"feedback", "Feedback"}, -94, true, RateUsHandler::EFeedack},
          Choice{kLaterButton, {"Later", "Later"}, 94, false, RateUsHandler::ERemindMeLater}}) {
        eng::Button& b = look::button(e, *card, c.name, {ui::kBottom, {c.x, 66}, {172, 72}},
                                      c.main ? sprites.orange : sprites.blue,
                                      c.main ? sprites.orangePressed : sprites.bluePressed, handler,
                                      &RateUsHandler::HandleRateUsDialog, c.id);
        ui::makeText(e, b.gameObject(), "Text", ui::fill(8), c.text, look::style(23, look::WHITE));
    }
}
