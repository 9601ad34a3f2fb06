// "Splash", the scene the app opens with: the backdrop, the title and a loading bar while
// SplashScene counts to three seconds, and the objects every later scene relies on (the
// ad component, the house promotion and the three audio players), made here once and kept.
#include "ads/RequestTarnAdsFull.h"
#include "ads/StartAdsHandler.h"
#include "ads/TarnAdsId.h"
#include "ads/TextureLoader.h"
#include "engine/core/Engine.h"
#include "gameplay/Look.h"
#include "scenes/Preload.h"
#include "scenes/Scenes.h"
#include "screens/AudioPlayers.h"
#include "screens/LanguageLoader.h"
#include "screens/SplashScene.h"

namespace scenes {

using eng::Engine;
using eng::GameObject;

void buildLaunch(Engine& e) {
    if (!e.findWithTag(TextureLoader::HANDLER_TAG)) makeTextureLoaderHandler(e);
    if (!e.find("LanguageLoader")) makeLanguageLoader(e);
    makeAudioPlayers(e);
    // The ad settings first (test mode applies to the first loads), then the kept ad component.
    TarnAdsId::configure(e.settings());
    makeStartAdsHandler(e);
    if (!e.find(RequestTarnAdsFull::HANDLER_OBJECT)) makeTarnAdsHandler(e);

    GameObject& splash = e.createObject("Splash");
    splash.addComponent<SplashScene>()._TextureBg = look::texture(e, "ui/background");

    buildSplashScreen(e);
    preload(e, menuPreloads);
}

}  // namespace scenes
