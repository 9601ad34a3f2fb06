#include "ads/RequestTarnAdsFull.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

RequestTarnAdsFull* RequestTarnAdsFull::GetInstance() {
    eng::GameObject* handler = eng::Engine::instance().find("TarnAdsHandler");
    return handler ? handler->getComponentInChildren<RequestTarnAdsFull>() : nullptr;
}

void RequestTarnAdsFull::resetToLaunchValues() {
    closedAd_.removeAll();
    mIsSendCallback = false;
}

void RequestTarnAdsFull::awake() {
    eng::Engine::instance().keepAcrossLoads(gameObject());
}

void RequestTarnAdsFull::ShowInterstitial(int) {
    // Nothing to show here: the attempt is over as soon as it starts.
    HandleAdsExit();
}

void RequestTarnAdsFull::HandleAdsExit() {
    mIsSendCallback = true;
    exitFrame_ = eng::Engine::instance().frameCount();
}

void RequestTarnAdsFull::update() {
    // An attempt that ended earlier in this frame still waits for the next one.
    if (!mIsSendCallback || eng::Engine::instance().frameCount() <= exitFrame_) return;
    mIsSendCallback = false;
    ExitFromUpdate();
}

void RequestTarnAdsFull::ExitFromUpdate() {
    // Taken out before the call, so a receiver that subscribes again waits for the next attempt.
    closedAd_.raise(eng::Raise::Once);
}

void RequestTarnAdsFull::ShowBannerAds(bool aIsTop) {
    eng::logOnce(aIsTop ? "banner-top" : "banner-bottom",
                 aIsTop ? "a banner asked for at the top: no banner network on this platform"
                        : "a banner asked for at the bottom: no banner network on this platform");
}

void RequestTarnAdsFull::HideBannerAd() {}

eng::GameObject& makeTarnAdsHandler(eng::Engine& engine) {
    eng::GameObject& object = engine.createObject("TarnAdsHandler");
    object.addComponent<RequestTarnAdsFull>();
    return object;
}
