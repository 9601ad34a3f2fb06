// The eleven languages: the files themselves, values paired with the 58 keys by position, the
// language dialog of the menu, and the texts on screen in the chosen language.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <pugixml.hpp>

#include <map>

#include "ScreensFixture.h"
#include "android/XmlFlatten.h"
#include "android/XmlParser.h"
#include "engine/core/Resources.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "screens/LanguageLoader.h"
#include "screens/LanguageSelectionDlg.h"

namespace {

using Values = std::vector<std::string>;

// Follows the texts from the files on disk to the labels a player sees. A parse delivers its
// values in document order and LanguageLoader stores them in the preferences under its keys, where
// `stored` looks, while `text` reads what a label shows. One test calls the completion handler
// directly to control how many values arrive. Others go through the dialog or the loader, where
// the parse answers some frames later, so they step the engine before looking.
struct Languages : ScreensFixture {
    // A parse of `n` entries, values "v0" ... as the platform reports it.
    static void parsed(std::size_t n, const std::string& prefix = "v") {
        // All tags are the same word, so the pairing can rest on nothing but position. With n = 3
        // the values are v0, v1 and v2.
        Values tags(n, "text"), values;
        for (std::size_t i = 0; i < n; ++i) values.push_back(prefix + std::to_string(i));
        LanguageLoader::XmlParsingComplete(tags, values);
    }
    std::string stored(const std::string& key) { return engine->prefs().getString(key, "-"); }
    std::string text(const std::string& object) {
        return engine->find(object)->getComponentInChildren<eng::Text>()->text();
    }
};

TEST_F(Languages, EveryFileHasItsFiftyEightTextsAndEveryScreenText) {
    const eng::Resources resources(HOOPS_ASSETS_DIR);
    const std::pair<const char*, const char*> own[] = {
        {"English", "English"},      {"French", "Français"}, {"Dutch", "Nederlands"},
        {"PORTUGUESE", "Português"}, {"SPANISH", "Español"}, {"POLISH", "Polski"},
        {"RUSSIAN", "Русский"},      {"GERMAN", "Deutsch"},  {"ROMANIAN", "Română"},
        {"TURKISH", "Türkçe"},       {"DANISH", "Dansk"}};
    const auto english = platform::flattenXml(*resources.text("xml/texts_English"));
    ASSERT_TRUE(english.ok);
    LanguageLoader::LoadTagArray();
    const std::vector<std::string>& keys = *LanguageLoader::mTagArrayList;
    for (const auto& [name, ownName] : own) {
        const auto file = resources.text(std::string("xml/lang_") + name);
        ASSERT_TRUE(file) << name;
        const auto flat = platform::flattenXml(*file);
        ASSERT_TRUE(flat.ok) << name << ": " << flat.error;
        ASSERT_EQ(flat.values.size(), LanguageLoader::KEY_COUNT) << name;
        EXPECT_EQ(flat.values[0], ownName);
        // Each entry is labelled with its key: the key list pairs every position with it.
        pugi::xml_document document;
        ASSERT_TRUE(document.load_string(file->c_str())) << name;
        Values labels;
        for (const pugi::xml_node entry : document.document_element().children("text"))
            labels.push_back(entry.attribute("key").value());
        EXPECT_EQ(labels, keys) << name;
        for (std::size_t i = 0; i < flat.values.size(); ++i)
            EXPECT_FALSE(flat.values[i].empty()) << name << " entry " << i;
        const auto screens =
            platform::flattenXml(*resources.text(std::string("xml/texts_") + name));
        ASSERT_TRUE(screens.ok) << name;
        EXPECT_EQ(screens.tags, english.tags) << name << " has every screen text, in order";
    }
}

TEST_F(Languages, ValuesPairWithTheKeysByPositionAndExtrasAreIgnored) {
    launch("MainMenu");
    parsed(58, "old");
    // Twelve values reach positions 0 to 11 and leave the rest of the first parse alone, so
    // position 13 still holds old13 and position 15 old15.
    parsed(12, "new");
    EXPECT_EQ(stored("xml"), "new0");
    EXPECT_EQ(stored("CurrentScore"), "old13") << "only the first twelve keys are overwritten";
    EXPECT_EQ(stored("CountryName"), "old15");
    EXPECT_EQ(stored("Name"), "new11");
    // "levels" stands at 1 and at 5: the later value is the one kept.
    EXPECT_EQ(stored("levels"), "new5");
    // Three values fill positions 0 to 2. Position 1 writes three1 to "levels", and position 5,
    // which would have replaced it, gets no value this time.
    parsed(3, "three");
    EXPECT_EQ(stored("levels"), "three1") << "a file too short to reach position 5";

    const std::size_t before = traced("pref").size();
    // Of many0 to many60 the last one used is many57. The count below is of writes, not of
    // different keys: "levels" is written twice and adds two to the 58.
    parsed(61, "many");
    EXPECT_EQ(stored("buy"), "many57");
    EXPECT_EQ(traced("pref").size() - before, 58u) << "values past the last key are dropped";
}

TEST_F(Languages, ChoosingALanguageStoresItsTextsAndShowsThem) {
    launch("MainMenu");
    // Fresh install: the defaults.
    EXPECT_EQ(LanguageLoader::get_translation_by_key("game_pause"), "0000");
    EXPECT_EQ(LanguageLoader::getCountryName(), "english");
    EXPECT_EQ(text("PlayButton"), "PLAY");

    answerSoundQuestion();
    tap("LanguageSelector");
    ASSERT_TRUE(shown("LanguageSelectDialog"));
    LanguageSelectionDlg* dialog = engine->findComponent<LanguageSelectionDlg>();
    dialog->languageSelected(97);
    dialog->languageSelected(99);
    EXPECT_TRUE(shown("LanguageSelectDialog")) << "97 and 99 change nothing";
    EXPECT_EQ(stored("language_selected"), "-");

    tap("LanguagePORTUGUESEButton");
    EXPECT_FALSE(shown("LanguageSelectDialog"));
    EXPECT_EQ(stored("language_selected"), "PORTUGUESE");
    steps(3);  // the parse answers from the main loop
    EXPECT_EQ(stored("Best_Score"), "Melhor pontuação");
    EXPECT_EQ(stored("game_pause"), "Pausado");
    EXPECT_EQ(text("PlayButton"), "JOGAR") << "the menu's texts change at once";
    EXPECT_EQ(engine->find("LanguageSelector")->getComponent<eng::Image>()->sprite(),
              texture("TarnAdsDialog/CountrySelectionDialog/PORTUGUESE"));

    // The texts outlive the run: the next launch shows them with nothing loaded.
    resetProcessState();
    // The process state is cleared but the data directory stays, so whatever shows Portuguese here
    // was carried over by the stored preferences.
    launch("MainMenu");
    EXPECT_EQ(text("PlayButton"), "JOGAR");
    EXPECT_EQ(text("EntryExitDlgText"), "Ativar o som?") << "the sound question too";
    EXPECT_EQ(engine->find("LanguageSelector")->getComponent<eng::Image>()->sprite(),
              texture("TarnAdsDialog/CountrySelectionDialog/PORTUGUESE"));
}

// English is written once, in its language files: before any language is chosen every keyed
// text of the menu and of a game shows the English files' text of its key, and choosing
// English changes none of them.
TEST_F(Languages, TheBuiltInTextsAreTheEnglishFiles) {
    const eng::Resources resources(HOOPS_ASSETS_DIR);
    std::map<std::string, std::string> english;
    const auto lang = platform::flattenXml(*resources.text("xml/lang_English"));
    LanguageLoader::LoadTagArray();
    for (std::size_t i = 0; i < lang.values.size(); ++i)
        english.emplace((*LanguageLoader::mTagArrayList)[i], lang.values[i]);
    const auto screens = platform::flattenXml(*resources.text("xml/texts_English"));
    for (std::size_t i = 0; i < screens.tags.size(); ++i)
        english.emplace(screens.tags[i], screens.values[i]);

    // Every keyed text of the scene, hidden ones too, against the English files.
    auto check = [&](const std::string& when) {
        std::size_t keyed = 0;
        for (const auto& object : engine->objects()) {
            for (const auto& c : object->components()) {
                const auto* t = dynamic_cast<const eng::Text*>(c.get());
                if (!t || t->key().empty()) continue;
                ++keyed;
                ASSERT_TRUE(english.count(t->key())) << when << ": no English text of " << t->key();
                EXPECT_EQ(t->text(), english[t->key()]) << when << ": " << object->name();
            }
        }
        EXPECT_GT(keyed, 5u) << when;
    };
    for (const char* scene : {"MainMenu", "MainGame"}) {
        resetProcessState();
        launch(scene);
        check(std::string(scene) + " before a language is chosen");
    }
    // A label set once, not by key, in the hidden game-over dialog.
    bool replay = false;
    for (const auto& object : engine->objects()) {
        if (object->name() != "GameOverReplayButton") continue;
        replay = true;
        const auto* label = object->getComponentInChildren<eng::Text>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), english["try_again"]);
    }
    EXPECT_TRUE(replay);
    EXPECT_EQ(stored("try_again"), "-") << "nothing was stored";
    LanguageLoader::XmlParsingComplete(lang.tags, lang.values);
    check("MainGame in English");
}

TEST_F(Languages, AMissingOrBrokenFileKeepsTheTextsThereAre) {
    launch("MainMenu");
    answerSoundQuestion();
    tap("LanguageSelector");
    tap("LanguageGERMANButton");
    steps(3);
    ASSERT_EQ(stored("Best_Score"), "Rekord");
    engine->prefs().setString("language_selected", "Klingon");
    LanguageLoader::LoadInternationalizationLanguage2();
    steps(3);
    EXPECT_EQ(stored("Best_Score"), "Rekord") << "no file: the texts stay";
    // A text that is no XML document is reported as a failed parse and stores nothing.
    XmlParser::GetInstanceForXmlLocalization().mParsingEvent.add(
        "fail", [](const auto&, const auto&) { FAIL() << "not a document"; });
    XmlParser::GetInstanceForXmlLocalization().startParsingFromData("Rekord <<<");
    steps(3);
    EXPECT_EQ(stored("Best_Score"), "Rekord");
    // The dialog has no back of its own: over the bare menu back asks "Exit Game?" in front of
    // it, and "No" leaves the dialog as it was.
    tap("LanguageSelector");
    play("0.02 back\n", 2);
    ASSERT_TRUE(shown("TarnExitEntryDialog"));
    EXPECT_TRUE(shown("LanguageSelectDialog"));
    const auto items = engine->service<eng::UiSystem>()->collect();
    const auto drawnAt = [&](const std::string& name) {
        return std::find_if(
                   items.begin(), items.end(),
                   [&](const eng::UiItem& i) { return i.object && i.object->name() == name; }) -
               items.begin();
    };
    EXPECT_GT(drawnAt("tarn_dialog_no"), drawnAt("LanguageEnglishButton"))
        << "the question is drawn over the dialog";
    tap("tarn_dialog_no");
    EXPECT_FALSE(shown("TarnExitEntryDialog"));
    EXPECT_TRUE(shown("LanguageSelectDialog"));
    EXPECT_FALSE(engine->quitRequested());
}

}  // namespace
