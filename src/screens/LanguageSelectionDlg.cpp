#include "screens/LanguageSelectionDlg.h"

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "gameplay/Look.h"
#include "screens/LanguageLoader.h"

namespace {

constexpr const char* kFlagFolder = "TarnAdsDialog/CountrySelectionDialog/";

eng::Engine& engine() {
    return eng::Engine::instance();
}

}  // namespace

void LanguageSelectionDlg::awake() {
    // Searched for only while the reference is empty; a dialog already known is left shown or
    // hidden as it is.
    if (!mLanguageDialog) {
        mLanguageDialog = engine().find("LanguageSelectDialog");
        if (mLanguageDialog) mLanguageDialog->setActive(false);
    }
    showChosenFlag();
}

void LanguageSelectionDlg::languageSelected(int aLanguage) {
    if (aLanguage == LANGUAGE_NONE || aLanguage == LANGUAGE_NONE_2) return;
    // The argument counts from 0 and the constants from 1: 7 becomes 8, "GERMAN". Outside 0 to 10
    // there is no name, and the one already in mLanguageName is stored again.
    if (auto name = LanguageLoader::languageName(aLanguage + 1)) mLanguageName = *name;
    // Must come first, as the flag and the text files are both found by reading this preference
    // back.
    engine().prefs().setString(LanguageLoader::LANGUAGE_SELECTED, mLanguageName);
    showChosenFlag();
    cancelDialogFromDialog();
    LanguageLoader::LoadInternationalizationLanguage2();
}

void LanguageSelectionDlg::cancelDialogFromDialog() {
    if (mLanguageDialog) mLanguageDialog->setActive(false);
}

std::string LanguageSelectionDlg::chosenFlag() {
    return kFlagFolder + LanguageLoader::getCountryName();
}

void LanguageSelectionDlg::showChosenFlag() {
    eng::GameObject* selector = engine().find("LanguageSelector");
    auto* textures = engine().service<eng::TextureCache>();
    // The selector is built after the dialog's component is added, so it can be absent here;
    // buildLanguageDialog gives it its first flag itself.
    if (!selector || !textures) return;
    // A missing flag keeps the old one.
    eng::TexturePtr flag = textures->load(chosenFlag());
    if (!flag) return;
    if (auto* image = selector->getComponentInChildren<eng::Image>()) image->setSprite(flag);
}

void buildLanguageDialog(eng::Engine& e, eng::GameObject& parent, eng::GameObject& selectorParent,
                         const eng::ui::Layout& selectorAt) {
    namespace ui = eng::ui;
    const look::Sprites sprites = look::Sprites::load(e);
    eng::GameObject* card = nullptr;
    eng::GameObject& dialog =
        look::dialog(e, parent, "LanguageSelectDialog", {440, 600}, {"language"}, sprites, card);
    auto& handler = dialog.addComponent<LanguageSelectionDlg>();

    // The languages by their own names, so each can be found by whoever reads it.
    const char* const names[] = {"English", "Français", "Nederlands", "Português",
                                 "Español", "Polski",   "Русский",    "Deutsch",
                                 "Română",  "Türkçe",   "Dansk"};
    const eng::TextStyle label{
        .fontSize = 19, .align = eng::TextAlign::MiddleCenter, .bold = true, .color = look::WHITE};
    for (int i = 0; i < 11; ++i) {
        const int col = i % 2, row = i / 2;
        const float x = i == 10 ? 0.0f : (col == 0 ? -99.0f : 99.0f);
        const float y = -118.0f - 76.0f * static_cast<float>(row);
        const std::string stored = *LanguageLoader::languageName(i + 1);
        eng::Button& b = look::button(
            e, *card, fmt::format("Language{}Button", stored), {ui::kTop, {x, y}, {192, 66}},
            sprites.blue, sprites.bluePressed, handler, &LanguageSelectionDlg::languageSelected, i);
        ui::makeImage(e, b.gameObject(), "Flag", {ui::kLeft, {36, 2}, {46, 31}},
                      look::texture(e, kFlagFolder + stored));
        ui::makeText(e, b.gameObject(), "Name", {ui::kLeft, {123, 2}, {114, 40}}, names[i], label);
    }
    eng::Button& close = ui::makeButton(e, *card, "LanguageCloseButton",
                                        {ui::kTopRight, {-18, -18}, {56, 56}}, sprites.close);
    close.onClick([&handler](int) { handler.cancelDialogFromDialog(); }, 0, &handler);

    // The menu's button: the chosen language's flag; a tap shows the dialog.
    eng::Button& selector = ui::makeButton(e, selectorParent, "LanguageSelector", selectorAt,
                                           look::texture(e, LanguageSelectionDlg::chosenFlag()));
    eng::Ref<eng::GameObject> shown = &dialog;
    selector.onClick(
        [shown](int) {
            if (shown) shown->setActive(true);
        },
        0);
}
