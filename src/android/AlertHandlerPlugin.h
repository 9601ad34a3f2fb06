// The game's one way to the platform: messages, the progress dialog, store and web links, the
// feedback mail, the app's id, name and version, package checks, and the helpers several
// screens share (a tag's value in a server answer, reference-screen scaling, icon changes).
//
//     AlertHandlerPlugin::GetInstance().showMsg("Score submitted");
//     AlertHandlerPlugin::GetInstance().OpenUrl(AlertHandlerPlugin::GetInstance().GetPackageName());
//
// Screens never talk to a platform backend themselves. Nothing here is stored.
#pragma once

#include <string>

#include "engine/render/Texture.h"

class AlertHandlerPlugin {
  public:
    // The bridge object; it carries no state from one call to the next.
    static AlertHandlerPlugin& GetInstance();
    static inline AlertHandlerPlugin* mSingltonInstance = nullptr;

    // The address OpenUrl is opening.
    std::string mClickUrl;

    void showMsg(const std::string& aMsg);
    void showProgressBarDialog(const std::string& aMsg);
    void cancelProgressBar();
    std::string getApplicationVersionCode();
    // "Not Set" when no engine runs or the platform cannot say.
    std::string GetPackageName();
    // "Not found" when no engine runs; "" when the platform cannot say.
    std::string GetGameName();
    // A web or mail address, or a bare application id for its store page. Every "tarnand"
    // becomes "&", the way server answers carry an ampersand.
    void OpenUrl(const std::string& aUrl);
    // Hands mClickUrl to the platform.
    void runOnUiThread();
    // The store's page of the maker's apps.
    void OpenMoreAppsPage();
    // The feedback mail to the support address.
    void sendEmail();
    // Offers the game to others: "Hi! sharing you awesome game <name>. <store page>", titled
    // "Share Via" with the subject "Game for You" (the desktop copies it to the clipboard).
    void shareApp();
    void ShareAppUrlHandler();
    // The platform's notification settings (on the desktop where one can be opened).
    static void ShowSettingsMenu();
    // The reminder notification the platform shows now and then; a failure is only logged.
    static void RegisterNotification(const std::string& aTitleText, const std::string& aSubTitle,
                                     const std::string& aSummerText, const std::string& aStatus);
    // False for anything that is not an application id, and on any failure.
    bool IsPackageInstalled(const std::string& aPackageName);

    // The text of the first element aTag in aMsg, found by its exact "<aTag>" and "</aTag>"
    // marks, without spaces unless aWithSpace. An element whose text holds other elements is
    // passed over; a text that starts with the opening mark answers "" (server answers carry
    // an enclosing root element). "" when nothing qualifies.
    static std::string LoadParsedXmlAndGetValue(const std::string& aTag, const std::string& aMsg,
                                                bool aWithSpace);
    // x on the 480-wide reference screen in pixels of the real screen.
    static float ScaleX(float x);
    // Makes the texture (a resource path, or a texture) the sprite of the first image in the
    // active object of that name or its children. A missing or inactive object, or a texture
    // that does not load, changes nothing.
    static void ChangeIcon(const std::string& aObjectName, const std::string& aPath);
    static void ChangeIconStatic(const std::string& aObjectName, const std::string& aPath);
    static void ChangeIconStatic(const std::string& aObjectName, const eng::TexturePtr& aTexture);
};
