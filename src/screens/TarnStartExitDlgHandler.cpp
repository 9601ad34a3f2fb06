#include "screens/TarnStartExitDlgHandler.h"

#include "ads/RequestTarnAdsFull.h"
#include "ads/TextureLoader.h"
#include "android/AlertHandlerPlugin.h"
#include "engine/core/Engine.h"
#include "engine/core/Find.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "gameplay/Look.h"

namespace {

eng::Engine& engine() {
    return eng::Engine::instance();
}

void setButtonText(const char* button, const eng::TextKey& text) {
    if (eng::GameObject* b = engine().find(button))
        if (auto* label = b->getComponentInChildren<eng::Text>()) label->setText(text);
}

}  // namespace

// With the reference unset, this finds the dialog and lets showStartAds choose whether it opens.
// With a dialog already known, it reports EDialogExit and hides that dialog instead.
void TarnStartExitDlgHandler::awake() {
    if (!mEntryExitDialog) {
        mEntryExitDialog = eng::findNamed(DIALOG);
        showStartAds();
        return;
    }
    raiseSound(EDialogExit);
    mEntryExitDialog->setActive(false);
}

bool TarnStartExitDlgHandler::IsShowing() {
    return mEntryExitDialog && mEntryExitDialog->activeInHierarchy();
}

// An event raised while nobody listens is kept for takeUnheardAnswer. One value is held, so a
// later unheard event replaces an earlier one; with a listener present the kept value is left as
// it is.
void TarnStartExitDlgHandler::raiseSound(EAudioEvents e) {
    if (soundDialogEvent_.empty()) unheard_ = e;
    soundDialogEvent_.raise(e);
}

// Asks the sound question while it is still unanswered in this run. Afterwards the dialog stays
// hidden and EDialogExit goes out in place of an answer.
void TarnStartExitDlgHandler::showStartAds() {
    if (mIsStartAdsShown) {
        if (mEntryExitDialog) mEntryExitDialog->setActive(true);
        setTexts("Yes", "enable_sound", "Enable Sound?");
        loadPromotion();
        return;
    }
    if (mEntryExitDialog) mEntryExitDialog->setActive(false);
    // The menu puts the banner at the top.
    raiseSound(EDialogExit);
}

// Leaves mIsStartAdsShown alone, so call it only after the sound question has been answered: until
// then buttonClicked would take yes and no as the sound answer, whatever the text says.
void TarnStartExitDlgHandler::showExitAds() {
    if (mEntryExitDialog) mEntryExitDialog->setActive(true);
    setTexts("Exit", "exit_game", "Exit Game?");
    AlertHandlerPlugin::ChangeIcon(YES_IMAGE, "menu/exit_icon");
    AlertHandlerPlugin::ChangeIcon(NO_IMAGE, "menu/exit_cancel");
    loadPromotion();
}

// The yes button has the key "yes" in both modes and differs only in its default text. A button or
// text that is not found is skipped.
void TarnStartExitDlgHandler::setTexts(const char* yesDefault, const char* question,
                                       const char* questionDefault) {
    setButtonText(YES_BUTTON, {"yes", yesDefault});
    setButtonText(NO_BUTTON, {"no", "No"});
    if (auto* text = eng::findNamed<eng::Text>(TEXT))
        text->setText(eng::TextKey{question, questionDefault});
}

// Shows a picture at once, then listens for a later one. A missing loader, a missing picture or
// one too narrow, say 8 pixels wide, gives the fallback.
void TarnStartExitDlgHandler::loadPromotion() {
    mTextureLoader = eng::findTagged<TextureLoader>(TextureLoader::HANDLER_TAG);
    eng::TexturePtr picture =
        mTextureLoader ? mTextureLoader->GetTarnAdvertisemetTexture() : nullptr;
    if (!picture || picture->width() < MIN_PICTURE_WIDTH)
        picture = look::texture(engine(), FALLBACK_PICTURE);
    showPicture(picture);
    // This runs at each opening of the dialog, hence addUnique: a plain add could register the
    // same handler again and again.
    if (mTextureLoader)
        mTextureLoader->mTextureLoadEvent.addUnique(this, &TarnStartExitDlgHandler::TextureLoaded);
}

void TarnStartExitDlgHandler::showPicture(const eng::TexturePtr& texture) {
    if (!texture) return;
    if (eng::GameObject* o = engine().findWithTag(PROMOTION_TAG))
        if (auto* image = o->getComponent<eng::Image>()) image->setSprite(texture);
}

// A picture that arrives late replaces the one on show only if it is wide enough; otherwise the
// present one stays.
void TarnStartExitDlgHandler::TextureLoaded(eng::TexturePtr texture) {
    if (texture && texture->width() > MIN_PICTURE_WIDTH) showPicture(texture);
}

// Closes without raising an answer, so neither the sound nor the exit listeners hear of it.
bool TarnStartExitDlgHandler::DeactivateDialogIfActive() {
    if (!IsShowing()) return false;
    mEntryExitDialog->setActive(false);
    return true;
}

void TarnStartExitDlgHandler::buttonClicked(int aButtonEvent) {
    if (mIsStartAdsShown) {
        // A tap on the picture opens the promoted app and leaves the question open: the yes
        // and no buttons still answer it as the sound question.
        if (aButtonEvent == BUTTON_PROMOTION) {
            if (mTextureLoader) mTextureLoader->OpenUrlOnClick();
            return;
        }
        if (aButtonEvent != BUTTON_YES && aButtonEvent != BUTTON_NO) return;
        // Cleared before anything else, so later taps count as exit answers; this branch therefore
        // runs once per launch.
        mIsStartAdsShown = false;
        // Must be set before the rate-us step starts, because handleRateUsDelegates reads it and
        // may be called before this method returns.
        mSoundOption = aButtonEvent == BUTTON_YES ? ESoundOn : ESoundOff;
        if (mEntryExitDialog) mEntryExitDialog->setActive(false);
        if (mTextureLoader) mTextureLoader->reloadTexture();
        // Subscribe before showRateUsDialog: when no rating is due it raises EDialogExit inside
        // that call, and a later subscription would miss it. Without a rate-us component the
        // handler is called directly, so the answer still goes out.
        RateUsHandler::_mRateUsEvent.add(this, &TarnStartExitDlgHandler::handleRateUsDelegates);
        if (RateUsHandler* rateUs = RateUsHandler::GetInstance())
            rateUs->showRateUsDialog();
        else
            handleRateUsDelegates(RateUsHandler::EDialogExit);
        return;
    }
    switch (aButtonEvent) {
        case BUTTON_PROMOTION:
            if (mTextureLoader) mTextureLoader->OpenUrlOnClick();
            break;
        case BUTTON_YES:
            // The dialog is hidden before the exit event is raised, so listeners find it closed;
            // true confirms the exit and false declines it.
            if (mEntryExitDialog) mEntryExitDialog->setActive(false);
            exitDialogEvent_.raise(true);
            break;
        case BUTTON_NO:
            if (mEntryExitDialog) mEntryExitDialog->setActive(false);
            exitDialogEvent_.raise(false);
            if (mTextureLoader) mTextureLoader->reloadTexture();
            break;
        default:
            break;
    }
}

// The end of the rate-us step, however it came about: the waiting sound answer goes out first,
// then the banner is requested.
void TarnStartExitDlgHandler::handleRateUsDelegates(RateUsHandler::ERateUsHandler aEventId) {
    if (aEventId != RateUsHandler::EDialogExit) return;
    raiseSound(mSoundOption);
    RequestTarnAdsFull::ShowBannerAds(true);
}

void buildStartExitDialog(eng::Engine& e, const look::Sprites& sprites) {
    namespace ui = eng::ui;
    using T = TarnStartExitDlgHandler;
    eng::GameObject& canvas = ui::makeCanvas(e, T::DIALOG, 40);
    eng::GameObject* card = nullptr;
    look::dialog(e, canvas, "StartExit", {420, 548}, {"enable_sound", "Enable Sound?"}, sprites,
                 card, T::TEXT);
    auto& handler = canvas.addComponent<T>();

    // The house promotion: a tap opens the promoted app's page.
    eng::Button& promo =
        look::button(e, *card, "StartExitPromotion", {ui::kTop, {0, -246}, {360, 310}},
                     look::texture(e, T::FALLBACK_PICTURE), nullptr, handler, &T::buttonClicked,
                     T::BUTTON_PROMOTION);
    promo.gameObject().setTag(T::PROMOTION_TAG);

    struct Answer {
        const char* name;
        const char* image;
        const char* icon;
        eng::TextKey text;
        float x;
        bool main;
        int id;
    };
    for (const Answer& a : {Answer{T::YES_BUTTON,
                                   T::YES_IMAGE,
                                   "menu/exit_icon",
                                   {"yes", "Yes"},
                                   -92,
                                   true,
                                   T::BUTTON_YES},
                            Answer{T::NO_BUTTON,
                                   T::NO_IMAGE,
                                   "menu/exit_cancel",
                                   {"no", "No"},
                                   92,
                                   false,
                                   T::BUTTON_NO}}) {
        eng::Button& b = look::button(e, *card, a.name, {ui::kBottom, {a.x, 82}, {166, 76}},
                                      a.main ? sprites.orange : sprites.blue,
                                      a.main ? sprites.orangePressed : sprites.bluePressed, handler,
                                      &T::buttonClicked, a.id);
        ui::makeImage(e, b.gameObject(), a.image, {ui::kLeft, {36, 3}, {44, 44}},
                      look::texture(e, a.icon));
        ui::makeText(e, b.gameObject(), "Text", {ui::kLeft, {100, 3}, {96, 40}}, a.text,
                     look::style(24, look::WHITE));
    }
}
