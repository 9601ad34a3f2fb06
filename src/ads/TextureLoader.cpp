/*
 * Builds the list of promoted apps from a parsed document and shows one picture of it at a time.
 * Waking starts the parser, whose event builds the list and triggers the first download; later
 * steps come from reloadTexture. The list, the index and the current picture belong together: the
 * picture is cleared whenever a new one is requested, so a tap never opens an app other than the
 * one shown.
 */
#include "ads/TextureLoader.h"

#include <exception>

#include "android/AlertHandlerPlugin.h"
#include "android/AppId.h"
#include "android/RunScope.h"
#include "android/XmlParser.h"
#include "engine/core/Engine.h"
#include "engine/core/Http.h"
#include "engine/core/Log.h"
#include "engine/render/DownloadedPicture.h"
#include "gameplay/TarnUrl.h"

void TextureLoader::awake() {
    // The two flags are static and outlive the component, so a new run has to clear them before
    // they are tested.
    if (platform::beginsNewRun<TextureLoader>()) {
        mIsExecuteStart = false;
        mIsExecuteComplete = false;
    }
    // A second component in the same run stops here, neither kept across scene loads nor
    // subscribed to the parser.
    if (mIsExecuteStart) return;
    eng::Engine::instance().keepAcrossLoads(gameObject());
    mLoadedTexture = nullptr;
    XmlParser& parser = XmlParser::GetInstance();
    // Subscribed before parsing starts, so that even an immediate result finds its receivers.
    parser.mParsingEvent.add(this, &TextureLoader::XmlParsingComplete);
    parser.mParsingFailed.add(this, &TextureLoader::XmlParsingFailed);
    parser.startParsing(TarnUrl::TARN_PROMO_XML_URL);
    mIsExecuteStart = true;
}

void TextureLoader::XmlParsingComplete(const std::vector<std::string>& /*aTags*/,
                                       const std::vector<std::string>& aValues) {
    if (mIsExecuteComplete) return;
    try {
        std::vector<std::string> list;
        AlertHandlerPlugin& bridge = AlertHandlerPlugin::GetInstance();
        std::size_t ids = 0, notIds = 0;
        for (const std::string& id : aValues) {
            // The count includes installed apps. If 5 of the first 32 ids are installed, the list
            // gets 27 entries and is not topped up from later ones.
            if (ids == MAX_PROMOTED_APPS) {
                eng::logWarn("house promotion: only the first {} application ids are read",
                             MAX_PROMOTED_APPS);
                break;
            }
            if (!platform::isApplicationId(id)) {
                // One line for the first few: a document of junk must not flood the log.
                if (++notIds <= 3)
                    eng::logWarn("house promotion: '{}' is not an application id; left out",
                                 id.substr(0, 80));
                continue;
            }
            ++ids;
            if (!bridge.IsPackageInstalled(id)) list.push_back(id);
        }
        // Assigned only after the whole loop, so an exception on the way leaves the list unbuilt
        // rather than half filled. An empty list counts as built.
        mClickUrl = std::move(list);
        const int stored = eng::Engine::instance().prefs().getInt("counter", 0);
        // The list can be shorter than when the index was stored, for instance after an install.
        // With 5 entries a stored 4 is used, while 5 or -1 starts again at 0.
        mIndexOfAds = stored >= 0 && stored < static_cast<int>(mClickUrl->size()) ? stored : 0;
        loadTexture();
        mIsExecuteComplete = true;
    } catch (const std::exception& e) {
        eng::logWarn("house promotion: the list was not built: {}", e.what());
    }
}

void TextureLoader::XmlParsingFailed() {
    eng::logInfo("house promotion: no promotion list in this run");
}

void TextureLoader::loadTexture() {
    if (!mClickUrl || mClickUrl->empty()) return;
    if (mIndexOfAds < 0 || mIndexOfAds >= static_cast<int>(mClickUrl->size())) return;
    // Only the picture asked for last may arrive: an older download still running is dropped.
    stopAllRoutines();
    mLoadedTexture = nullptr;
    try {
        startRoutine(
            download(TarnUrl::TARN_BASE_ADS_IMAGE_URL + (*mClickUrl)[mIndexOfAds] + ".png"));
    } catch (const std::exception& e) {
        eng::logWarn("house promotion: the picture download did not start: {}", e.what());
    }
}

// The address is taken by value because the coroutine still uses it after suspending, when the
// caller's temporary string is gone.
eng::Routine TextureLoader::download(std::string url) {
    auto request = eng::Engine::instance().http().get(url, {}, handle(), eng::answer_cap::kPicture);
    co_await eng::WaitDownload{request};
    eng::TexturePtr texture;
    if (!request->ok()) {
        eng::logWarn("house promotion: {} not loaded: {}", url, request->error());
    } else {
        // A card is 400 x 344; a picture of more than a million pixels is refused unread.
        auto picture =
            eng::decodePictureInBackground(eng::Engine::instance().worker(), request->body(), url);
        co_await eng::WaitPicture{picture};
        texture = picture->texture();
    }
    // Reached after a failure too, with a null texture, so both outcomes go through the same
    // place.
    pictureArrived(std::move(texture));
}

void TextureLoader::pictureArrived(eng::TexturePtr texture) {
    // A picture 30 pixels wide is kept as the current one but raises no event; at 31 it is
    // announced.
    mLoadedTexture = std::move(texture);
    if (mLoadedTexture && mLoadedTexture->width() > MIN_ANNOUNCED_WIDTH)
        textureLoaded_.raise(mLoadedTexture);
}

void TextureLoader::OpenUrlOnClick() {
    std::string target = FALLBACK_APP_ID;
    // Without a picture on hand, as during a download or after a failed one, the tap goes to the
    // fallback app.
    if (mLoadedTexture && mClickUrl && mIndexOfAds >= 0 &&
        mIndexOfAds < static_cast<int>(mClickUrl->size()))
        target = (*mClickUrl)[mIndexOfAds];
    AlertHandlerPlugin::GetInstance().OpenUrl(target);
}

void TextureLoader::reloadTexture() {
    mLoadedTexture = nullptr;
    mIndexOfAds += 1;
    // Done before the next load, so the dialog being closed is not told of a picture meant for the
    // next one.
    textureLoaded_.removeAll();
    // Before the list is built there is nothing to move through: the step is kept, not stored.
    if (!mClickUrl) return;
    // Wraps round: with 3 apps, index 2 becomes 3 and then 0. With an empty list the index returns
    // to 0 and loadTexture does nothing.
    if (mIndexOfAds >= static_cast<int>(mClickUrl->size())) mIndexOfAds = 0;
    eng::Engine::instance().prefs().setInt("counter", mIndexOfAds);
    loadTexture();
}

eng::GameObject& makeTextureLoaderHandler(eng::Engine& engine) {
    eng::GameObject& object = engine.createObject(TextureLoader::HANDLER_OBJECT);
    object.setTag(TextureLoader::HANDLER_TAG);
    object.addComponent<TextureLoader>();
    return object;
}
