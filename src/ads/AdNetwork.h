// What the game asks of an ad network, whichever network it is: initialise it with the app's
// id, create an interstitial or a banner for a unit id, load it, hear whether it loaded,
// failed or closed, show, hide, move and destroy it. RequestTarnAdsFull and GoogleAdBanner
// only talk to this; a network's own client (the desktop's house-ad networks, a phone SDK,
// the tests' scripted network) does the rest.
//
// Callbacks arrive on the main loop, never from inside the call that caused them.
//
//     auto ad = AdNetworks::first().createInterstitial(StartAdsHandler::GetGoogleId());
//     ad->mOnClosed.add("closed", [] { ... });
//     ad->load();   ...   if (ad->isLoaded()) ad->show();
#pragma once

#include <memory>
#include <string>

#include "engine/core/Event.h"

enum class AdPosition { Top, Bottom };

class AdView {
  protected:
    // Raised by the network's client.
    eng::Signal<> loaded_;
    eng::Signal<const std::string&> failed_;
    eng::Signal<> closed_;
    eng::Signal<> impression_;
    eng::Signal<> clicked_;

  public:
    virtual ~AdView() = default;

    eng::Sink<> mOnLoaded{loaded_};
    eng::Sink<const std::string&> mOnFailed{failed_};  // the network's error text
    eng::Sink<> mOnClosed{closed_};                    // an interstitial the player closed
    eng::Sink<> mOnImpression{impression_};
    eng::Sink<> mOnClicked{clicked_};

    // Drops every receiver of the view's events: its owner lets the view go.
    void forgetReceivers() {
        loaded_.removeAll();
        failed_.removeAll();
        closed_.removeAll();
        impression_.removeAll();
        clicked_.removeAll();
    }

    virtual void load() = 0;
    virtual bool isLoaded() const = 0;
    // An interstitial covers the screen until the player closes it; a banner shows at its
    // position.
    virtual void show() = 0;
    virtual void hide() = 0;
    // Banners: the top or the bottom edge, or `y` reference pixels down from the top (10000
    // puts it off screen).
    virtual void setPosition(AdPosition position) = 0;
    virtual void setOffset(float y) = 0;
    // Frees what the view holds; it shows and loads nothing after this.
    virtual void destroy() = 0;
    virtual bool isAlive() const = 0;
};

class AdNetwork {
  public:
    virtual ~AdNetwork() = default;
    // "google" or "facebook", as the configuration names them.
    virtual const std::string& name() const = 0;
    virtual void initialise(const std::string& appId) = 0;
    virtual std::shared_ptr<AdView> createInterstitial(const std::string& unitId) = 0;
    // A banner 50 reference pixels high at the position.
    virtual std::shared_ptr<AdView> createBanner(const std::string& unitId,
                                                 AdPosition position) = 0;
};

// The two networks of the running engine: the ones installed on it, else the desktop's
// house-ad networks made for it on first use.
class AdNetworks {
  public:
    static AdNetwork& first();
    static AdNetwork& second();

    // Installs both on the running engine until this object goes (tests, another platform).
    AdNetworks(AdNetwork& first, AdNetwork& second);
    ~AdNetworks();
    AdNetworks(const AdNetworks&) = delete;
    AdNetworks& operator=(const AdNetworks&) = delete;

  private:
    AdNetwork* first_;
    AdNetwork* second_;
};
