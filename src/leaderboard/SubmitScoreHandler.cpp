#include "leaderboard/SubmitScoreHandler.h"

#include <vector>

#include "android/AlertHandlerPlugin.h"
#include "android/CountryListHandler.h"
#include "android/TarnDialogHandler.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Http.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Translations.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/Utf8.h"
#include "gameplay/Look.h"
#include "gameplay/ReplayRecorder.h"
#include "gameplay/TarnUrl.h"
#include "leaderboard/ScoreText.h"

namespace {

constexpr const char* kWaiting = "WaitTarn";
// Stands for "no value": it is the default for a preference that was never stored, and a text
// containing it is not put into a field.
constexpr const char* kNothing = "nothing";
// A submission answer is one short record; anything longer is not one.
constexpr std::size_t kMaxAnswerBytes = 4096;

eng::Engine& engine() {
    return eng::Engine::instance();
}

// The text of the chosen language under `key`, or the default.
std::string tr(const std::string& key, const std::string& fallback) {
    return eng::translate(key, fallback);
}

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// A missing object or a missing text is skipped silently, so renaming a control loses its
// translated label without any error.
void setLabel(const char* holder, const std::string& text) {
    if (eng::GameObject* o = engine().find(holder))
        if (auto* t = o->getComponentInChildren<eng::Text>()) t->setText(text);
}

// The characters the score server refuses in a name or a country: '#' (its field separator),
// '<' and '>' (its record end), and the C0 and C1 control characters.
bool refusedCharacter(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where plain char is signed, bytes from 0x80 up would be negative and pass the "below
        // 0x20" test, refusing every accented or non-Latin name; the cast prevents that.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '#' || c == '<' || c == '>' || c < 0x20 || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return true;
        }
    }
    return false;
}

// What the score server said of the game's replay, as a line for the player; none when it has
// no verification (404) or nothing was sent. The server's reason is outside text: one line of
// printable characters, cut short.
std::string replayVerdict(const eng::HttpRequest& upload) {
    const std::string& body = upload.body();
    if (upload.status() == 200 && body.rfind("verified", 0) == 0)
        return tr("replay_verified", "Your game was verified by the server.");
    if (upload.status() == 202)
        return tr("replay_queued", "Your game is being verified; it is listed once verified.");
    if (upload.status() == 404) return "";
    if (upload.status() == 422 && body.rfind("refused ", 0) == 0) {
        std::string reason;
        for (std::size_t i = 8; i < body.size() && reason.size() < 160; ++i) {
            const auto c = static_cast<unsigned char>(body[i]);
            if (c == '\n' || c == '\r') break;
            if (c >= 0x20 && c != 0x7F) reason.push_back(static_cast<char>(c));
        }
        return tr("replay_refused", "The server refused your game's replay:") + " " + reason;
    }
    return tr("replay_not_sent", "Your game's replay could not be checked; try again later.");
}

}  // namespace

eng::GameObject* SubmitScoreHandler::getInstance() {
    return mSumbitScoreObject.get();
}

SubmitScoreHandler* SubmitScoreHandler::getInstanceOfScript() {
    eng::GameObject* dialog = mSumbitScoreObject.get();
    return dialog ? dialog->getComponentInChildren<SubmitScoreHandler>() : nullptr;
}

void SubmitScoreHandler::awake() {
    // The reference is static and shared, so a handler waking while it is set leaves the dialog as
    // it is, instead of looking it up and hiding it again.
    if (mSumbitScoreObject) return;
    mSumbitScoreObject = engine().find("SubmitScoreDlg");
    if (mSumbitScoreObject) mSumbitScoreObject->setActive(false);
}

bool SubmitScoreHandler::IsShowingDialog() const {
    return mSumbitScoreObject && mSumbitScoreObject->activeInHierarchy();
}

// A missing object, a missing input component and an empty field all give an empty string, which
// the submit button then reports as a missing entry.
std::string SubmitScoreHandler::fieldText(const char* field) const {
    eng::GameObject* o = engine().find(field);
    auto* input = o ? o->getComponent<eng::InputField>() : nullptr;
    return input ? input->text() : std::string();
}

void SubmitScoreHandler::setField(const char* field, const std::string& text) {
    eng::GameObject* o = engine().find(field);
    if (auto* input = o ? o->getComponent<eng::InputField>() : nullptr) input->setText(text);
}

void SubmitScoreHandler::showSubmitScoreDialog(int aScore, const std::string& aGameCode) {
    mScore = aScore;
    mGameCode = aGameCode;
    // Arms the exit notice for this opening; finish() spends it. The waiting flag is reset with
    // it, because buttonClicked() ignores every button while that flag is set.
    mOwesExit = true;
    mWaitingForResult = false;
    if (mSumbitScoreObject) mSumbitScoreObject->setActive(true);
    mCountryName = engine().prefs().getString(PLAYER_COUNTRY_NAME, kNothing);
    // Without a stored country the field is not touched and keeps the text it already holds; the
    // name below is treated the same way.
    if (!contains(mCountryName, kNothing)) setField("CountryNameField", mCountryName);
    mPlayerName = engine().prefs().getString(PLAYER_NAME_PREFEB, kNothing);
    if (!contains(mPlayerName, kNothing)) setField("PlayerNameField", mPlayerName);
    setLabel("submit_score", tr("Submit", "Submit"));
    setLabel("Placeholder_playerName", tr("Enter Player Name", "Enter player name"));
    setLabel("placeholder_country_name", tr("Enter Coutry Name", "Enter country name"));
    setLabel("title_submit_score", tr("Submit Score", "Submit Score"));
    // A button that reads "0000" until a language is chosen says nothing: it says "Cancel".
    setLabel("cancel_score", tr("Cancel", "Cancel"));
}

void SubmitScoreHandler::buttonClicked(int aButtonId) {
    if (mWaitingForResult) return;  // the verdict is on its way
    switch (aButtonId) {
        case ECountrySelect: {
            countryName = kWaiting;
            engine().prefs().setString(PLAYER_NAME_PREFEB, fieldText("PlayerNameField"));
            startRoutine(startTimer());
            if (eng::GameObject* inner = engine().find("SubmitScoreDlgID")) mSubDialog = inner;
            if (mSubDialog) mSubDialog->setActive(false);
            mCountryListObj = &CountryListHandler::GetInstance();
            mCountryListObj->_mEventCountryList.addUnique(this,
                                                          &SubmitScoreHandler::countrySelected);
            mCountryListObj->showCountryList();
            break;
        }
        case ECancelScore:
            if (mSumbitScoreObject) mSumbitScoreObject->setActive(false);
            finish();
            break;
        case ESubmitScore: {
            const std::string name = fieldText("PlayerNameField");
            const std::string country = fieldText("CountryNameField");
            auto& bridge = AlertHandlerPlugin::GetInstance();
            if (name.empty()) {
                bridge.showMsg("Please enter player name");
                return;
            }
            if (country.empty()) {
                bridge.showMsg("Please enter country name");
                return;
            }
            for (const auto& [text, isCountry] :
                 {std::pair{name, false}, std::pair{country, true}}) {
                if (auto why = refusal(text, isCountry)) {
                    bridge.showMsg(*why);
                    return;
                }
            }
            engine().prefs().setString(PLAYER_NAME_PREFEB, name);
            engine().prefs().setString(PLAYER_COUNTRY_NAME, country);
            submitScore();
            break;
        }
        default:
            break;
    }
}

std::optional<std::string> SubmitScoreHandler::refusal(const std::string& text, bool isCountry) {
    const std::size_t limit = isCountry ? MAX_COUNTRY_CHARACTERS : MAX_NAME_CHARACTERS;
    // A text whose length clean() changes is refused under the same message as one with a
    // forbidden character. This test comes first, so a text that is both malformed and too long is
    // reported as malformed.
    if (eng::utf8::clean(text).size() != text.size() || refusedCharacter(text))
        return isCountry ? tr("msg_country_not_allowed",
                              "A country name cannot contain #, < or >, tabs or line breaks.")
                         : tr("msg_name_not_allowed",
                              "A name cannot contain #, < or >, tabs or line breaks.");
    // The limit itself is allowed: a name of length 32 passes and one of 33 is refused; for a
    // country the same holds at 64 and 65.
    if (eng::utf8::length(text) > limit)
        return isCountry ? tr("msg_country_too_long",
                              "That country name is too long: 64 characters at most.")
                         : tr("msg_name_too_long", "That name is too long: 32 characters at most.");
    return std::nullopt;
}

void SubmitScoreHandler::countrySelected(std::string aCountryName) {
    // Overwriting the marker is what ends the wait in startTimer(), which then fills the field, so
    // the new country shows up to about 0.2 seconds later.
    countryName = aCountryName;
    // If the picker hands back "nothing", that is stored too, and the next opening reads it as no
    // country.
    engine().prefs().setString(PLAYER_COUNTRY_NAME, aCountryName);
}

// Waits for the pick by looking at countryName every 0.2 seconds, then brings the form back. The
// loop ends only when the marker is gone, so the picker has to report a result even when no
// country was chosen.
eng::Routine SubmitScoreHandler::startTimer() {
    while (contains(countryName, kWaiting)) co_await eng::WaitSeconds{0.2};
    if (mSubDialog) mSubDialog->setActive(true);
    // From here on update() no longer sees an open picker, and the back key cancels the form
    // again.
    mSubDialog = nullptr;
    // A pick of "nothing" leaves the country field with the text it had before the picker opened.
    if (!contains(countryName, kNothing)) setField("CountryNameField", countryName);
    if (engine().prefs().hasKey(PLAYER_NAME_PREFEB))
        setField("PlayerNameField", engine().prefs().getString(PLAYER_NAME_PREFEB));
}

void SubmitScoreHandler::submitScore() {
    mCountryName = fieldText("CountryNameField");
    mPlayerName = fieldText("PlayerNameField");
    auto& bridge = AlertHandlerPlugin::GetInstance();
    if (mScore <= 0) {
        bridge.showMsg("Invalid Score!!!");
        return;
    }
    if (mPlayerName.empty() || mPlayerName == kNothing) return;
    bridge.showProgressBarDialog("Submitting score. Please wait...");
    mWaitingForResult = true;
    const std::string url =
        TarnUrl::submitUrl(mGameCode, mPlayerName, mCountryName, mScore, engine().time());
    auto request = engine().http().get(url, {}, handle(), kMaxAnswerBytes);
    startRoutine(waitForAnswer(std::move(request)));
}

eng::Routine SubmitScoreHandler::waitForAnswer(std::shared_ptr<eng::HttpRequest> request) {
    co_await eng::WaitDownload{request};
    std::string message;
    std::string verdict;
    // The replay of the game just submitted goes after its submission was taken.
    const std::optional<Replay>& replay = ReplayRecorder::lastGame();
    if (request->ok() && replay && replay->score == mScore &&
        TarnUrl::gameCode(replay->mode) == mGameCode) {
        auto upload = engine().http().post(
            TarnUrl::replayUploadUrl(mGameCode, mPlayerName, mCountryName, mScore),
            replay->encode(), {}, handle(), kMaxAnswerBytes);
        co_await eng::WaitDownload{upload};
        verdict = replayVerdict(*upload);
    }
    if (request->ok()) {
        const std::optional<SubmitAnswer> answer = readSubmitAnswer(request->body());
        // An answer that is not a submission record tells no place: as good as none.
        if (!answer || answer->rank == 0) {
            if (!answer) eng::logWarn("submission answer not readable: '{}'", request->body());
            message = tr("failed_to_get_rank",
                         "Ooops!!! Failed to get position in the top 10 players. Try again");
        } else if (answer->rank == 1) {
            message = tr("top_1_Rank", "You got first rank in the world");
        } else {
            message = tr("the_top_10_score", "You got position in top 10 scorers in the world");
        }
    } else if (request->status() == 400) {
        // The server read the submission and refused it: no connection problem to report.
        eng::logWarn("score refused by the server: {}", request->body());
        message = tr("msg_score_refused", "The score server did not accept this entry.");
    } else {
        message = tr("connection_failure", "Unable to establish connection! Please try later...");
    }
    ShowingMsg(verdict.empty() ? message : message + "\n" + verdict);
}

void SubmitScoreHandler::ShowingMsg(const std::string& message) {
    if (mSumbitScoreObject) mSumbitScoreObject->setActive(false);
    TarnDialogHandler& alert = TarnDialogHandler::getInstance();
    // Subscribed before the alert is shown, so its button cannot be pressed unheard; that press is
    // what leads to the exit notice.
    alert._mDialogEvent.addUnique(this, &SubmitScoreHandler::handleDialogButtons);
    AlertHandlerPlugin::GetInstance().cancelProgressBar();
    _AlertMessege = message;
    alert.showAlertDialogOneButton(tr("Ok", "ok"), tr("note", "Note"), _AlertMessege);
}

void SubmitScoreHandler::handleDialogButtons(bool) {
    // Only the verdict of this opening closes it; any other alert's button is not ours.
    if (!mWaitingForResult) return;
    // Cleared first, so that another alert's button pressed later is ignored by the test above.
    mWaitingForResult = false;
    finish();
}

void SubmitScoreHandler::finish() {
    if (!mOwesExit) return;
    // Cleared before the event is raised: a receiver may open the form again from inside the
    // event, which arms the flag anew, and clearing it afterwards would wipe that out and leave
    // the new opening without its exit notice.
    mOwesExit = false;
    exit_.raise();
}

eng::GameObject& buildSubmitScoreDialog(eng::Engine& e) {
    namespace ui = eng::ui;
    const look::Sprites sprites = look::Sprites::load(e);
    eng::GameObject& canvas = ui::makeCanvas(e, "SubmitScoreDlg", 45);
    auto& handler = canvas.addComponent<SubmitScoreHandler>();
    // The inner dialog, hidden while the country picker is open.
    eng::GameObject* card = nullptr;
    look::dialog(e, canvas, "SubmitScoreDlgID", {430, 380}, {"", "Submit Score"}, sprites, card);
    if (auto* title = card->getComponentInChildren<eng::Text>()) {
        title->gameObject().setName("title_submit_score");
        title->setFontSize(32);
    }

    const eng::TextStyle value{
        .fontSize = 22, .align = eng::TextAlign::MiddleLeft, .color = look::INK};
    struct Field {
        const char* name;
        const char* placeholder;
        float x, width, y;
    };
    std::vector<eng::InputField*> fields;
    for (const Field& f : {Field{"PlayerNameField", "Placeholder_playerName", 0, 350, -128},
                           Field{"CountryNameField", "placeholder_country_name", -36, 278, -206}}) {
        eng::InputField& input =
            ui::makeInputField(e, *card, f.name, {ui::kTop, {f.x, f.y}, {f.width, 58}}, "", value,
                               SubmitScoreHandler::FIELD_CHARACTER_LIMIT);
        if (auto* back = input.gameObject().getComponent<eng::Image>())
            back->setSprite(look::texture(e, "ui/input"));
        if (eng::GameObject* hint = input.placeholder()) hint->setName(f.placeholder);
        fields.push_back(&input);
    }
    // The country picker opens from the globe beside the country.
    look::button(e, *card, "CountrySelectButton", {ui::kTop, {143, -206}, {58, 58}},
                 look::texture(e, "tarn/flag"), nullptr, handler,
                 &SubmitScoreHandler::buttonClicked, SubmitScoreHandler::ECountrySelect);

    const eng::TextStyle label{.fontSize = 24,
                               .align = eng::TextAlign::MiddleCenter,
                               .wrap = true,
                               .bold = true,
                               .color = look::WHITE};
    eng::Button& submit =
        look::choiceButton(e, *card, "submit_score", {ui::kBottom, {-94, 67}, {176, 70}}, sprites,
                           true, std::string("Submit"), label, handler,
                           &SubmitScoreHandler::buttonClicked, SubmitScoreHandler::ESubmitScore);
    // On a keyboard, Enter in either field submits as the button does (Tab goes between them).
    for (eng::InputField* field : fields) field->setSubmitButton(&submit);
    look::choiceButton(e, *card, "cancel_score", {ui::kBottom, {94, 67}, {176, 70}}, sprites, false,
                       std::string("Cancel"), label, handler, &SubmitScoreHandler::buttonClicked,
                       SubmitScoreHandler::ECancelScore);
    return canvas;
}
