// The country picker: shows the platform's list of countries and hands the chosen name to
// everyone subscribed, on the main loop. A picker closed without a choice answers a name that
// contains "nothing".
//
//     CountryListHandler& picker = CountryListHandler::GetInstance();
//     picker._mEventCountryList.addUnique(this, &SubmitScoreHandler::countrySelected);
//     picker.showCountryList();
//
// The shared instance belongs to one run of the game (RunScope.h).
#pragma once

#include <memory>
#include <string>

#include "engine/core/Event.h"

class CountryListHandler {
    eng::Signal<std::string> countryChosen_;

  public:
    // What the picker answers when it is closed without a choice.
    static inline const std::string NO_COUNTRY = "nothing";

    using selectedCountry = eng::Sink<std::string>;
    // Told the chosen country's name exactly as the picker gave it; never emptied.
    selectedCountry _mEventCountryList{countryChosen_};

    static CountryListHandler& GetInstance();

    void showCountryList();
    // Calls every receiver with the name; with none, nothing happens.
    void sendCallback(const std::string& aName);

  private:
    class CountrySelectionCallback;
    static inline std::shared_ptr<CountryListHandler> mInstance;
};
