#include "leaderboard/ScoreModuleHandler.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "ads/RequestTarnAdsFull.h"
#include "android/AlertHandlerPlugin.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Http.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Translations.h"
#include "engine/ui/UiBuild.h"
#include "gameplay/Look.h"
#include "gameplay/TarnUrl.h"
#include "leaderboard/ScoreText.h"
#include "leaderboard/ServerLoaders.h"
#include "leaderboard/WorldBestReplay.h"

namespace {

eng::Engine& engine() {
    return eng::Engine::instance();
}

// A row's parts: its first three texts (depth first) are name, country and score, its second
// image the flag (the first is the row's own strip).
struct RowParts {
    eng::Text* name = nullptr;
    eng::Text* country = nullptr;
    eng::Text* score = nullptr;
    eng::Image* flag = nullptr;
};

// Finds the row by name and checks the counts before indexing, so a row that cannot be found or
// lacks parts gives an empty result that callers must test. The pointers belong to the row's
// objects; they are looked up anew for each use and not held while a request runs.
std::optional<RowParts> rowParts(int row) {
    eng::GameObject* o = engine().find(ScoreModuleHandler::ROW_PREFIX + std::to_string(row));
    if (!o) return std::nullopt;
    std::vector<eng::Text*> texts;
    std::vector<eng::Image*> images;
    o->getComponentsInChildren(texts);
    o->getComponentsInChildren(images);
    if (texts.size() < 3 || images.size() < 2) return std::nullopt;
    return RowParts{texts[0], texts[1], texts[2], images[1]};
}

// Works on its own copy, so the caller's text keeps its case. The lambda takes unsigned char
// because std::tolower is undefined for negative values other than EOF.
bool containsException(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text.find("exception") != std::string::npos;
}

std::string trimmed(const std::string& text) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    auto first = std::find_if_not(text.begin(), text.end(), blank);
    auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    // In all-blank text the search from the front stops at the end and the one from the back at
    // the beginning, so first is not below last and the result is empty.
    return first < last ? std::string(first, last) : std::string();
}

// Returns a reference, for an unknown tab to `current` itself, so the result must not outlive that
// argument. ButtonClicked then assigns mGameCode to itself, which leaves it unchanged.
const std::string& gameCodeOfTab(int tab, const std::string& current) {
    switch (tab) {
        case ScoreModuleHandler::TAB_CLASSIC:
            return TarnUrl::GAME_CODE_CLASSIC;
        case ScoreModuleHandler::TAB_TIME_ATTACK:
            return TarnUrl::GAME_CODE_TIME_ATTACK;
        case ScoreModuleHandler::TAB_GOAL_ATTACK:
            return TarnUrl::GAME_CODE_GOL_ATTACK;
        default:
            return current;
    }
}

}  // namespace

// Goes through the dialog reference, so callers must allow for null before a handler has found the
// dialog and after its scene has gone.
ScoreModuleHandler* ScoreModuleHandler::GetInstance() {
    eng::GameObject* dialog = mLeaderBoardDialog.get();
    return dialog ? dialog->getComponentInChildren<ScoreModuleHandler>() : nullptr;
}

bool ScoreModuleHandler::IsVisible() {
    return mLeaderBoardDialog && mLeaderBoardDialog->activeInHierarchy();
}

bool ScoreModuleHandler::DeactivateDialogIfActive() {
    if (!IsVisible()) return false;
    mLeaderBoardDialog->setActive(false);
    return true;
}

void ScoreModuleHandler::awake() {
    // The first handler to find the dialog registers and hides it; a later awake must not hide a
    // dialog that is already in use.
    if (mLeaderBoardDialog) return;
    mLeaderBoardDialog = engine().find(DIALOG);
    if (mLeaderBoardDialog) mLeaderBoardDialog->setActive(false);
}

void ScoreModuleHandler::update() {
    // Runs only while the dialog shows.
    if (engine().input().backPressed() && !sBackButton_.empty()) {
        // Listeners are told before the dialog is hidden, so they still find it showing. With no
        // listener the back key does nothing here and the dialog stays open.
        sBackButton_.raise();
        if (mLeaderBoardDialog) mLeaderBoardDialog->setActive(false);
    }
}

void ScoreModuleHandler::ButtonClicked(int aIndex) {
    mGameCode = gameCodeOfTab(aIndex, mGameCode);
    showScoreScreen();
}

void ScoreModuleHandler::CloseClicked(int) {
    // The banner is asked for only if this call really hid the dialog.
    if (DeactivateDialogIfActive()) RequestTarnAdsFull::ShowBannerAds(true);
}

void ScoreModuleHandler::stopEarlierChain() {
    // Each loader serves one request; with nobody subscribed its answer, or its failure, is
    // dropped when it comes.
    for (auto* loader : {&mListLoader, &mFlagLinkLoader}) {
        if (*loader) (*loader)->forgetReceivers();
        loader->reset();
    }
    if (mFlagLoader) mFlagLoader->forgetReceivers();
    mFlagLoader.reset();
}

// Starts a fresh chain. The earlier one is stopped before the counter returns to 1, or a late
// picture could land in the wrong row. The dialog is activated before its tabs and rows are looked
// up by name. Old names and scores stay in the rows until TextLoaded replaces them, while the
// flags go back to the default at once.
void ScoreModuleHandler::showScoreScreen() {
    stopEarlierChain();
    if (mLeaderBoardDialog) mLeaderBoardDialog->setActive(true);
    mCounterForFlag = 1;
    markChosenTab();
    showEmptyBoard(false);
    mListLoader = std::make_shared<LoadTextFromServer>();
    // Subscribed before the load starts, so that no answer can come unheard.
    mListLoader->_mTextLoaderEvent.add(this, &ScoreModuleHandler::TextLoaded);
    mListLoader->StartTextLoading(TarnUrl::topTenUrl(mGameCode), this, true);
    if (eng::TexturePtr flag = look::texture(engine(), DEFAULT_FLAG))
        for (int row = 1; row <= ROWS; ++row)
            if (auto parts = rowParts(row)) parts->flag->setSprite(flag);
}

// Compares game codes instead of tab numbers, so the marking is also right when the screen is
// reloaded without a new tab. Face and pressed sprite are changed together, or a chosen tab would
// flash in the other colour when pressed.
void ScoreModuleHandler::markChosenTab() {
    const look::Sprites sprites = look::Sprites::load(engine());
    const struct {
        const char* name;
        const std::string& code;
    } tabs[] = {{CLASSIC_TAB, TarnUrl::GAME_CODE_CLASSIC},
                {TIME_ATTACK_TAB, TarnUrl::GAME_CODE_TIME_ATTACK},
                {GOAL_ATTACK_TAB, TarnUrl::GAME_CODE_GOL_ATTACK}};
    for (const auto& tab : tabs) {
        eng::GameObject* o = engine().find(tab.name);
        if (!o) continue;
        const bool chosen = tab.code == mGameCode;
        if (auto* face = o->getComponent<eng::Image>())
            face->setSprite(chosen ? sprites.orange : sprites.blue);
        if (auto* b = o->getComponent<eng::Button>())
            b->setPressedSprite(chosen ? sprites.orangePressed : sprites.bluePressed);
    }
}

void ScoreModuleHandler::TextLoaded(std::string aText) {
    mListLoader.reset();
    if (containsException(aText)) {
        RequestTarnAdsFull::ShowBannerAds(true);
        if (mLeaderBoardDialog) mLeaderBoardDialog->setActive(false);
        AlertHandlerPlugin::GetInstance().showMsg("Failed to connect. Please try again");
        return;
    }
    // Rows past the list's end are emptied: they would show another mode's players.
    const std::vector<TopTenRecord> records = readTopTen(aText);
    mRowsFilled = static_cast<int>(records.size());
    for (int row = 1; row <= ROWS; ++row) {
        auto parts = rowParts(row);
        if (!parts) continue;
        if (row <= mRowsFilled) {
            const TopTenRecord& r = records[static_cast<std::size_t>(row - 1)];
            parts->name->setText(RemoveSpaceAndOtherSymbol(FirstCharToUpper(r.name)));
            parts->country->setText(RemoveSpaceAndOtherSymbol(FirstCharToUpper(r.country)));
            parts->score->setText(r.score);
        } else {
            for (eng::Text* t : {parts->name, parts->country, parts->score}) t->setText("");
        }
    }
    showEmptyBoard(mRowsFilled == 0);
    if (mRowsFilled >= 1) requestFlag(mCounterForFlag, false);
}

void ScoreModuleHandler::showEmptyBoard(bool empty) {
    if (mEmptyBoard) mEmptyBoard->setActive(empty);
}

void ScoreModuleHandler::requestFlag(int row, bool reportFailure) {
    auto parts = rowParts(row);
    if (!parts) return;  // the dialog closed: the chain ends
    mFlagLinkLoader = std::make_shared<LoadTextFromServer>();
    // Set before the load starts, so that it holds for this request.
    mFlagLinkLoader->mMaxAnswerBytes = eng::answer_cap::kFlagLink;
    // The country is read back from the row, so the lookup uses the tidied form that TextLoaded
    // wrote, not the server's raw text.
    const std::string url = TarnUrl::flagLookupUrl(parts->country->text());
    // Row 1's lookup is heard on the second list, which is never told of a failure: a first
    // row without a flag ends the chain. Later rows hear "exception" and go on.
    if (reportFailure) {
        mFlagLinkLoader->_mTextLoaderEvent.add(this, &ScoreModuleHandler::LoadedCountryFlagUrl);
        mFlagLinkLoader->StartTextLoading(url, this, true);
    } else {
        mFlagLinkLoader->_mTextLoaderEvent2.add(this, &ScoreModuleHandler::LoadedCountryFlagUrl);
        mFlagLinkLoader->StartTextLoading(url, this);
    }
}

// No row number comes with the link; mCounterForFlag still names the row, as it changes only once
// the picture has been dealt with. Blanks or line breaks around the link are trimmed, since they
// would otherwise become part of the address.
void ScoreModuleHandler::LoadedCountryFlagUrl(std::string aUrl) {
    mFlagLinkLoader.reset();
    mFlagLoader = std::make_shared<LoadImageFromServer>();
    mFlagLoader->_mTextureLoaderEvent.add(this, &ScoreModuleHandler::TextureLoaded);
    const float side = AlertHandlerPlugin::ScaleX(64);
    // "exception" is no address: the picture fails at once and the row keeps its default.
    mFlagLoader->LoadImage(trimmed(aUrl), this, {side, side});
}

// A null texture means the picture failed: the row keeps its default flag, but the chain still
// goes on to the next row.
void ScoreModuleHandler::TextureLoaded(eng::TexturePtr aTexture) {
    mFlagLoader.reset();
    if (aTexture)
        if (auto parts = rowParts(mCounterForFlag)) parts->flag->setSprite(aTexture);
    ++mCounterForFlag;
    // With 3 filled rows the counter reaches 4 after the third picture and the chain ends; with 12
    // records the limit is 10 and it ends at 11.
    if (mCounterForFlag > std::min(mRowsFilled, ROWS)) return;
    requestFlag(mCounterForFlag, true);
}

namespace {

// The grey-blue of a row's country and of the empty board's message.
constexpr eng::Color kSoft{0.35f, 0.4f, 0.52f, 1};

// One tab a mode across the top of the card.
void addModeTabs(eng::Engine& e, eng::GameObject& card, const look::Sprites& sprites,
                 ScoreModuleHandler& handler) {
    namespace ui = eng::ui;
    const eng::TextStyle tabLabel{.fontSize = 14,
                                  .align = eng::TextAlign::MiddleCenter,
                                  .wrap = true,
                                  .bold = true,
                                  .color = look::WHITE};
    const struct {
        const char* name;
        eng::TextKey label;
        int tab;
        float x;
    } tabs[] = {
        {ScoreModuleHandler::CLASSIC_TAB, {"mode_classic"}, ScoreModuleHandler::TAB_CLASSIC, -134},
        {ScoreModuleHandler::TIME_ATTACK_TAB,
         {"mode_time_attack"},
         ScoreModuleHandler::TAB_TIME_ATTACK,
         0},
        {ScoreModuleHandler::GOAL_ATTACK_TAB,
         {"mode_goal_attack"},
         ScoreModuleHandler::TAB_GOAL_ATTACK,
         134},
    };
    for (const auto& t : tabs) {
        eng::Button& b = ui::makeButton(e, card, t.name, {ui::kTop, {t.x, -108}, {130, 54}},
                                        sprites.blue, t.label, tabLabel);
        b.setPressedSprite(sprites.bluePressed);
        b.onClick(&handler, &ScoreModuleHandler::ButtonClicked, t.tab);
    }
}

// The ten rows, each with its rank and the default flag until a list fills them.
void addScoreRows(eng::Engine& e, eng::GameObject& card) {
    namespace ui = eng::ui;
    const eng::Color strip{look::INK.r, look::INK.g, look::INK.b, 0.06f};
    const eng::Color stripOdd{look::INK.r, look::INK.g, look::INK.b, 0.12f};
    for (int row = 1; row <= ScoreModuleHandler::ROWS; ++row) {
        const float y = -146.0f - 48.0f * static_cast<float>(row - 1);
        // The strip first: a row's second image is its flag.
        eng::GameObject& r =
            ui::makePanel(e, card, ScoreModuleHandler::ROW_PREFIX + std::to_string(row),
                          {ui::kTop, {0, y}, {400, 46}, {0.5f, 1.0f}}, row % 2 ? stripOdd : strip);
        // Long names and countries end in an ellipsis, clear of the score.
        ui::makeText(
            e, r, "Name", {ui::kTopLeft, {100, -2}, {196, 24}, {0, 1}}, "",
            {.fontSize = 19, .align = eng::TextAlign::MiddleLeft, .bold = true, .color = look::INK})
            .setKeepsStart(true);
        ui::makeText(e, r, "Country", {ui::kTopLeft, {100, -26}, {196, 20}, {0, 1}}, "",
                     {.fontSize = 14, .align = eng::TextAlign::MiddleLeft, .color = kSoft})
            .setKeepsStart(true);
        ui::makeText(e, r, "Score", {ui::kRight, {-12, 0}, {92, 40}, {1, 0.5f}}, "",
                     {.fontSize = 20,
                      .align = eng::TextAlign::MiddleRight,
                      .bold = true,
                      .color = look::ORANGE});
        ui::makeImage(e, r, "Flag", {ui::kLeft, {68, 0}, {48, 36}},
                      look::texture(e, ScoreModuleHandler::DEFAULT_FLAG));
        ui::makeText(e, r, "Rank", {ui::kLeft, {22, 0}, {36, 40}}, std::to_string(row),
                     look::style(20, look::INK));
    }
}

// The message of an empty board, hidden until a list comes back empty.
void addEmptyBoardMessage(eng::Engine& e, eng::GameObject& card, ScoreModuleHandler& handler) {
    namespace ui = eng::ui;
    // Under the ten rows, which keep their numbers and default flags in view.
    eng::GameObject& empty =
        ui::makePanel(e, card, ScoreModuleHandler::EMPTY_TEXT, {ui::kTop, {0, -646}, {400, 40}},
                      eng::Color{1.0f, 0.97f, 0.91f, 1});
    ui::makeText(e, empty, "Message", ui::fill(3), eng::TextKey{"no_scores_yet"},
                 {.fontSize = 20,
                  .align = eng::TextAlign::MiddleCenter,
                  .wrap = true,
                  .bold = true,
                  .color = kSoft});
    empty.setActive(false);
    handler.mEmptyBoard = &empty;
}

}  // namespace

eng::GameObject& buildLeaderBoardDialog(eng::Engine& e) {
    namespace ui = eng::ui;
    const look::Sprites sprites = look::Sprites::load(e);
    eng::GameObject& canvas = ui::makeCanvas(e, ScoreModuleHandler::DIALOG, 50);
    auto& handler = canvas.addComponent<ScoreModuleHandler>();
    eng::GameObject* card = nullptr;
    look::dialog(e, canvas, "LeaderBoardPanel", {448, 736}, {"world_top_ten"}, sprites, card);
    look::closeButton(e, *card, ScoreModuleHandler::CLOSE_BUTTON, sprites, handler,
                      &ScoreModuleHandler::CloseClicked, 0);
    addModeTabs(e, *card, sprites, handler);
    addScoreRows(e, *card);
    addEmptyBoardMessage(e, *card, handler);
    buildWorldBestButton(e, canvas, *card, sprites);
    return canvas;
}
