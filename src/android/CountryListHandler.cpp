/*
 * Opens the backend's country picker and brings its answer back through callNextFrame to
 * sendCallback, which raises it to the subscribers.
 */
#include "android/CountryListHandler.h"

#include "android/PlatformBackend.h"
#include "android/RunScope.h"
#include "engine/core/Log.h"

// The platform may answer from a thread of its own: the name is handed to the main loop.
class CountryListHandler::CountrySelectionCallback : public platform::ICountryListCallback {
  public:
    void selectedCountry(const std::string& aCountry) override {
        // The name is captured by value, since the caller's string may be gone when the lambda
        // runs.
        eng::callNextFrame(
            [aCountry] { CountryListHandler::GetInstance().sendCallback(aCountry); });
    }
};

CountryListHandler& CountryListHandler::GetInstance() {
    // A new run replaces the instance and drops the old subscriptions, so references should not be
    // kept across runs.
    if (platform::beginsNewRun<CountryListHandler>() || !mInstance)
        mInstance = std::make_shared<CountryListHandler>();
    return *mInstance;
}

void CountryListHandler::showCountryList() {
    platform::PlatformBackend::current().showCountryListDialog(
        std::make_shared<CountrySelectionCallback>());
}

void CountryListHandler::sendCallback(const std::string& aName) {
    if (countryChosen_.empty()) {
        eng::logInfo("country '{}' chosen with nobody listening", aName);
        return;
    }
    countryChosen_.raise(aName);
}
