// The desktop's country picker and alert dialog: retained UI over the game, on a canvas above
// every scene's own, built in the running scene when asked for and removed when answered.
//
// The picker lists the names of the resource "countries" (one a line) in alphabetical order
// with letters' accents set aside, eight rows at a time: typing filters them (a name
// containing every typed letter run, "cote" finds "Côte d'Ivoire"), a drag or the mouse wheel
// scrolls, a tap on a row picks it. The close cross and the back key answer "nothing".
//
// Names a script can click: "CountrySearchField", "CountryRow0" ... "CountryRow7" (top to
// bottom), "CountryCloseButton"; the alert's "AlertButton".
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace eng {
class Engine;
class GameObject;
class InputField;
class Text;
}  // namespace eng

namespace platform {

// The name folded for sorting and searching: lower case, and the accented Latin letters as
// their plain ones ("Åland" → "aland", "Türkiye" → "turkiye").
std::string foldedName(std::string_view name);

class CountryPicker : public eng::Component {
  public:
    static constexpr int kRows = 8;

    std::vector<std::string> names;  // sorted
    std::function<void(const std::string&)> answer;
    eng::Ref<eng::InputField> search;
    eng::Ref<eng::Text> emptyNote;
    std::vector<eng::Ref<eng::GameObject>> rows;
    eng::Ref<eng::GameObject> listArea;
    eng::Ref<eng::GameObject> scrollThumb;

    void update() override;

    // The names the search lets through, and the first one on the top row.
    const std::vector<std::string>& shown() const { return shown_; }
    int first() const { return first_; }
    // Moves the list by whole rows (positive: towards the end), within the names shown.
    void scrollBy(int rows);
    void rowTapped(int row);
    void close(const std::string& country);

  private:
    void refilter();
    void refresh();

    std::string filter_ = "\x01";  // never a typed text: the first update filters
    std::vector<std::string> shown_;
    int first_ = 0;
    bool dragging_ = false, dragged_ = false;
    float dragFrom_ = 0, dragCarry_ = 0;
    int dragFinger_ = -1;
};

class AlertDialog : public eng::Component {
  public:
    std::function<void(bool)> answer;
    void update() override;
    void close(bool positive);
};

// Builds the picker in the running scene; `answer` gets the chosen name once.
void openCountryPicker(eng::Engine& engine, std::function<void(const std::string&)> answer);
// Builds the alert in the running scene; `answer` gets true for its button, false for back.
void openAlertDialog(eng::Engine& engine, const std::string& buttonTitle, const std::string& title,
                     const std::string& message, std::function<void(bool)> answer);

}  // namespace platform
