// The house promotion: the maker's other apps, one picture at a time, inside the game's own
// dialogs. Once a run it fetches the promotion list from the content server, drops the apps
// already installed, downloads the picture of one app and opens that app's store page on a tap.
// Each closed dialog moves on to the next app; the position survives in "counter".
//
// Dialogs find it by the tag "textureloadertag":
//     auto* promo = engine.findWithTag("textureloadertag")->getComponent<TextureLoader>();
//     show(promo->GetTarnAdvertisemetTexture() ? ... : fallback picture);
//     promo->mTextureLoadEvent.add(this, &PauseDialog::promotionArrived);  // again at every open
//     tap: promo->OpenUrlOnClick();   close: promo->reloadTexture();
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/render/Texture.h"
#include "gameplay/Ports.h"

namespace eng {
class Engine;
class GameObject;
class Routine;
}  // namespace eng

class TextureLoader : public eng::Component, public HousePromotion {
  public:
    using TextureLoaded = eng::Sink<eng::TexturePtr>;

    // The kept object that carries it, as built and as found.
    static constexpr const char* HANDLER_OBJECT = HousePromotion::OBJECT;
    static constexpr const char* HANDLER_TAG = HousePromotion::TAG;

    // The app opened when no picture is shown.
    static inline const std::string FALLBACK_APP_ID = "com.hollowmere.lullabell";
    // The folder of the promotion list and pictures on the content server.
    static inline const std::string ADS_IMAGE_BASE_URL =
        "/quillpond_app_content_v4/promotion/appsdialog/LargeAdsPromo/";
    // The promotion list reads the first 32 application ids of the document and no more: each
    // costs a look for its installed app, and the maker promotes a handful of apps.
    static constexpr std::size_t MAX_PROMOTED_APPS = 32;
    // Pictures this wide or narrower stay unannounced: they are no card.
    static constexpr int MIN_ANNOUNCED_WIDTH = 30;

    // The promotion list was asked for, and was built, in this run.
    static inline bool mIsExecuteStart = false;
    static inline bool mIsExecuteComplete = false;

    // The current picture; none while it loads or when it failed.
    eng::TexturePtr mLoadedTexture;
    // Application ids of the list that are not installed, in document order; none until built.
    std::optional<std::vector<std::string>> mClickUrl;
    int mIndexOfAds = 0;

  private:
    eng::Signal<eng::TexturePtr> textureLoaded_;

  public:
    // Told each picture that arrives (more than 30 pixels wide); reloadTexture forgets them all.
    TextureLoaded mTextureLoadEvent{textureLoaded_};

    void awake() override;

    eng::TexturePtr GetTarnAdvertisemetTexture() const { return mLoadedTexture; }
    // The store page of the app shown, or of the fallback app when none is.
    void OpenUrlOnClick() override;
    // Moves to the next app and loads its picture.
    void reloadTexture() override;
    // Loads the picture of the app at mIndexOfAds.
    void loadTexture();
    // A downloaded picture (none when it failed): kept as the current one, and announced
    // when it is wide enough to be a card.
    void pictureArrived(eng::TexturePtr texture);

    void XmlParsingComplete(const std::vector<std::string>& aTags,
                            const std::vector<std::string>& aValues);
    void XmlParsingFailed();

  private:
    eng::Routine download(std::string url);
};

// The persistent "TextureLoaderHandler" object, tagged "textureloadertag", for the launch scene.
eng::GameObject& makeTextureLoaderHandler(eng::Engine& engine);
