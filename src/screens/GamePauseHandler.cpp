#include "screens/GamePauseHandler.h"

#include "ads/TextureLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "gameplay/Look.h"
#include "screens/LanguageLoader.h"

namespace {

eng::Engine& engine() {
    return eng::Engine::instance();
}

// Null when no holder is known or it carries no loader; the dialog then works with the fallback
// picture alone.
TextureLoader* promotion() {
    eng::GameObject* holder = GamePauseHandler::mTextureLoader.get();
    return holder ? holder->getComponentInChildren<TextureLoader>() : nullptr;
}

// A null texture leaves the present picture in place, so a load that brings nothing does not blank
// it.
void showPicture(const eng::TexturePtr& texture) {
    if (!texture) return;
    if (eng::GameObject* o = engine().find("advertisement"))
        if (auto* image = o->getComponent<eng::Image>()) image->setSprite(texture);
}

}  // namespace

GamePauseHandler* GamePauseHandler::GetInstance() {
    eng::GameObject* dialog = mGamePauseOject.get();
    return dialog ? dialog->getComponentInChildren<GamePauseHandler>() : nullptr;
}

bool GamePauseHandler::IsVisible() {
    return mGamePauseOject && mGamePauseOject->activeInHierarchy();
}

// The static references are filled only when empty, but the dialog is hidden either way. The
// search by name relies on the canvas being named before this component is added.
void GamePauseHandler::awake() {
    if (!mGamePauseOject) mGamePauseOject = engine().find("GamePauseDialog");
    if (!mTextureLoader) mTextureLoader = engine().findWithTag(TextureLoader::HANDLER_TAG);
    if (mGamePauseOject) mGamePauseOject->setActive(false);
}

void GamePauseHandler::update() {
    // Runs only while the dialog shows.
    if (engine().input().backPressed()) HandleGamePauseEvents(EBackKeyClicked);
}

void GamePauseHandler::showGamePauseDialog() {
    if (mGamePauseOject) mGamePauseOject->setActive(true);
    // Translated at each opening, so a language changed in between shows the next time.
    if (eng::GameObject* o = engine().find("game_pause_title"))
        if (auto* title = o->getComponentInChildren<eng::Text>())
            title->setText(LanguageLoader::get_translation_by_key("game_pause"));
    TextureLoader* promo = promotion();
    eng::TexturePtr picture = promo ? promo->GetTarnAdvertisemetTexture() : nullptr;
    showPicture(picture ? picture : look::texture(engine(), FALLBACK_PICTURE));
    // The loader outlasts a single opening; a plain add would stack one more listener each time
    // the dialog is shown.
    if (promo) promo->mTextureLoadEvent.addUnique(this, &GamePauseHandler::TextureLoaded);
}

void GamePauseHandler::TextureLoaded(eng::TexturePtr aTexture) {
    showPicture(aTexture);
}

void GamePauseHandler::HandleGamePauseEvents(int aEventKey) {
    TextureLoader* promo = promotion();
    switch (aEventKey) {
        // A click on the picture is not a way out: the dialog stays open and the listeners stay
        // registered.
        case EAdsClicked:
            if (promo) promo->OpenUrlOnClick();
            break;
        // Unlike resume and play again, this leaves the dialog active; hiding it is up to whoever
        // receives the event.
        case EBackKeyClicked:
            if (promo) promo->reloadTexture();
            handleGameEvent_.raise(EBackKeyClicked);
            handleGameEvent_.removeAll();
            break;
        case EResume:
        case EPlayAgain:
            if (promo) promo->reloadTexture();
            // Hidden before the raise, so a listener called from it already finds IsVisible()
            // false.
            if (mGamePauseOject) mGamePauseOject->setActive(false);
            // The two cases share their steps; the key passed on is what tells the owner resume
            // from play again.
            handleGameEvent_.raise(static_cast<EGamePauseEvents>(aEventKey));
            handleGameEvent_.removeAll();
            break;
        default:
            break;
    }
}

eng::GameObject& buildGamePauseDialog(eng::Engine& e) {
    namespace ui = eng::ui;
    const look::Sprites sprites = look::Sprites::load(e);
    eng::GameObject& canvas = ui::makeCanvas(e, "GamePauseDialog", 35);
    eng::GameObject* card = nullptr;
    look::dialog(e, canvas, "GamePausePanel", {420, 600}, {"", ""}, sprites, card);
    auto& handler = canvas.addComponent<GamePauseHandler>();
    if (auto* title = card->getComponentInChildren<eng::Text>()) {
        title->gameObject().setName("game_pause_title");
        title->setFontSize(40);
    }
    look::button(e, *card, "advertisement", {ui::kTop, {0, -228}, {330, 284}},
                 look::texture(e, GamePauseHandler::FALLBACK_PICTURE), nullptr, handler,
                 &GamePauseHandler::HandleGamePauseEvents, GamePauseHandler::EAdsClicked);
    look::choiceRow<eng::TextKey>(
        e, *card, sprites, {"GamePauseResumeButton", {"resume"}, GamePauseHandler::EResume},
        {"GamePausePlayAgainButton", {"try_again"}, GamePauseHandler::EPlayAgain}, {94, 83},
        {176, 70}, 26, handler, &GamePauseHandler::HandleGamePauseEvents);
    return canvas;
}
