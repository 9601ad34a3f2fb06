#include "screens/GameOverHandler.h"

#include "android/AlertHandlerPlugin.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Translations.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/Utf8.h"
#include "gameplay/GameModel.h"
#include "gameplay/Look.h"
#include "gameplay/TarnUrl.h"
#include "leaderboard/ServerLoaders.h"
#include "leaderboard/SubmitScoreHandler.h"

namespace {

eng::Engine& engine() {
    return eng::Engine::instance();
}

// An absent object or one without text is skipped, so one missing line does not keep the others
// from being filled.
void setText(const char* object, const std::string& text) {
    if (eng::GameObject* o = engine().find(object))
        if (auto* t = o->getComponentInChildren<eng::Text>()) t->setText(text);
}

std::string tr(const std::string& key, const std::string& fallback) {
    return eng::translate(key, fallback);
}

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty: an empty string matches at every position and the loop
// would not end.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

GameOverHandler* GameOverHandler::GetInstance() {
    eng::GameObject* dialog = mGameOverDialog.get();
    return dialog ? dialog->getComponentInChildren<GameOverHandler>() : nullptr;
}

bool GameOverHandler::IsVisible() {
    return mGameOverDialog && mGameOverDialog->activeInHierarchy();
}

std::string GameOverHandler::GetPlayerName() {
    return engine().prefs().getString(SubmitScoreHandler::PLAYER_NAME_PREFEB, "Not Found");
}

void GameOverHandler::awake() {
    mImageLoader = std::make_shared<LoadImageFromServer>();
    // Plugged before the early return, so a new handler takes the port even when the dialog
    // reference is already set.
    GameOverDialogPort::mInstance.plug(this);
    if (mGameOverDialog) return;
    // Works because buildGameOverDialog names the canvas before it adds this component.
    mGameOverDialog = engine().find("GameOverDialog");
    if (mGameOverDialog) mGameOverDialog->setActive(false);
}

void GameOverHandler::update() {
    // Runs only while the dialog shows: the back key plays again.
    if (engine().input().backPressed() && IsVisible()) {
        hide();
        handleGameEvent_.raise(EActionReplay);
    }
}

void GameOverHandler::hide() {
    if (mGameOverDialog) mGameOverDialog->setActive(false);
}

void GameOverHandler::showGameOverDialog(int aCurrentLocalScore, int aLocalTopScore,
                                         const std::string& aPlayerName,
                                         const std::string& aGameCode, const std::string& aTitle) {
    // Kept for the submit button, which passes it on with the total score.
    mGameCode = aGameCode;
    if (mGameOverDialog) mGameOverDialog->setActive(true);
    auto loader = std::make_shared<LoadTextFromServer>();
    // The listener is added before the request starts, so even an immediate reply finds it.
    loader->_mTextLoaderEvent.add(this, &GameOverHandler::TextLoaded);
    loader->StartTextLoading(TarnUrl::topTenUrl(aGameCode), this);
    setText("game_over_title", aTitle);
    setText("local_top_score_name", tr("Name", "Name") + " : " + aPlayerName);
    setText("local_top_score",
            tr("Best_Score", "Best Score") + " : " + std::to_string(aLocalTopScore));
    setText("local_current_score",
            tr("CurrentScore", "Current Score") + " : " + std::to_string(aCurrentLocalScore));
    setText("game_over_title", aTitle);
}

void GameOverHandler::TextLoaded(std::string aText) {
    replaceAll(aText, "<br/>", "#");
    if (aText.size() > 3) {
        std::vector<std::string> fields;
        std::size_t from = 0;
        for (std::size_t at; (at = aText.find('#', from)) != std::string::npos; from = at + 1)
            fields.push_back(aText.substr(from, at - from));
        fields.push_back(aText.substr(from));
        // "exception" (a failed request) and anything short of one record change nothing.
        if (fields.size() < 3) return;
        mGlobalPlayerName = fields[0];
        mGlobalCountryName = fields[1];
        mGlobalTopScore = fields[2];
        // Drawn without control characters: the answer may come from any server.
        setText("global_top_score_name",
                tr("Name", "Name") + " : " + eng::utf8::clean(mGlobalPlayerName));
        setText("global_player_country",
                tr("CountryName", "Country Name") + " : " + eng::utf8::clean(mGlobalCountryName));
        setText("global_top_score",
                tr("Best_Score", "Best Score") + " : " + eng::utf8::clean(mGlobalTopScore));
    }
    mImageLoader->_mTextureLoaderEvent.add(this, &GameOverHandler::FlagLoaded);
    mImageLoader->LoadImage(TarnUrl::flagImageUrl(mGlobalCountryName), this, mSizeOfFlag);
}

void GameOverHandler::FlagLoaded(eng::TexturePtr aTexture) {
    // A null picture, or one no wider than 30, leaves "flag_image" showing what it had.
    if (aTexture && aTexture->width() > 30)
        AlertHandlerPlugin::ChangeIconStatic("flag_image", aTexture);
}

// The number is the one each button was built with; a number without a case does nothing.
void GameOverHandler::HandleGameOverDialogEvent(int aEventNumber) {
    switch (aEventNumber) {
        case EActionSubmit:
            // No game event is raised on this path yet: the replay comes from DialogClosed once
            // the submit dialog exits.
            hide();
            if (SubmitScoreHandler* submit = SubmitScoreHandler::getInstanceOfScript()) {
                // One receiver, told once: the dialog's own exit comes once per opening.
                submit->_mSumbitScoreExitEvent.addUnique(this, &GameOverHandler::DialogClosed,
                                                         eng::Connect::OneShot);
                // The score comes from GameModel, not from the arguments of showGameOverDialog;
                // the game code is the one stored by the last opening.
                submit->showSubmitScoreDialog(GameModel::_TotalScore, mGameCode);
            }
            break;
        case EActionNextLevel:
            hide();
            handleGameEvent_.raise(EActionNextLevel);
            break;
        case EActionReplay:
            // A repeated press after the dialog has gone ends here, so the replay is not raised
            // twice.
            if (!IsVisible()) return;
            hide();
            if (handleGameEvent_.empty())
                AlertHandlerPlugin::GetInstance().showMsg("Null");
            else
                handleGameEvent_.raise(EActionReplay);
            // The owner has to listen again before the next game after this button. The close
            // button, the back key and DialogClosed leave the listeners in place.
            handleGameEvent_.removeAll();
            break;
        case ECancel:
            hide();
            handleGameEvent_.raise(EActionReplay);
            break;
        default:
            break;
    }
}

// On the submit path the dialog is already hidden, so here the hide changes nothing and the raise
// is what counts.
void GameOverHandler::DialogClosed() {
    hide();
    handleGameEvent_.raise(EActionReplay);
}

eng::GameObject& buildGameOverDialog(eng::Engine& e) {
    namespace ui = eng::ui;
    const look::Sprites sprites = look::Sprites::load(e);
    const eng::Color soft{0.35f, 0.4f, 0.52f, 1};
    eng::GameObject& canvas = ui::makeCanvas(e, "GameOverDialog", 40);
    eng::GameObject* card = nullptr;
    look::dialog(e, canvas, "GameOverPanel", {440, 670}, {"", ""}, sprites, card);
    auto& handler = canvas.addComponent<GameOverHandler>();
    // The card's title is the dialog's: the end-of-game sequence sets it.
    if (auto* title = card->getComponentInChildren<eng::Text>()) {
        title->gameObject().setName("game_over_title");
        title->setFontSize(40);
    }
    auto line = [&](const char* name, float y, const std::string& text, int size, bool bold,
                    eng::Color color = look::INK) {
        ui::makeText(e, *card, name, {ui::kTop, {0, y}, {390, 34}}, text,
                     look::style(size, color, bold));
    };
    line("LocalScoreHeader", -108, tr("LocalScoreBoard", "Your Scores"), 19, true, soft);
    line("local_top_score_name", -146, "", 22, false);
    line("local_top_score", -182, "", 22, false);
    line("local_current_score", -218, "", 24, true);
    ui::makePanel(e, *card, "GameOverRule", {ui::kTop, {0, -270}, {360, 2}},
                  eng::Color{look::INK.r, look::INK.g, look::INK.b, 0.18f});
    line("GlobalScoreHeader", -298, tr("GlobalTopScore", "World Best"), 19, true, soft);
    ui::makeImage(e, *card, "flag_image", {ui::kTop, {0, -350}, {64, 48}},
                  look::texture(e, "tarn/flag"));
    // Until the world's best arrives (or when it cannot), the lines say there is none yet.
    line("global_top_score_name", -400, tr("Name", "Name") + " : -", 21, false);
    line("global_player_country", -434, tr("CountryName", "Country Name") + " : -", 21, false);
    line("global_top_score", -468, tr("Best_Score", "Best Score") + " : -", 21, false);

    look::choiceRow<std::string>(
        e, *card, sprites,
        {"GameOverSubmitButton", tr("Submit", "Submit"), GameOverHandler::EActionSubmit},
        {"GameOverReplayButton", eng::translate("try_again"), GameOverHandler::EActionReplay},
        {98, 89}, {180, 70}, 24, handler, &GameOverHandler::HandleGameOverDialogEvent);
    look::closeButton(e, *card, "GameOverCloseButton", sprites, handler,
                      &GameOverHandler::HandleGameOverDialogEvent, GameOverHandler::ECancel);
    return canvas;
}
