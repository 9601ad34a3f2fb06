/*
 * Forwards the game's requests to the backend that PlatformBackend::current() returns, and does
 * the text work around them. Id, label and package queries go through askOr, which turns an
 * exception into a fallback; RegisterNotification catches its own, and the other forwarding calls
 * let exceptions reach the caller. OpenUrl leaves the finished address in mClickUrl, the one value
 * shared between calls, and runOnUiThread then reads it. Tag lookup, scaling and icon changes do
 * not involve the backend: the first is plain string work, the other two ask the engine.
 */
#include "android/AlertHandlerPlugin.h"

#include <exception>
#include <string_view>
#include <type_traits>
#include <vector>

#include "android/PlatformBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"

using platform::PlatformBackend;

namespace {

// Copies the stretches between hits into a new string, so inserted text is not searched again.
// With "tarnand" and "&", "a=1tarnandb=2" becomes "a=1&b=2".
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    // An empty pattern is found without moving `at` forward, so the loop below would never end.
    if (from.empty()) return text;
    std::string out;
    std::size_t at = 0;
    for (std::size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size())
        out.append(text, at, hit - at).append(to);
    return out.append(text, at);
}

// Every piece, empty ones included.
std::vector<std::string> split(const std::string& text, std::string_view separator) {
    // The separator must not be empty, or `at` would stand still. N hits give N + 1 pieces, so
    // even an empty text answers one piece.
    std::vector<std::string> pieces;
    std::size_t at = 0;
    for (std::size_t hit; (hit = text.find(separator, at)) != std::string::npos;
         at = hit + separator.size())
        pieces.push_back(text.substr(at, hit - at));
    pieces.push_back(text.substr(at));
    return pieces;
}

// The platform's answer, or the fallback when it cannot give one.
template <class Ask, class R = std::invoke_result_t<Ask&>>
R askOr(Ask ask, std::type_identity_t<R> fallback, const std::string& what) {
    // R comes from the callable alone, because type_identity_t keeps the fallback out of
    // deduction; that lets a literal such as "Not Set" convert to std::string. Exceptions not
    // derived from std::exception pass through.
    try {
        return ask();
    } catch (const std::exception& e) {
        eng::logWarn("{} is not known: {}", what, e.what());
        return fallback;
    }
}

}  // namespace

AlertHandlerPlugin& AlertHandlerPlugin::GetInstance() {
    static AlertHandlerPlugin instance;
    // The pointer is null until the first call here.
    mSingltonInstance = &instance;
    return instance;
}

void AlertHandlerPlugin::showMsg(const std::string& aMsg) {
    PlatformBackend::current().ShowMsg(aMsg);
}

void AlertHandlerPlugin::showProgressBarDialog(const std::string& aMsg) {
    PlatformBackend::current().showProgressBarDialog(aMsg);
}

void AlertHandlerPlugin::cancelProgressBar() {
    PlatformBackend::current().cancelProgressBar();
}

std::string AlertHandlerPlugin::getApplicationVersionCode() {
    return PlatformBackend::current().getApplicationVersion();
}

std::string AlertHandlerPlugin::GetPackageName() {
    if (!eng::Engine::tryInstance()) return "Not Set";
    return askOr([] { return PlatformBackend::current().getPackageName(); }, "Not Set",
                 "the app's id");
}

std::string AlertHandlerPlugin::GetGameName() {
    if (!eng::Engine::tryInstance()) return "Not found";
    return askOr([] { return PlatformBackend::current().getApplicationLabel(); }, "",
                 "the app's name");
}

void AlertHandlerPlugin::OpenUrl(const std::string& aUrl) {
    // The result goes into the member because runOnUiThread takes no argument; the order of these
    // two lines matters.
    mClickUrl = replaceAll(aUrl, "tarnand", "&");
    runOnUiThread();
}

void AlertHandlerPlugin::runOnUiThread() {
    PlatformBackend::current().OpenUrl(mClickUrl);
}

void AlertHandlerPlugin::OpenMoreAppsPage() {
    OpenUrl(eng::Engine::instance().settings().getString("store_developer_url"));
}

void AlertHandlerPlugin::sendEmail() {
    // The maker's own apps name the support address; others leave it to the platform's mail
    // set-up.
    std::optional<std::string> address;
    // Matches anywhere in the id, in lower case. The fallback "Not Set" does not match, so without
    // a known id the address stays empty and the backend chooses.
    if (GetPackageName().find("quarrytop") != std::string::npos)
        address = eng::Engine::instance().settings().getString("support_mail");
    PlatformBackend::current().sendEmail(address);
}

void AlertHandlerPlugin::shareApp() {
    ShareAppUrlHandler();
}

void AlertHandlerPlugin::ShareAppUrlHandler() {
    // The id follows the store address with nothing between them, so the setting has to end
    // exactly where an id belongs.
    const std::string text = "Hi! sharing you awesome game " + GetGameName() + ". " +
                             eng::Engine::instance().settings().getString("store_app_url") +
                             GetPackageName();
    PlatformBackend::current().shareText("Share Via", "Game for You", text);
}

void AlertHandlerPlugin::ShowSettingsMenu() {
    PlatformBackend::current().showNotificationSettings();
}

void AlertHandlerPlugin::RegisterNotification(const std::string& aTitleText,
                                              const std::string& aSubTitle,
                                              const std::string& aSummerText,
                                              const std::string& aStatus) {
    if (!eng::Engine::tryInstance()) return;
    try {
        PlatformBackend::current().registerNotification(aTitleText, aSubTitle, aSummerText,
                                                        aStatus);
    } catch (const std::exception& e) {
        eng::logWarn("the reminder notification is not registered: {}", e.what());
    }
}

bool AlertHandlerPlugin::IsPackageInstalled(const std::string& aPackageName) {
    if (!eng::Engine::tryInstance()) return false;
    // The lambda may capture by reference because askOr calls it before returning.
    return askOr([&] { return PlatformBackend::current().isPackageInstalled(aPackageName); }, false,
                 "whether " + aPackageName + " is installed");
}

std::string AlertHandlerPlugin::LoadParsedXmlAndGetValue(const std::string& aTag,
                                                         const std::string& aMsg, bool aWithSpace) {
    constexpr std::string_view kSeparator = "tarnmessage";
    // Opening and closing marks become the same separator, so the text falls apart at both. For
    // tag "a", "<r><a>x y</a></r>" splits into "<r>", "x y" and "</r>"; the first is skipped as
    // markup and "x y" is the answer, or "xy" without spaces.
    std::string marked = replaceAll(aMsg, "<" + aTag + ">", kSeparator);
    marked = replaceAll(std::move(marked), "</" + aTag + ">", kSeparator);
    for (std::string& piece : split(marked, kSeparator)) {
        // Both characters must occur for a piece to count as markup; a text with a lone '<' is
        // still taken as a value.
        const bool markup =
            piece.find('<') != std::string::npos && piece.find('>') != std::string::npos;
        if (markup) continue;
        // Removes the space character alone; tabs and line breaks stay.
        if (!aWithSpace) std::erase(piece, ' ');
        return piece;
    }
    return "";
}

float AlertHandlerPlugin::ScaleX(float x) {
    // In this order and in single precision, so that screens placed with it line up exactly.
    const float screenWidth = static_cast<float>(eng::Engine::instance().screenWidth());
    // On a 720-pixel screen x = 240 goes 24000, 50, 36000, 360. Regrouping the factors may round
    // differently.
    return x * 100.0f / 480.0f * screenWidth / 100.0f;
}

void AlertHandlerPlugin::ChangeIcon(const std::string& aObjectName, const std::string& aPath) {
    ChangeIconStatic(aObjectName, aPath);
}

void AlertHandlerPlugin::ChangeIconStatic(const std::string& aObjectName,
                                          const std::string& aPath) {
    eng::Engine& engine = eng::Engine::instance();
    // Checked before loading, so a name that finds no object costs no texture load.
    if (!engine.find(aObjectName)) return;
    auto* textures = engine.service<eng::TextureCache>();
    eng::TexturePtr texture = textures ? textures->load(aPath) : nullptr;
    // The cache has logged why; the old icon stays rather than a blank one.
    if (!texture) return;
    ChangeIconStatic(aObjectName, texture);
}

void AlertHandlerPlugin::ChangeIconStatic(const std::string& aObjectName,
                                          const eng::TexturePtr& aTexture) {
    eng::GameObject* object = eng::Engine::instance().find(aObjectName);
    // Repeats the checks of the path overload because callers can also come here directly with a
    // null texture.
    if (!object || !aTexture) return;
    if (auto* image = object->getComponentInChildren<eng::Image>()) image->setSprite(aTexture);
}
