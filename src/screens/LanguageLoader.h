// The game's texts in eleven languages. Choosing a language reads its file "xml/lang_" + the
// stored language name from the resources, has it parsed by the platform, and stores each of
// its 58 texts in the preferences under the text key of its position; screens read their
// texts from there, each with a default of its own. The texts outlive the run: nothing is
// loaded at start, and until a language has been chosen every screen shows its defaults.
//
//     LanguageLoader::get_translation_by_key("Best_Score", "Best Score");
//
// A file with fewer entries overwrites only the first ones; values past the 58th key are
// ignored, since the key list ends there and nothing could read them.
//
// The game's own screens have texts beyond the 58 (the menu's captions, the dialogs' messages):
// they come from "xml/texts_" + the stored name, one element per text named after its key,
// and are stored the same way. The loader installs the engine's Translations service, which
// answers every key from the stored texts, and sets the keyed texts on screen again once a
// language has been stored.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/LaunchValues.h"
#include "engine/core/Prefs.h"

namespace eng {
class Engine;
class GameObject;
}  // namespace eng

class LanguageLoader : public eng::Component {
  public:
    // The languages, in the order of the language dialog's buttons (which pass value - 1).
    static constexpr int ENGLISH = 1, FRENCH = 2, DUTCH = 3, PORTUGUESE = 4, SPANISH = 5,
                         POLISH = 6, RUSSIAN = 7, GERMAN = 8, ROMANIAN = 9, TURKISH = 10,
                         DANISH = 11;
    // Stored names, spelled as the file and flag resources are named.
    static inline const std::string ENGLISH_text = "English", FRENCH_text = "French",
                                    DUTCH_text = "Dutch", PORTUGUESE_text = "PORTUGUESE",
                                    SPANISH_text = "SPANISH", POLISH_text = "POLISH",
                                    RUSSIAN_text = "RUSSIAN", GERMAN_text = "GERMAN",
                                    ROMANIAN_text = "ROMANIAN", TURKISH_text = "TURKISH",
                                    DANNISH_text = "DANISH";
    // The stored name of a language constant (1 to 11), none for any other value.
    static std::optional<std::string> languageName(int aLanguage);

    static constexpr const char* LANGUAGE_SELECTED = "language_selected";
    static constexpr std::size_t KEY_COUNT = 58;
    // Text keys read by the screens.
    static inline const std::string name = "Name", best_score = "Best_Score",
                                    current_score = "CurrentScore", country_name = "CountryName",
                                    game_pause = "game_pause", yes = "yes", no = "no",
                                    enable_sound = "enable_sound", exit_game = "exit_game",
                                    feedback = "feedback", later = "Later",
                                    tap_smiley_to_Rate_us = "tap_smiley_to_rate_us",
                                    submit = "Submit", cancel = "Cancel",
                                    submit_score = "Submit Score",
                                    enter_player_name = "Enter Player Name",
                                    enter_countryname = "Enter Coutry Name",
                                    connection_failure = "connection_failure",
                                    top_1_rank = "top_1_Rank",
                                    the_top_10_score = "the_top_10_score",
                                    failed_to_get_rank = "failed_to_get_rank", ok = "Ok",
                                    note = "note", game_over = "game_over";

    // The key list, built once by LoadTagArray: values of a file are paired with it by
    // position ("levels" stands at 1 and at 5).
#define LANGUAGE_LOADER_PUBLIC_STATICS(X) \
    X(std::optional<std::vector<std::string>>, mTagArrayList, )
    LANGUAGE_LOADER_PUBLIC_STATICS(LAUNCH_STATIC)

    void awake() override;

    // The stored text of the key, or "0000" when none is stored.
    std::string get_translation(const std::string& aKey) const;
    static std::string get_translation_by_key(const std::string& aKey);
    // The stored text of the key, or the default.
    static std::string get_translation_by_key(const std::string& aKey, const std::string& aDefault);
    // The stored name of the chosen language, "english" before any choice.
    static std::string getCountryName();

    static void LoadTagArray();
    // Loads the chosen language's file and stores its texts once it is parsed.
    static void LoadInternationalizationLanguage2();
    // Stores values[i] under key i, for each entry the parse reported, up to the last key.
    static void XmlParsingComplete(const std::vector<std::string>& aTagArray,
                                   const std::vector<std::string>& aValueArray);

    // The texts of the game's own screens in the chosen language's second file.
    static void LoadScreenTexts();

    // The game's built-in text of a key: the English files' (xml/lang_English by position,
    // xml/texts_English by name), read once when first asked for; the key itself when the
    // files do not have it.
    static std::string english(const std::string& aKey);

    // The chosen language and every text stored for it: a game run in an engine of its own (a
    // replay watched from the menu) is shown in the player's language with them.
    static std::vector<std::pair<std::string, eng::PrefValue>> storedTexts(const eng::Prefs& prefs);

    // builtIn_ (private, below): the built-in English texts by key, once read.
#define LANGUAGE_LOADER_PRIVATE_STATICS(X) X(std::optional<EnglishTexts>, builtIn_, )
#define LANGUAGE_LOADER_STATICS(X) \
    LANGUAGE_LOADER_PUBLIC_STATICS(X) LANGUAGE_LOADER_PRIVATE_STATICS(X)

  private:
    using EnglishTexts = std::map<std::string, std::string>;
    LANGUAGE_LOADER_PRIVATE_STATICS(LAUNCH_STATIC)

  public:
    LAUNCH_VALUES(LANGUAGE_LOADER_STATICS)
};

inline const eng::LaunchValues kLanguageLoaderLaunchValues{
    "LanguageLoader", &LanguageLoader::resetToLaunchValues, &LanguageLoader::listLaunchValues};

// The kept object "LanguageLoader" with its component, for the launch scene.
eng::GameObject& makeLanguageLoader(eng::Engine& engine);
