// The end of a game against a real hoops-server on 127.0.0.1: the game-over dialog with the
// world's best and its flag, replay in the same scene, the submit-score dialog with its checks,
// the country picker and the server's verdict, and the one exit notification per dialog.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <thread>

#include "../engine/RunGame.h"
#include "../screens/ScreensFixture.h"
#include "ServerProcess.h"
#include "android/DesktopDialogs.h"
#include "engine/core/Http.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "gameplay/PlayingGame.h"
#include "leaderboard/SubmitScoreHandler.h"
#include "screens/GameMessageHandler.h"
#include "screens/GameOverHandler.h"
#include "screens/LanguageLoader.h"

using hoops::server::test::ServerProcess;
using hoops::server::test::TempFolder;

namespace {

// The board's Gamecode. The entries that tests put on the server must carry the one the game asks
// for in this mode, or the dialog would not show them.
const std::string TA = "BasketBall_TimeAttack";

struct EndOfGame : ScreensFixture {
    // Declared before the server, so it is destroyed after it: the process has ended by the time
    // the folder with its database goes.
    TempFolder db;
    std::unique_ptr<ServerProcess> server;
    std::string scoreServer;

    EndOfGame() {
        server = std::make_unique<ServerProcess>(std::vector<std::string>{
            "--db", "sqlite:" + (db.path() / "s.sqlite").string(), "--submit-rate", "0"});
        scoreServer = server->base();
        // Reads scoreServer when the engine is configured, not when this is assigned. A test can
        // therefore change the address and call startGame() to move the next engine to another
        // server.
        configure = [this](eng::EngineConfig& c) {
            c.settings.set("score_server", scoreServer);
            c.settings.set("content_server", scoreServer);
        };
    }

    // Adds an entry straight through the server's own address, without the game. The texts go into
    // the URL as they are, so callers write underscores for spaces. A failed ASSERT here leaves
    // only this helper; the test itself goes on.
    void board(const std::string& name, const std::string& country, int score) {
        auto a = server->get("/score/TopTenScore.aspx?mode=1&ecount=10&order=desc&Gamecode=" + TA +
                             "&Name=" + name + "&Country=" + country +
                             "&Score=" + std::to_string(score) + "&junk=1");
        ASSERT_EQ(a.status, 200) << a.body;
    }

    // A TimeAttack game in "MainGame", as the selection panel starts one.
    void startGame() {
        // These game values are static and survive a launch. The mode is set before the scene is
        // built, and the counters left by an earlier game are reset after it.
        GameModel::_GamePlayMode = GameModel::TimeAttack;
        launch("MainGame");
        GameModel::ResetAllGameMemeber1();
        GameModel::_GameState = GameModel::GameStatePlaying;
    }
    // Dereferences without a check, so it needs a scene that holds the game controller: call it
    // after startGame().
    PlayingGame& game() { return *engine->findComponent<PlayingGame>(); }

    // Runs frames, giving the servers time to answer, until `done` holds.
    bool until(const std::function<bool()>& done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            steps(1);
            if (engine->http().inFlight() > 0) engine->http().wait(5);
            // As the headless runner does: a picture decoded on the worker is ready by the
            // next step, however quick the steps are against the machine's load.
            engine->worker().waitIdle();
        }
        return done();
    }
    std::string text(const std::string& object) {
        auto* t = engine->find(object) ? engine->find(object)->getComponentInChildren<eng::Text>()
                                       : nullptr;
        return t ? t->text() : "<missing " + object + ">";
    }
    // Ends the game with `score` and waits for the game-over dialog and its world lines.
    void endWith(int score) {
        GameModel::_TotalScore = score;
        game().endGame("Time Over");
        ASSERT_TRUE(until([] { return GameOverHandler::IsVisible(); })) << "no game-over dialog";
        until([this] { return engine->http().inFlight() == 0 && !requests("/score/").empty(); });
        until([this] { return engine->http().inFlight() == 0; }, 50);
    }
    // Closes the verdict; the game plays again at the frame after.
    void closeVerdict() {
        tap("AlertButton");
        steps(2);
    }
    std::vector<nlohmann::json> requests(const std::string& part) {
        std::vector<nlohmann::json> out;
        for (const auto& h : traced("http"))
            if (h.contains("status") || h.contains("error"))
                if (h["url"].get<std::string>().find(part) != std::string::npos) out.push_back(h);
        return out;
    }
    void field(const char* name, const std::string& value) {
        engine->find(name)->getComponent<eng::InputField>()->setText(value);
    }
    std::string fieldValue(const char* name) {
        return engine->find(name)->getComponent<eng::InputField>()->text();
    }
    std::vector<std::string> toasts() {
        std::vector<std::string> out;
        for (const auto& t : traced("toast")) out.push_back(t["text"]);
        return out;
    }
    // Submits from the game-over dialog with these fields; answers the verdict's message, or
    // "" when no verdict came.
    std::string submit(const std::string& name, const std::string& country) {
        tap("GameOverSubmitButton");
        EXPECT_TRUE(shown("SubmitScoreDlg"));
        field("PlayerNameField", name);
        field("CountryNameField", country);
        tap("submit_score");
        until([this] { return shown("TarnAlertDialog"); }, 300);
        const auto alerts = traced("alert");
        return shown("TarnAlertDialog") && !alerts.empty()
                   ? alerts.back()["message"].get<std::string>()
                   : "";
    }
};

TEST_F(EndOfGame, DialogShowsTheWorldsBestWithItsFlagAndStoresAFirstBest) {
    // The lower entry for Chile is there so that the dialog has to choose: only the 340 may
    // appear.
    board("Ana_Sousa", "Portugal", 340);
    board("Bo", "Chile", 120);
    startGame();
    endWith(70);
    EXPECT_EQ(text("game_over_title"), "Time Over");
    EXPECT_EQ(text("local_top_score"), "Best Score : 70") << "the first game's score is the best";
    // No best was stored before, so even this modest score is written as the first one.
    EXPECT_EQ(engine->prefs().getInt("top_player_time_attack", 0), 70);
    EXPECT_EQ(text("local_current_score"), "Current Score : 70");
    EXPECT_EQ(text("local_top_score_name"), "Name : Not Found");
    ASSERT_TRUE(until([this] { return text("global_top_score") == "Best Score : 340"; }));
    EXPECT_EQ(text("global_top_score_name"), "Name : Ana_Sousa");
    EXPECT_EQ(text("global_player_country"), "Country Name : Portugal");
    // The flag is asked for only after the world's best has arrived, because its address is built
    // from that entry's country.
    ASSERT_TRUE(until([this] { return !requests("/CountryFlag/Flag/Portugal.png").empty(); }));
    EXPECT_EQ(requests("/CountryFlag/Flag/Portugal.png")[0]["status"], 200);
    ASSERT_TRUE(until([this] {
        // Until the download is done the image shows the texture "tarn/flag", so merely having a
        // sprite proves nothing; it must be a different one.
        auto* flag = engine->find("flag_image")->getComponent<eng::Image>();
        return flag->sprite() && flag->sprite() != texture("tarn/flag");
    })) << "the downloaded flag replaces the globe";
    EXPECT_EQ(engine->find("flag_image")->getComponent<eng::Image>()->sprite()->width(), 64);
}

TEST_F(EndOfGame, ReplayPlaysOnInTheSceneAndAFailedFetchKeepsTheWorldLines) {
    board("Ana_Sousa", "Portugal", 340);
    startGame();
    int animationEnds = 0;
    // A second subscriber beside the game's own, so the ends can be counted without disturbing the
    // dialog.
    GameMessageHandler::_EventMsgAnimCompleted.add("count", [&] { ++animationEnds; });
    endWith(30);
    ASSERT_TRUE(until([this] { return text("global_top_score_name") == "Name : Ana_Sousa"; }));
    // Kept as a copy, to show after the replay that no other scene was loaded.
    const auto scene = engine->sceneName();

    tap("GameOverReplayButton");
    EXPECT_FALSE(GameOverHandler::IsVisible());
    EXPECT_EQ(GameModel::_GameState, GameModel::GameStatePlaying);
    EXPECT_EQ(GameModel::_TotalScore, 0);
    EXPECT_EQ(GameModel::_GameTimeLeft1, 60);
    // Enough frames for at least one tick of the clock, which the replay has set back to 60.
    steps(60);
    EXPECT_LT(GameModel::_GameTimeLeft1, 60) << "the clock runs again";
    EXPECT_EQ(engine->sceneName(), scene);

    // The server goes away: the second dialog's request fails and changes nothing.
    server.reset();
    // The score is lower than the first game's 30, so this game also shows that the stored best is
    // not overwritten.
    endWith(10);
    EXPECT_EQ(animationEnds, 2);
    EXPECT_EQ(requests("/score/TopTenScore").size(), 2u) << "one request per game-over";
    EXPECT_TRUE(requests("/score/TopTenScore").back().contains("error"));
    // The name and country are those fetched for the first dialog; the failed request has not
    // cleared them.
    EXPECT_EQ(text("global_top_score_name"), "Name : Ana_Sousa");
    EXPECT_EQ(text("global_player_country"), "Country Name : Portugal");
    EXPECT_EQ(requests("/CountryFlag/").size(), 1u) << "no flag asked for after a failure";
    EXPECT_EQ(text("local_top_score"), "Best Score : 30") << "a lower score keeps the best";
}

TEST_F(EndOfGame, SecondGameOverInTheSceneEndsTheBannerOnceAndOpensOneDialog) {
    startGame();
    endWith(20);
    tap("GameOverReplayButton");
    int shows = 0;
    endWith(40);
    for (const auto& t : traced("text")) shows += t["object"] == "local_current_score";
    EXPECT_EQ(shows, 2) << "one dialog per game-over";
    EXPECT_EQ(text("local_current_score"), "Current Score : 40");

    // A game scene that has been left is told nothing more; the next one is.
    engine->loadSceneNow("MainMenu");
    startGame();
    endWith(60);
    shows = 0;
    for (const auto& t : traced("text")) shows += t["object"] == "local_current_score";
    EXPECT_EQ(shows, 1) << "one dialog, in the new scene";
    EXPECT_EQ(text("local_current_score"), "Current Score : 60");
}

TEST_F(EndOfGame, AnyTextTypedGoesOutEncodedAndComesBackAsTyped) {
    startGame();
    endWith(500);
    tap("GameOverSubmitButton");
    // A pasted book: the field keeps its first characters and the dialog refuses the name.
    tap("PlayerNameField");
    // The field cuts the pasted text at its own limit, which is higher than the 32 characters a
    // name may have. The dialog's check is therefore still reached and has something to refuse.
    play("0.02 type " + std::string(10000, 'w') + "\n", 2);
    EXPECT_EQ(fieldValue("PlayerNameField"),
              std::string(SubmitScoreHandler::FIELD_CHARACTER_LIMIT, 'w'));
    field("CountryNameField", "Chile");
    tap("submit_score");
    EXPECT_EQ(toasts().back(), "That name is too long: 32 characters at most.");
    // "Name=" occurs only in submissions; the request for the world's best has no such parameter.
    // An empty list therefore means that no score was sent.
    EXPECT_TRUE(requests("Name=").empty());

    // Right-to-left letters and an emoji, and an apostrophe in the country: percent-encoded
    // on the way out, stored as typed, and shown back by the world's best.
    const std::string name = "\u05e9\u05dc\u05d5\u05dd \U0001F3C0";
    // The o with circumflex takes two bytes in UTF-8 and the apostrophe must not end up raw in the
    // address, so this one name covers both cases.
    const std::string country = "C\u00f4te d'Ivoire";
    field("PlayerNameField", name);
    field("CountryNameField", country);
    tap("submit_score");
    ASSERT_TRUE(until([this] { return shown("TarnAlertDialog"); }, 300));
    EXPECT_EQ(traced("alert").back()["message"], "You got first rank in the world");
    const std::string url = requests("Name=").back()["url"];
    // Spaces become underscores and the remaining bytes are percent-encoded as UTF-8: U+05E9 is D7
    // A9, hence %D7%A9, and the emoji takes four bytes, F0 9F 8F 80.
    EXPECT_NE(url.find("&Name=%D7%A9%D7%9C%D7%95%D7%9D_%F0%9F%8F%80&Country=C%C3%B4te_d%27Ivoire"
                       "&Score=500&"),
              std::string::npos)
        << url;
    // The preferences keep the text as typed, with its spaces; only the copy in the URL has
    // underscores.
    EXPECT_EQ(engine->prefs().getString("player_name"), name);
    EXPECT_EQ(engine->prefs().getString("country_name"), country);
    closeVerdict();
    // Another game has to end because the world's best is fetched when the dialog opens. Its 20
    // points are not submitted, so the entry of 500 is what comes back.
    endWith(20);
    ASSERT_TRUE(until([this] {
        return text("global_top_score_name") == "Name : \u05e9\u05dc\u05d5\u05dd_\U0001F3C0";
    }));
    EXPECT_EQ(text("global_player_country"), "Country Name : C\u00f4te_d'Ivoire");
    // The country comes back from the server with an underscore and is encoded again for the
    // flag's path, just as it was for the submission.
    const std::string flag = "/CountryFlag/Flag/C%C3%B4te_d%27Ivoire.png";
    ASSERT_TRUE(until([&] { return !requests(flag).empty(); })) << traced("http").back();
    EXPECT_EQ(requests(flag).back()["status"], 200)
        << "a picked name has its flag: " << requests(flag).back();

    // The next launch opens the dialog with the same two texts.
    launch("MainGame");
    // The same steps as startGame() without setting the mode, which is static and still TimeAttack
    // after the new launch.
    GameModel::ResetAllGameMemeber1();
    GameModel::_GameState = GameModel::GameStatePlaying;
    endWith(30);
    tap("GameOverSubmitButton");
    EXPECT_EQ(fieldValue("PlayerNameField"), name);
    EXPECT_EQ(fieldValue("CountryNameField"), country);
}

TEST_F(EndOfGame, SubmissionsAreCheckedBeforeAnythingIsSent) {
    startGame();
    endWith(50);
    struct Case {
        std::string name, country, toast;
    };
    // Each row breaks one rule and leaves the other field valid, so the toast can have only one
    // cause. The long texts are one character over their limits: 33 against 32 and 65 against 64.
    const Case cases[] = {
        {"", "Chile", "Please enter player name"},
        {"Bo", "", "Please enter country name"},
        {"Bo#1", "Chile", "A name cannot contain #, < or >, tabs or line breaks."},
        {"<b>", "Chile", "A name cannot contain #, < or >, tabs or line breaks."},
        {std::string(33, 'x'), "Chile", "That name is too long: 32 characters at most."},
        {"Bo", "Chile>", "A country name cannot contain #, < or >, tabs or line breaks."},
        {"Bo", std::string(65, 'y'), "That country name is too long: 64 characters at most."},
    };
    tap("GameOverSubmitButton");
    // All rows go through the same open dialog. Both fields are written each time, so nothing
    // remains of the row before.
    for (const Case& c : cases) {
        field("PlayerNameField", c.name);
        field("CountryNameField", c.country);
        tap("submit_score");
        ASSERT_FALSE(toasts().empty());
        EXPECT_EQ(toasts().back(), c.toast) << c.name << " / " << c.country;
        EXPECT_TRUE(shown("SubmitScoreDlg")) << "the dialog stays open";
    }
    // 32 characters of any script are a name; emoji and right-to-left letters included.
    EXPECT_FALSE(SubmitScoreHandler::refusal(std::string(32, 'x'), false));
    // Asks the check directly, as submitting a valid name through the dialog would send it. An
    // empty result means the text is accepted. Characters are counted, not bytes: these letters
    // take two bytes each and the emoji four.
    EXPECT_FALSE(SubmitScoreHandler::refusal("\u05e9\u05dc\u05d5\u05dd \U0001F3C0", false));
    EXPECT_TRUE(SubmitScoreHandler::refusal("a\u0085b", false)) << "a C1 control character";
    EXPECT_TRUE(requests("Name=").empty()) << "nothing was sent";

    // A score of 0 is refused before any request.
    GameModel::_TotalScore = 0;
    // Cancelling starts the game again, so a new game with no points must end before the form can
    // be opened a second time.
    tap("cancel_score");
    endWith(0);
    tap("GameOverSubmitButton");
    // Both fields are valid here, which leaves the score as the only reason to refuse.
    field("PlayerNameField", "Bo");
    field("CountryNameField", "Chile");
    tap("submit_score");
    EXPECT_EQ(toasts().back(), "Invalid Score!!!");
    EXPECT_TRUE(requests("Name=").empty());
}

// At a keyboard: Tab reaches the name, Tab again the country, Shift+Tab goes back, and Enter
// submits as the Submit button does.
TEST_F(EndOfGame, AtTheKeyboardTabGoesBetweenTheFieldsAndEnterSubmits) {
    startGame();
    endWith(90);
    tap("GameOverSubmitButton");
    ASSERT_TRUE(shown("SubmitScoreDlg"));
    play("0.02 tab\n0.06 type Bo\n0.1 tab\n0.14 type Peru\n0.18 tab back\n0.22 type b\n", 14);
    // Read before Enter: a quick answer closes the form, and a closed form's fields are not found.
    EXPECT_EQ(fieldValue("PlayerNameField"), "Bob");
    EXPECT_EQ(fieldValue("CountryNameField"), "Peru");
    play("0.02 enter\n", 2);
    ASSERT_TRUE(until([this] { return shown("TarnAlertDialog"); }, 300)) << "Enter sent nothing";
    const auto sent = requests("Name=");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0]["url"].get<std::string>().find("&Name=Bob&Country=Peru&Score=90"),
              std::string::npos)
        << sent[0]["url"];
}

// The game-over title and the form's own messages are fixed words of the game: in French they
// stay as they are, while the labels around them change. Back on the form does nothing: it
// stays open and no new game starts.
TEST_F(EndOfGame, TheTitleAndTheFormsMessagesStayInEveryLanguageAndBackLeavesTheFormOpen) {
    startGame();
    GameModel::_GamePlayMode = GameModel::Classic;
    engine->prefs().setString(LanguageLoader::LANGUAGE_SELECTED, "French");
    LanguageLoader::LoadInternationalizationLanguage2();
    steps(3);  // the parse answers from the main loop
    ASSERT_EQ(LanguageLoader::get_translation_by_key("game_over"), "Partie terminée");
    endWith(50);
    EXPECT_EQ(text("game_over_title"), "Game Over");
    EXPECT_EQ(text("local_current_score"), "Score actuel : 50") << "the labels are French";

    tap("GameOverSubmitButton");
    play("0.02 back\n", 3);
    EXPECT_TRUE(shown("SubmitScoreDlg")) << "back leaves the form open";
    EXPECT_FALSE(GameOverHandler::IsVisible());
    EXPECT_EQ(GameModel::_GameState, GameModel::GameStateGameCompleted) << "no new game";
    const std::pair<std::string, std::string> refused[] = {{"", "Please enter player name"},
                                                           {"Bo", "Please enter country name"}};
    for (const auto& [name, toast] : refused) {
        field("PlayerNameField", name);
        field("CountryNameField", "");
        tap("submit_score");
        ASSERT_FALSE(toasts().empty());
        EXPECT_EQ(toasts().back(), toast);
    }
    field("CountryNameField", "Chile");
    tap("submit_score");
    ASSERT_FALSE(traced("progress").empty());
    EXPECT_EQ(traced("progress").back()["text"], "Submitting score. Please wait...");
}

TEST_F(EndOfGame, TheVerdictSaysWhereTheSubmittedScoreStands) {
    startGame();
    endWith(500);
    // The board is empty at this point, so 500 stands first.
    EXPECT_EQ(submit("Bo Lee", "United Kingdom"), "You got first rank in the world");
    const auto sent = requests("Name=");
    ASSERT_EQ(sent.size(), 1u);
    // The URL carries underscores where the player typed spaces, while the preferences below keep
    // the spaces.
    EXPECT_NE(
        sent[0]["url"].get<std::string>().find("&Name=Bo_Lee&Country=United_Kingdom&Score=500"),
        std::string::npos)
        << sent[0]["url"];
    EXPECT_EQ(traced("alert").back()["title"], "Note");
    EXPECT_EQ(engine->prefs().getString("player_name"), "Bo Lee");
    EXPECT_EQ(engine->prefs().getString("country_name"), "United Kingdom");

    // Six better players: seventh.
    for (int i = 1; i <= 6; ++i) board("P" + std::to_string(i), "Peru", 1000 + i);
    // The board now holds 1001 to 1006 above Bo Lee's 500, so the 600 that follows takes seventh
    // place.
    closeVerdict();
    endWith(600);
    EXPECT_EQ(submit("Cy", "Peru"), "You got position in top 10 scorers in the world");
    // Bo Lee's 500 stays his best: a game of 10 stands outside the ten, never "first".
    for (int i = 7; i <= 9; ++i) board("P" + std::to_string(i), "Peru", 1000 + i);
    // Nine entries now stand above 1000 and Cy's 600 is tenth. Bo Lee's 500 is already eleventh,
    // so neither it nor the new 10 is among the ten.
    closeVerdict();
    endWith(10);
    EXPECT_EQ(submit("Bo Lee", "United Kingdom"),
              "Ooops!!! Failed to get position in the top 10 players. Try again");
}

TEST_F(EndOfGame, ConnectionFailureRefusalAndUnreadableAnswerEachSaySo) {
    // A server that answers what no score server would.
    httplib::Server odd;
    // Answers every path, but writes a body only for a submission. The request for the world's
    // best gets an empty reply.
    odd.Get(".*", [](const httplib::Request& r, httplib::Response& res) {
        if (r.has_param("Name")) res.set_content("not a record", "text/plain");
    });
    // The system picks a free port, and it is known here before the thread starts to listen, so
    // the game can be given the address.
    const int oddPort = odd.bind_to_any_port("127.0.0.1");
    std::thread oddThread([&] { odd.listen_after_bind(); });

    startGame();
    endWith(2000000);  // over the server's limit of a million: refused with 400
    EXPECT_EQ(submit("Bo", "Chile"), "The score server did not accept this entry.");
    EXPECT_NE(requests("Name=").back().dump().find("400"), std::string::npos)
        << requests("Name=").back();
    closeVerdict();

    // startGame() launches a new engine, which reads the changed address.
    scoreServer = "http://127.0.0.1:" + std::to_string(oddPort);
    startGame();
    endWith(30);
    EXPECT_EQ(submit("Bo", "Chile"),
              "Ooops!!! Failed to get position in the top 10 players. Try again")
        << "an answer that cannot be read tells no place";
    closeVerdict();

    scoreServer = "http://127.0.0.1:9";  // nothing listens there
    startGame();
    endWith(30);
    EXPECT_EQ(submit("Bo", "Chile"), "Unable to establish connection! Please try later...");
    odd.stop();
    // The thread uses the server by reference and must have ended before either is destroyed;
    // destroying a thread that was not joined would end the whole program.
    oddThread.join();
}

TEST_F(EndOfGame, EachClosedDialogTellsTheGameOverDialogOnce) {
    startGame();
    int replays = 0;
    // The event also reports other actions, so only the replays are counted.
    GameOverHandler::mHandleGameEvent1.add("count", [&](GameOverHandler::EGameOverEvents e) {
        replays += e == GameOverHandler::EActionReplay;
    });
    // Cancel, a submission closed with its verdict, cancel again: three dialogs in a row.
    endWith(30);
    // The expected count rises by one for each closed dialog: 1 after the cancel, 2 after the
    // verdict, 3 after the last cancel. A subscription left over from an earlier dialog would make
    // a later step count more than one.
    tap("GameOverSubmitButton");
    tap("cancel_score");
    EXPECT_EQ(replays, 1);
    endWith(30);
    // An answer that is not empty means a verdict came. Which one does not matter here.
    EXPECT_NE(submit("Di", "Chad"), "");
    closeVerdict();
    EXPECT_EQ(replays, 2);
    EXPECT_FALSE(shown("TarnAlertDialog"));
    endWith(30);
    tap("GameOverSubmitButton");
    tap("cancel_score");
    // Two more frames give a late second notification the chance to arrive before the count is
    // checked.
    steps(2);
    EXPECT_EQ(replays, 3);
    EXPECT_EQ(GameModel::_GameState, GameModel::GameStatePlaying) << "each close played again";
    EXPECT_LE(SubmitScoreHandler::getInstanceOfScript()->_mSumbitScoreExitEvent.size(), 1u);
}

TEST_F(EndOfGame, PickedCountryFillsTheFieldAndTheTypedNameIsKept) {
    startGame();
    endWith(30);
    tap("GameOverSubmitButton");
    // Filled in before the picker opens, so the test can see that the form's text survives being
    // hidden.
    field("PlayerNameField", "Bo Lee");
    tap("CountrySelectButton");
    steps(2);
    ASSERT_TRUE(shown("CountryListDialog"));
    EXPECT_FALSE(shown("SubmitScoreDlgID")) << "the form hides while the picker is open";
    auto* picker = engine->findComponent<platform::CountryPicker>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->shown().size(), 249u);
    EXPECT_EQ(picker->shown().front(), "Afghanistan");
    // Sorted as "Aland", it falls between Afghanistan and Albania. By its raw bytes it would stand
    // after every unaccented name.
    EXPECT_EQ(picker->shown()[1], "Åland Islands") << "accents set aside when sorting";
    play("0.02 wheel -3\n", 2);
    // Three notches down move the first visible row from 0 to 3.
    EXPECT_EQ(picker->first(), 3);
    play("0.02 type cote\n", 2);
    // The filter sets accents aside as well, so plain "cote" finds the name.
    ASSERT_EQ(picker->shown(), std::vector<std::string>{"Côte d'Ivoire"});
    // The four backspaces take "cote" away again, so the list is filtered by "chil" alone.
    play("0.02 backspace 4\n0.1 type chil\n", 8);
    ASSERT_FALSE(picker->shown().empty());
    EXPECT_EQ(picker->shown().front(), "Chile");
    // Row 0 is the first name of the filtered list, not of the whole one.
    tap("CountryRow0");
    ASSERT_TRUE(until([this] { return shown("SubmitScoreDlgID"); }, 30));
    EXPECT_EQ(fieldValue("CountryNameField"), "Chile");
    EXPECT_EQ(fieldValue("PlayerNameField"), "Bo Lee");

    // Closed without a choice: the country stays.
    tap("CountrySelectButton");
    steps(2);
    tap("CountryCloseButton");
    ASSERT_TRUE(until([this] { return shown("SubmitScoreDlgID"); }, 30));
    EXPECT_EQ(fieldValue("CountryNameField"), "Chile");
    // Choosing a country only fills the field. The preference is written when a score is
    // submitted, so it still has its initial value.
    EXPECT_EQ(engine->prefs().getString("country_name"), "nothing");
    tap("submit_score");
    ASSERT_TRUE(until([this] { return shown("TarnAlertDialog"); }, 300));
    EXPECT_NE(
        requests("Name=").back()["url"].get<std::string>().find("&Name=Bo_Lee&Country=Chile&"),
        std::string::npos);
}

}  // namespace

namespace {

// The real binary from its launch, headless, by script, against a local score server: a
// TimeAttack game to its end, the world's best in the game-over dialog, a submission and its
// place, replay, and a second game that scores.
// What a player sees of each game-over with a filling ad server: one interstitial after the
// banner, then one game-over dialog a frame after it closes; for two games in one scene and a
// third after the menu.
TEST(EndOfGameRun, EachGameOverBringsOneAdThenOneDialogInTheSceneAndAfterLeavingIt) {
    TempFolder db;
    ServerProcess server({"--db", "sqlite:" + (db.path() / "s.sqlite").string()});
    auto misses = [](double from) {
        std::string s;
        for (int i = 0; i < 4; ++i) s += swipeScript(from + 1.5 * i, 200);
        return s;
    };
    const std::string script =
        "2.6 click AdCloseButton\n3.2 click tarn_dialog_no\n3.5 click PlayButton\n"
        "4.0 click ClassicButton\n" +
        misses(5.0) + "16.0 click AdCloseButton\n16.5 click GameOverReplayButton\n" + misses(17.5) +
        "28.5 click AdCloseButton\n29.0 click GameOverReplayButton\n29.5 back\n30.0 back\n"
        "31.0 click ClassicButton\n" +
        misses(32.0) + "43.0 click AdCloseButton\n";
    std::ofstream(db.path() / "script.txt") << script;
    std::ofstream(db.path() / "settings.toml")
        << serverSettings({{"score_server", server.base()},
                           {"content_server", server.base()},
                           {"ads_config_server", server.base()},
                           {"ad_network_server", server.base()}});
    const GameRun run = runGame(
        db.path(), {"--headless", "--until", "45", "--data-dir", (db.path() / "data").string(),
                    "--input", (db.path() / "script.txt").string(), "--settings",
                    (db.path() / "settings.toml").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<double> adShown, adClosed, dialog;
    for (const auto& e : run.events("ad"))
        if (e["format"] == "interstitial") {
            if (e["what"] == "shown") adShown.push_back(e["t"]);
            if (e["what"] == "closed") adClosed.push_back(e["t"]);
        }
    for (const auto& e : run.events("active"))
        if (e["object"] == "GameOverDialog" && e["active"] == true) dialog.push_back(e["t"]);
    EXPECT_EQ(adShown, (std::vector<double>{0.5, 13.86, 26.36, 40.86}))
        << "the launch's, then one a game-over";
    ASSERT_EQ(adClosed.size(), 4u);
    ASSERT_EQ(dialog.size(), 3u) << run.traceText;
    for (std::size_t i = 0; i < dialog.size(); ++i)
        EXPECT_NEAR(dialog[i], adClosed[i + 1] + eng::kFixedStep, 1e-6) << "game-over " << i + 1;
}

TEST(EndOfGameRun, ATimeAttackGameSubmittedThenPlayedAgain) {
    TempFolder dir;
    ServerProcess server(
        {"--db", "sqlite:" + (dir.path() / "s.sqlite").string(), "--submit-rate", "0"});
    for (const char* entry :
         {"Name=Ana_Sousa&Country=Portugal&Score=340", "Name=Kenji&Country=Japan&Score=15"})
        ASSERT_EQ(server
                      .get("/score/TopTenScore.aspx?mode=1&ecount=10&order=desc&Gamecode=" + TA +
                           "&" + entry + "&junk=1")
                      .status,
                  200);
    std::ofstream(dir.path() / "settings.toml")
        << serverSettings({{"score_server", server.base()}, {"content_server", server.base()}});
    // Thirty seconds from 4.5 s: the game ends at 34.5 s, the dialog follows the banner.
    std::string script =
        "1.2 click tarn_dialog_no\n1.5 click PlayButton\n3.5 click TimeButton\n4.0 click "
        "Time30Button\n4.5 click TimeAttackButton\n" +
        swipeScript(6.0) + swipeScript(8.0) +
        "38.0 click GameOverSubmitButton\n"
        "38.5 click PlayerNameField\n38.6 type Bo Lee\n"
        "39.0 click CountrySelectButton\n39.5 type chile\n40.0 click CountryRow0\n"
        "41.0 click submit_score\n42.0 click AlertButton\n" +
        swipeScript(44.0) + swipeScript(46.0) + swipeScript(48.0);
    std::ofstream(dir.path() / "script.txt") << script;
    const GameRun run = runGame(
        dir.path(), {"--headless", "--until", "52", "--data-dir", (dir.path() / "data").string(),
                     "--input", (dir.path() / "script.txt").string(), "--settings",
                     (dir.path() / "settings.toml").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto texts = [&](const std::string& object) {
        std::vector<std::string> out;
        for (const auto& t : run.events("text"))
            if (t["object"] == object) out.push_back(t["text"]);
        return out;
    };
    EXPECT_EQ(texts("game_over_title"), std::vector<std::string>{"Time Over"});
    EXPECT_EQ(texts("local_current_score"), std::vector<std::string>{"Current Score : 20"});
    EXPECT_EQ(texts("global_top_score_name"), std::vector<std::string>{"Name : Ana_Sousa"});
    EXPECT_EQ(texts("global_top_score"), std::vector<std::string>{"Best Score : 340"});
    bool flag = false;
    for (const auto& h : run.events("http"))
        flag |= h["url"].get<std::string>().ends_with("/CountryFlag/Flag/Portugal.png") &&
                h.value("status", 0) == 200;
    EXPECT_TRUE(flag) << "the world best's flag";
    const auto chosen = run.events("country_chosen");
    ASSERT_EQ(chosen.size(), 1u) << run.traceText;
    EXPECT_EQ(chosen[0]["country"], "Chile");
    const auto alerts = run.events("alert");
    ASSERT_EQ(alerts.size(), 1u) << run.traceText;
    EXPECT_EQ(alerts[0]["message"], "You got position in top 10 scorers in the world")
        << "20 stands second, behind 340";
    EXPECT_EQ(server.get("/score/TopTenScore.aspx?mode=1&ecount=10&order=desc&Gamecode=" + TA).body,
              "Ana_Sousa#Portugal#340<br/>Bo_Lee#Chile#20<br/>Kenji#Japan#15<br/>");
    // Played again: the second game is on with the baskets of its own.
    EXPECT_EQ(run.last()["scene"], "MainGame");
    EXPECT_EQ(run.last()["_GameState"], 1) << run.traceText;
    EXPECT_GE(run.last()["_TotalScore"].get<int>(), 10);
    EXPECT_GT(run.last()["_GameTimeLeft1"].get<int>(), 0);
}

}  // namespace
