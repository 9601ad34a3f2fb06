// Translated texts. A UI text can carry a translation key with the text shown when no
// translation has it; the game's language loader installs a `Translations` service, and
// every layer of the game translates through it without knowing who loads the languages. A key
// without a text of its own shows the game's built-in text of that key (the English language
// files'), so English is written once:
//     ui::makeText(engine, card, "ModesTitle", at, TextKey{"choose_mode"}, style);
//     std::string title = eng::translate("game_pause");
// A reader that must show something else before a language is chosen gives it as the fallback.
#pragma once

#include <string>
#include <string_view>

namespace eng {

class Engine;

// A text by key, with the text shown when no translation has the key; none for the built-in
// text of the key.
struct TextKey {
    std::string key;
    std::string fallback{};
};

// The texts of the chosen language, installed with engine.setService<Translations>().
class Translations {
  public:
    virtual ~Translations() = default;
    // The text of `key`, or `fallback` when the language has none; with an empty `fallback`,
    // the built-in text of the key.
    virtual std::string get(std::string_view key, std::string_view fallback) const = 0;
};

// The running engine's translation of `key`; `fallback` when no engine runs or no
// Translations service is installed (then the key itself, without a fallback).
std::string translate(std::string_view key, std::string_view fallback = {});
inline std::string translate(const TextKey& text) {
    return translate(text.key, text.fallback);
}

// Sets every keyed text of the scene and the kept objects again (after a language change).
void retranslateTexts(Engine& engine);

}  // namespace eng
