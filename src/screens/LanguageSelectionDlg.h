// The language dialog "LanguageSelectDialog" of the menu: one button per language, each with
// its flag and its own name, and the menu's button "LanguageSelector" that opens it and shows
// the chosen language's flag. A language button stores the choice and loads its texts.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/LaunchValues.h"
#include "engine/core/Ref.h"
#include "engine/ui/UiBuild.h"

namespace eng {
class Engine;
class GameObject;
}  // namespace eng

class LanguageSelectionDlg : public eng::Component {
  public:
    // mLanguageDialog: "LanguageSelectDialog"; unset, or gone with its scene, until a dialog
    // finds it. mLanguageName: the stored name of the last language chosen in this run.
#define LANGUAGE_SELECTION_DLG_STATICS(X)           \
    X(eng::Ref<eng::GameObject>, mLanguageDialog, ) \
    X(std::string, mLanguageName, "English")
    LANGUAGE_SELECTION_DLG_STATICS(LAUNCH_STATIC)
    // Arguments that only close the dialog's callers' way, changing nothing.
    static constexpr int LANGUAGE_NONE = 97, LANGUAGE_NONE_2 = 99;

    void awake() override;

    // A language button: the language constant minus 1 (0 English ... 10 Danish).
    void languageSelected(int aLanguage);
    void cancelDialogFromDialog();

    // Shows the chosen language's flag on "LanguageSelector".
    static void showChosenFlag();
    // The chosen language's flag, the picture the menu's language button shows.
    static std::string chosenFlag();

    LAUNCH_VALUES(LANGUAGE_SELECTION_DLG_STATICS)
};

inline const eng::LaunchValues kLanguageSelectionDlgLaunchValues{
    "LanguageSelectionDlg", &LanguageSelectionDlg::resetToLaunchValues,
    &LanguageSelectionDlg::listLaunchValues};

// Builds the dialog "LanguageSelectDialog" under `parent` (hidden by its component at
// creation) and the button "LanguageSelector" that opens it, at `selectorAt` in
// `selectorParent`. The language buttons are "LanguageEnglishButton" ...
// "LanguageDANISHButton" (by stored name); the close cross is "LanguageCloseButton".
void buildLanguageDialog(eng::Engine& engine, eng::GameObject& parent,
                         eng::GameObject& selectorParent, const eng::ui::Layout& selectorAt);
