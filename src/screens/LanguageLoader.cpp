#include "screens/LanguageLoader.h"

#include <algorithm>
#include <map>

#include "android/XmlFlatten.h"
#include "android/XmlParser.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/ui/Translations.h"

namespace {

// The answer for an unstored key when the caller gave no default; it looks the same as a stored
// text "0000".
constexpr const char* kNoTranslation = "0000";

eng::Engine& engine() {
    return eng::Engine::instance();
}

// Every layer's translated texts, read from the stored preferences.
class StoredTranslations : public eng::Translations {
  public:
    std::string get(std::string_view key, std::string_view fallback) const override {
        const std::string k(key);
        if (fallback.empty() && !engine().prefs().hasKey(k)) return LanguageLoader::english(k);
        return LanguageLoader::get_translation_by_key(k, std::string(fallback));
    }
};

// Handed to the engine by address, so it needs static storage to outlive the scenes. It has no
// state, so installing it in makeLanguageLoader and again in awake gives the same service.
StoredTranslations storedTranslations;

// The texts of a language file's entries by key: the 58 by position, then those of its screen
// texts file by name.
std::map<std::string, std::string> readEnglish() {
    std::map<std::string, std::string> texts;
    const eng::Resources& resources = engine().resources();
    LanguageLoader::LoadTagArray();
    if (const auto file = resources.text("xml/lang_" + LanguageLoader::ENGLISH_text)) {
        const platform::FlatXml flat = platform::flattenXml(*file);
        const auto& keys = *LanguageLoader::mTagArrayList;
        for (std::size_t i = 0; flat.ok && i < flat.values.size() && i < keys.size(); ++i)
            texts.emplace(keys[i], flat.values[i]);
    }
    if (const auto file = resources.text("xml/texts_" + LanguageLoader::ENGLISH_text)) {
        const platform::FlatXml flat = platform::flattenXml(*file);
        for (std::size_t i = 0; flat.ok && i < flat.tags.size(); ++i)
            texts.emplace(flat.tags[i], flat.values[i]);
    }
    if (texts.empty()) eng::logWarn("no built-in English texts: screens show their keys");
    return texts;
}

}  // namespace

std::optional<std::string> LanguageLoader::languageName(int aLanguage) {
    static const std::array<const std::string*, 11> names = {
        &ENGLISH_text, &FRENCH_text, &DUTCH_text,    &PORTUGUESE_text, &SPANISH_text, &POLISH_text,
        &RUSSIAN_text, &GERMAN_text, &ROMANIAN_text, &TURKISH_text,    &DANNISH_text};
    // Checked before the subtraction, as 0 would become a huge unsigned index. The array follows
    // the order of the constants, which start at 1: GERMAN is 8 and reads names[7].
    if (aLanguage < ENGLISH || aLanguage > DANISH) return std::nullopt;
    return *names[static_cast<std::size_t>(aLanguage - 1)];
}

void LanguageLoader::awake() {
    engine().keepAcrossLoads(gameObject());
    LoadTagArray();
    engine().setService<eng::Translations>(&storedTranslations);
}

std::string LanguageLoader::get_translation(const std::string& aKey) const {
    return get_translation_by_key(aKey);
}

// This form and the member get_translation only add the default "0000"; the overload with two
// arguments does the reading.
std::string LanguageLoader::get_translation_by_key(const std::string& aKey) {
    return get_translation_by_key(aKey, kNoTranslation);
}

std::string LanguageLoader::get_translation_by_key(const std::string& aKey,
                                                   const std::string& aDefault) {
    // Without an engine there are no preferences to read, so the caller gets its default back
    // instead of a failure.
    eng::Engine* e = eng::Engine::tryInstance();
    return e ? e->prefs().getString(aKey, aDefault) : aDefault;
}

// The name goes into resource names unchanged: once French is chosen, the files are
// "xml/lang_French" and "xml/texts_French".
std::string LanguageLoader::getCountryName() {
    return get_translation_by_key(LANGUAGE_SELECTED, "english");
}

void LanguageLoader::LoadTagArray() {
    // Repeated calls cost nothing, so functions that need the list can call this first without
    // relying on awake having run.
    if (mTagArrayList) return;
    // The position is the contract with the language files: inserting, removing or moving an entry
    // would store every later text under a wrong key. Spelling counts as well, since screens look
    // texts up by the same strings: "Enter Coutry Name" has to match enter_countryname. As
    // "levels" stands here twice, two values of a file go to that one key.
    mTagArrayList = std::vector<std::string>{"xml",
                                             "levels",
                                             "unlock_all_buttons",
                                             "unlock_all_flowers",
                                             "selection",
                                             "levels",
                                             "level",
                                             "help",
                                             "level_completed",
                                             "game_over",
                                             "LocalScoreBoard",
                                             "Name",
                                             "Best_Score",
                                             "CurrentScore",
                                             "GlobalTopScore",
                                             "CountryName",
                                             "game_pause",
                                             "enable_sound",
                                             "yes",
                                             "no",
                                             "tap_smiley_to_rate_us",
                                             "feedback",
                                             "Later",
                                             "exit_game",
                                             "Submit",
                                             "Cancel",
                                             "Submit Score",
                                             "Enter Player Name",
                                             "Enter Coutry Name",
                                             "hello",
                                             "from",
                                             "highest_score",
                                             "now_its_your_turn",
                                             "Ok",
                                             "congratulations",
                                             "you_made_country_proud",
                                             "you_have_highest",
                                             "score_in_the_world",
                                             "you_made_your",
                                             "proud_since",
                                             "you_have_highest_score",
                                             "score_in_the_world_text",
                                             "try_again",
                                             "has_highest",
                                             "now_its_turn",
                                             "Congratulations",
                                             "you_are_among",
                                             "the_top_10_score",
                                             "top_1_Rank",
                                             "top_10_rank",
                                             "failed_to_get_rank",
                                             "connection_failure",
                                             "unable_to_connect",
                                             "note",
                                             "help_text",
                                             "button_unlock_or_buy",
                                             "flower_unlcok_or_buy",
                                             "buy"};
}

void LanguageLoader::LoadInternationalizationLanguage2() {
    LoadTagArray();
    const std::string path = "xml/lang_" + getCountryName();
    const std::optional<std::string> file = engine().resources().text(path);
    ENG_WARN_RETURN_VOID_IF(!file, "no language file {}: the texts stay as they are", path);
    LoadScreenTexts();
    XmlParser& parser = XmlParser::GetInstanceForXmlLocalization();
    // Added again on every load, as the one shared listener: a file loaded twice in a run
    // writes its texts twice, with the same values.
    parser.mParsingEvent.add("LanguageLoader", &LanguageLoader::XmlParsingComplete);
    parser.startParsingFromData(*file);
}

void LanguageLoader::XmlParsingComplete(const std::vector<std::string>& aTagArray,
                                        const std::vector<std::string>& aValueArray) {
    LoadTagArray();
    const std::vector<std::string>& keys = *mTagArrayList;
    // The shortest list sets the limit, so the index is valid in all three. With 60 tags and 60
    // values, 58 texts are stored; with 40 of each, the first 40 are, and later keys keep what the
    // previous language left there.
    const std::size_t count = std::min({aTagArray.size(), aValueArray.size(), keys.size()});
    if (aTagArray.size() > keys.size())
        eng::logWarn("language file with {} entries: the {} past the last text key are ignored",
                     aTagArray.size(), aTagArray.size() - keys.size());
    std::vector<std::pair<std::string, eng::PrefValue>> texts;
    texts.reserve(count);
    // The file's tags were only counted; the key comes from the list, so the names used in the
    // file have no effect here.
    for (std::size_t i = 0; i < count; ++i) texts.emplace_back(keys[i], aValueArray[i]);
    // One transaction: a language is stored whole or not at all.
    engine().prefs().setMany(texts);
    // Has to follow the store, since the service reads the preferences: any earlier, the old texts
    // would be set again.
    eng::retranslateTexts(engine());
}

std::string LanguageLoader::english(const std::string& aKey) {
    if (!builtIn_) builtIn_ = readEnglish();
    const auto it = builtIn_->find(aKey);
    return it != builtIn_->end() ? it->second : aKey;
}

std::vector<std::pair<std::string, eng::PrefValue>> LanguageLoader::storedTexts(
    const eng::Prefs& prefs) {
    if (!builtIn_) builtIn_ = readEnglish();
    std::vector<std::pair<std::string, eng::PrefValue>> texts;
    if (auto chosen = prefs.get(LANGUAGE_SELECTED)) texts.emplace_back(LANGUAGE_SELECTED, *chosen);
    for (const auto& entry : *builtIn_)
        if (auto stored = prefs.get(entry.first)) texts.emplace_back(entry.first, *stored);
    return texts;
}

void LanguageLoader::LoadScreenTexts() {
    const std::string path = "xml/texts_" + getCountryName();
    const std::optional<std::string> file = engine().resources().text(path);
    if (!file) return;
    const platform::FlatXml flat = platform::flattenXml(*file);
    ENG_WARN_RETURN_VOID_IF(!flat.ok, "{} is not a document: {}", path, flat.error);
    std::vector<std::pair<std::string, eng::PrefValue>> texts;
    for (std::size_t i = 0; i < flat.tags.size(); ++i) {
        // The 58 keys belong to the language file, whatever this one says.
        if (std::find(mTagArrayList->begin(), mTagArrayList->end(), flat.tags[i]) !=
            mTagArrayList->end())
            continue;
        texts.emplace_back(flat.tags[i], flat.values[i]);
    }
    engine().prefs().setMany(texts);
}

eng::GameObject& makeLanguageLoader(eng::Engine& engine) {
    // At once, so the texts of the scene being built are already in the chosen language.
    engine.setService<eng::Translations>(&storedTranslations);
    // The object is an ordinary one at this point; it is awake that keeps it across scene loads
    // and builds the key list.
    eng::GameObject& object = engine.createObject("LanguageLoader");
    object.addComponent<LanguageLoader>();
    return object;
}
