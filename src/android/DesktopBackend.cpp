#include "android/DesktopBackend.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "android/AppId.h"
#include "android/DesktopDialogs.h"
#include "android/DesktopNotifier.h"
#include "android/XmlFlatten.h"
#include "engine/core/Http.h"
#include "engine/core/Log.h"
#include "engine/render/Painter2D.h"
#include "engine/render/Texture.h"
#include "engine/ui/Translations.h"

#include <SDL.h>
#include <unistd.h>

#ifndef HOOPS_VERSION
#error "HOOPS_VERSION must be defined by the build"
#endif

namespace platform {

namespace fs = std::filesystem;

namespace {

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool hexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The characters of an address (RFC 3986): unreserved, reserved and '%'. Anything else in
// ASCII (space, control characters, " < > \ ^ ` { | }) makes it no address at all.
bool addressCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    constexpr std::string_view kAllowed = "-._~:/?#[]@!$&'()*+,;=%";
    return kAllowed.find(c) != std::string_view::npos;
}

// The address with every byte outside ASCII percent-encoded (a browser decodes a UTF-8 host
// or path from that), or none when it is not well formed: a character outside the set
// above, a '%' without two hex digits, a second '#', brackets outside an IP-literal host.
std::optional<std::string> wellFormed(std::string_view url, std::size_t hostStart, bool needsHost) {
    std::string out;
    bool fragment = false;
    for (std::size_t i = 0; i < url.size(); ++i) {
        const char c = url[i];
        // The cast matters where char is signed, as such bytes would compare as negative. "é" in
        // UTF-8 is C3 A9 and comes out as "%C3%A9".
        if (static_cast<unsigned char>(c) >= 0x80) {
            constexpr char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[static_cast<unsigned char>(c) >> 4];
            out += kHex[static_cast<unsigned char>(c) & 15];
            continue;
        }
        if (!addressCharacter(c)) return std::nullopt;
        // The length test comes first so that the two digits are not read past the end: "%4" at
        // the end of the address is refused there.
        if (c == '%' && (i + 2 >= url.size() || !hexDigit(url[i + 1]) || !hexDigit(url[i + 2])))
            return std::nullopt;
        if (c == '#') {
            if (fragment) return std::nullopt;
            fragment = true;
        }
        out += c;
    }
    // Addresses without a host, here mailto, are finished; the bracket rules below do not apply to
    // them.
    if (!needsHost) return out;
    // The authority: [userinfo@]host[:port], host a name or a bracketed IP literal.
    const std::string_view rest = url.substr(hostStart);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // The last '@' ends the user part, so the host is what follows it even when the user part
    // holds another '@'.
    const auto at = authority.rfind('@');
    std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    if (at != std::string_view::npos &&
        authority.substr(0, at).find_first_of("[]") != std::string_view::npos)
        return std::nullopt;
    std::string_view port;
    if (!host.empty() && host.front() == '[') {
        // For "[::1]:80" the bracket closes at 4, leaving host "[::1]" and port ":80". A close at
        // 1 means "[]", an empty literal. The colons inside the brackets are why this case cannot
        // share the split at the first colon below.
        const auto close = host.find(']');
        if (close == std::string_view::npos || close == 1) return std::nullopt;
        port = host.substr(close + 1);
        if (!port.empty() && port.front() != ':') return std::nullopt;
        host = host.substr(0, close + 1);
    } else {
        // Splitting at the first colon makes "a:b:1" yield port ":b:1", which the digit test then
        // refuses.
        const auto colon = host.find(':');
        if (colon != std::string_view::npos) {
            port = host.substr(colon);
            host = host.substr(0, colon);
        }
        if (host.find_first_of("[]") != std::string_view::npos) return std::nullopt;
    }
    if (host.empty()) return std::nullopt;
    // The port still carries its colon, hence begin() + 1. A bare ":" passes, since all_of over no
    // digits is true.
    if (!port.empty() &&
        !std::all_of(port.begin() + 1, port.end(), [](char d) { return d >= '0' && d <= '9'; }))
        return std::nullopt;
    // Brackets belong to the host alone.
    if (url.substr(hostStart + authority.size()).find_first_of("[]") != std::string_view::npos)
        return std::nullopt;
    return out;
}

// A field name of a mail address's query, percent-decoded and in lower case ("%41ttach" is
// "attach").
std::string fieldName(std::string_view encoded) {
    std::string name;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        char c = encoded[i];
        if (c == '%' && i + 2 < encoded.size() && hexDigit(encoded[i + 1]) &&
            hexDigit(encoded[i + 2])) {
            c = static_cast<char>(std::stoi(std::string(encoded.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        }
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        name += c;
    }
    return name;
}

// A well-formed mail address with only the fields of a plain message kept: to, cc, subject
// and body. Any other (attach, attachment, file, ...) is dropped, as is a fragment: a mail
// program may honour a field that adds a file of this machine to the message.
std::string plainMessage(std::string_view mailto) {
    mailto = mailto.substr(0, mailto.find('#'));
    const auto question = mailto.find('?');
    if (question == std::string_view::npos) return std::string(mailto);
    std::string out(mailto.substr(0, question));
    char separator = '?';
    std::string_view query = mailto.substr(question + 1);
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view field = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        const auto name = fieldName(field.substr(0, field.find('=')));
        if (field.find('=') == std::string_view::npos ||
            (name != "to" && name != "cc" && name != "subject" && name != "body"))
            continue;
        out += separator;
        out += field;
        separator = '&';
    }
    return out;
}

// An http, https or mailto address, made ready for the browser; none for any other.
std::optional<std::string> openableAddress(std::string_view url) {
    for (std::string_view scheme : {"http://", "https://"})
        if (startsWithNoCase(url, scheme)) return wellFormed(url, scheme.size(), true);
    if (startsWithNoCase(url, "mailto:") && url.size() > 7) {
        auto address = wellFormed(url, 7, false);
        if (!address) return std::nullopt;
        auto plain = plainMessage(*address);
        if (plain.size() <= 7) return std::nullopt;  // nothing left to write to
        return plain;
    }
    return std::nullopt;
}

// $XDG_DATA_HOME, then $XDG_DATA_DIRS, each with its default; relative entries are ignored
// as the base directory rules ask.
std::vector<fs::path> dataDirectories() {
    // The order is the search order, the user's directory first. An XDG_DATA_HOME that is unset,
    // empty or relative falls back to HOME; if that is not absolute either, there is no user
    // entry.
    std::vector<fs::path> dirs;
    const char* home = std::getenv("XDG_DATA_HOME");
    if (home && fs::path(home).is_absolute()) {
        dirs.emplace_back(home);
    } else if (const char* user = std::getenv("HOME"); user && fs::path(user).is_absolute()) {
        dirs.push_back(fs::path(user) / ".local" / "share");
    }
    const char* list = std::getenv("XDG_DATA_DIRS");
    // An empty variable counts as unset and takes the default too.
    std::string_view rest = list && *list ? list : "/usr/local/share:/usr/share";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const fs::path dir(rest.substr(0, colon));
        if (dir.is_absolute()) dirs.push_back(dir);
        // Steps past the colon, or empties the rest after the last entry so that the loop ends.
        // Empty entries between two colons are dropped by the absolute-path test.
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
    return dirs;
}

}  // namespace

DesktopBackend::DesktopBackend(eng::Engine& engine, std::unique_ptr<Launcher> launcher)
    : engine_(engine), launcher_(std::move(launcher)) {
#if !defined(__EMSCRIPTEN__)
    // A page starts no programs: the browser's backend opens links itself.
    if (!launcher_ && !engine.headless()) launcher_ = std::make_unique<SpawnLauncher>();
#endif
    handle_ = engine.handles().add(this);
    engine.addSystem(this);
    engine.setService<PlatformBackend>(this);
}

bool DesktopBackend::attached() const {
    // A backend kept past its engine must not touch the one that runs now, even one built at
    // the same address: only the engine that registered this backend knows its handle.
    return eng::Engine::tryInstance() == &engine_ &&
           engine_.handles().get(handle_) == static_cast<const void*>(this);
}

DesktopBackend::~DesktopBackend() {
    if (!attached()) return;
    // Routines go first, while the handle they were started under is still registered.
    engine_.routines().stopFor(handle_);
    engine_.handles().remove(handle_);
    engine_.removeSystem(this);
    // Another backend may have become the service since; clearing it unconditionally would unhook
    // that one.
    if (engine_.service<PlatformBackend>() == this) engine_.setService<PlatformBackend>(nullptr);
}

void DesktopBackend::ShowMsg(const std::string& text) {
    // A new message replaces the one shown: a queue would keep stale news on screen.
    toast_ = text;
    toastStart_ = engine_.time();
    toastOn_ = true;
    engine_.trace().write(engine_.time(), "toast", {{"text", text}});
}

std::optional<std::string> DesktopBackend::toastShown() const {
    // The toast ends by the clock alone. toastOn_ stays true afterwards and merely tells that a
    // message was ever shown.
    if (!toastOn_ || engine_.time() >= toastStart_ + kToastSeconds) return std::nullopt;
    return toast_;
}

void DesktopBackend::showProgressBarDialog(const std::string& text) {
    progress_ = text;
    progressStart_ = engine_.time();
    engine_.trace().write(engine_.time(), "progress", {{"text", text}});
}

void DesktopBackend::cancelProgressBar() {
    // Cancelling with no dialog open leaves no trace entry.
    if (!progress_) return;
    progress_.reset();
    engine_.trace().write(engine_.time(), "progress_cancel");
}

std::optional<std::string> DesktopBackend::browserAddress(std::string_view target,
                                                          std::string_view storeAppUrl) {
    // A target that reads as an id is taken as one, so a bare "example.com" leads to the store
    // address followed by "example.com". Anything with a scheme holds a ':' and so is not an id.
    std::string url = isApplicationId(target) ? std::string(storeAppUrl) + std::string(target)
                                              : std::string(target);
    // The store address comes from the settings, so it passes the same check.
    return openableAddress(url);
}

std::optional<std::string> DesktopBackend::addressToOpen(const std::string& target) const {
    auto url = browserAddress(target, engine_.settings().getString("store_app_url"));
    if (!url) {
        // Quoted and escaped: a refused target may hold a line break or a terminal's escapes.
        eng::logWarn(
            "not opening {:?}: only well-formed http, https and mailto addresses and "
            "application ids are opened",
            target);
    }
    return url;
}

void DesktopBackend::OpenUrl(const std::string& target) {
    const auto url = addressToOpen(target);
    if (!url) return;
    const std::vector<std::string> argv{"xdg-open", *url};
    engine_.trace().write(engine_.time(), "open_url", {{"argv", argv}});
    if (!launcher_) return;
    // xdg-open says whether it found a program for the page only when it ends.
    auto outcome = std::make_shared<LinkOutcome>(LinkPending);
    if (!launcher_->launchWatched(argv, [outcome](bool succeeded) {
            outcome->store(succeeded ? LinkOpened : LinkFailed);
        })) {
        outcome->store(LinkFailed);
    }
    if (outcome->load() != LinkOpened)
        engine_.routines().start(handle_, watchLink(std::move(outcome), *url));
}

eng::Routine DesktopBackend::watchLink(std::shared_ptr<LinkOutcome> outcome, std::string url) {
    // The frame's own `outcome` keeps it alive; the wait holds a plain pointer (see remind).
    const LinkOutcome* seen = outcome.get();
    eng::WaitUntil ended{[seen] { return seen->load() != LinkPending; }};
    co_await ended;
    if (outcome->load() != LinkFailed) co_return;
    eng::logWarn("could not open '{}'", url);
    ShowMsg(eng::translate("no_browser", "No web browser could open the page"));
}

std::string DesktopBackend::getApplicationVersion() {
    return HOOPS_VERSION;
}

void DesktopBackend::sendEmail(const std::optional<std::string>& address) {
    // Going through OpenUrl gives the mail address the same check. An empty one leaves just
    // "mailto:", which is refused and logged.
    OpenUrl("mailto:" + address.value_or(engine_.settings().getString("support_mail")));
}

void DesktopBackend::registerNotification(const std::string& title, const std::string& subTitle,
                                          const std::string& summary, const std::string& status) {
    engine_.trace().write(
        engine_.time(), "notification",
        {{"title", title}, {"subtitle", subTitle}, {"summary", summary}, {"status", status}});
    // Once a reminder has come due, later registrations are traced but start nothing for the life
    // of this backend.
    if (reminderShown_) return;
    // A later registration replaces the waiting one.
    const std::string body = subTitle == summary ? summary : subTitle + "\n" + summary;
    // Raising the generation retires the routine still waiting: it finds a different number at its
    // next frame and returns.
    engine_.routines().start(handle_, remind(++reminderGeneration_, title, body));
}

// Title and body are taken by value because the routine outlives the call that started it, and
// references would dangle after the first co_await.
eng::Routine DesktopBackend::remind(int generation, std::string title, std::string body) {
    // A setting of zero or less counts as one second.
    const double idle = static_cast<double>(
        std::max<std::int64_t>(1, engine_.settings().getInt("reminder_idle_seconds")));
    double lastInput = engine_.time();
    for (;;) {
        co_await eng::NextFrame{};
        if (generation != reminderGeneration_) co_return;
        const eng::Input& input = engine_.input();
        // Input restarts the idle clock. With 30 seconds and the last touch at 100, the reminder
        // comes due in the first frame at 130 or later.
        if (input.touchCount() > 0 || input.backPressed()) lastInput = engine_.time();
        if (engine_.time() - lastInput >= idle) break;
    }
    // Set before the worker starts, so a registration during the wait cannot begin a second
    // reminder. It stays set even if the notification fails.
    reminderShown_ = true;
    // The notification service may take its time to answer: the worker waits for it.
    auto job = std::make_shared<ReminderJob>();
    // The worker gets its own copies in the job and shares ownership of it, so it needs neither
    // this backend nor the routine's frame, which may be gone when it finishes.
    job->title = title;
    job->body = body;
    engine_.worker().post([job] {
        job->shown = showDesktopNotification(job->title, job->body, job->error);
        // Must come last: the waiting routine reads `shown` and `error` as soon as it sees `done`.
        job->done = true;
    });
    // The frame's own `job` keeps the job alive; the wait holds only a plain pointer and the
    // report after it is a plain call. GCC 12 freed the job too early when the awaited
    // condition held a copy of the shared pointer (a use after free seen under ASan).
    const ReminderJob* waited = job.get();
    eng::WaitUntil done{[waited] { return waited->done.load(); }};
    co_await done;
    reportReminder(*job);
}

void DesktopBackend::reportReminder(const ReminderJob& job) {
    engine_.trace().write(engine_.time(), "reminder",
                          {{"title", job.title}, {"body", job.body}, {"shown", job.shown}});
    if (!job.shown) eng::logInfo("the reminder '{}' is not shown: {}", job.title, job.error);
}

void DesktopBackend::shareText(const std::string& title, const std::string& subject,
                               const std::string& text) {
    const std::string shared = subject + "\n" + text;
    // The clipboard belongs to the window: a headless run has none.
    const bool copied =
        SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_SetClipboardText(shared.c_str()) == 0;
    engine_.trace().write(
        engine_.time(), "share",
        {{"title", title}, {"subject", subject}, {"text", text}, {"clipboard", copied}});
    if (copied) {
        ShowMsg(title + ": " +
                eng::translate("share_copied", "copied to the clipboard, paste it anywhere"));
    } else {
        // SDL_GetError has something to say only if the clipboard call was made, so the case
        // without video gets its own text.
        eng::logWarn("nothing shared: {}",
                     SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetError() : "no window, no clipboard");
        ShowMsg(eng::translate("share_no_clipboard", "There is no clipboard to share with here"));
    }
}

// Listed in order of preference; the first word is the program, the rest are its arguments.
const std::vector<std::vector<std::string>> DesktopBackend::kSettingsCommands = {
    {"gnome-control-center", "notifications"},
    {"systemsettings", "kcm_notifications"},
    {"xfce4-notifyd-config"},
    {"mate-notification-properties"},
};

std::optional<std::vector<std::string>> DesktopBackend::notificationSettingsCommand() {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    std::vector<fs::path> dirs;
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const fs::path dir(rest.substr(0, colon));
        // Skips relative entries, including the empty one that stands for the current directory,
        // so nothing is picked up from wherever the game was started.
        if (dir.is_absolute()) dirs.push_back(dir);
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
    // Commands are the outer loop, so the order of the list outranks the order of PATH: the first
    // command found in the last directory still beats the second found in the first.
    for (const auto& command : kSettingsCommands)
        for (const fs::path& dir : dirs) {
            const fs::path program = dir / command.front();
            std::error_code ec;
            // With `ec` an unreadable directory counts as a miss instead of throwing. The
            // regular-file test is needed since access with X_OK also succeeds on directories that
            // can be searched.
            if (fs::is_regular_file(program, ec) && ::access(program.c_str(), X_OK) == 0)
                return command;
        }
    return std::nullopt;
}

void DesktopBackend::showNotificationSettings() {
    const auto command = notificationSettingsCommand();
    if (!command) {
        ShowMsg(eng::translate("no_notification_settings",
                               "Notifications are set in your desktop's own settings"));
        return;
    }
    engine_.trace().write(engine_.time(), "open_settings", {{"argv", *command}});
    // A missing launcher is not a failure, so a headless run shows no message here.
    if (launcher_ && !launcher_->launch(*command)) {
        eng::logWarn("could not start {}", command->front());
        ShowMsg(eng::translate("no_notification_settings",
                               "Notifications are set in your desktop's own settings"));
    }
}

std::string DesktopBackend::getPackageName() {
    return engine_.settings().getString("app_id");
}

std::string DesktopBackend::getApplicationLabel() {
    return engine_.settings().getString("app_name");
}

bool DesktopBackend::isPackageInstalled(const std::string& id) {
    // Refusing other texts first keeps a '/' out of the file name built below.
    if (!isApplicationId(id)) return false;
    const std::string entry = id + ".desktop";
    std::error_code ec;
    for (const fs::path& dir : dataDirectories())
        if (fs::is_regular_file(dir / "applications" / entry, ec)) return true;
    return false;
}

void DesktopBackend::FetchXmlAndParse(const std::string& url,
                                      std::shared_ptr<IXmlParsingCompleted> callback) {
    auto request = engine_.http().get(url, {}, handle_, eng::answer_cap::kXmlDocument);
    engine_.routines().start(handle_, parse(std::move(request), {}, std::move(callback)));
}

void DesktopBackend::FetchXmlAndParseFromString(const std::string& text,
                                                std::shared_ptr<IXmlParsingCompleted> callback) {
    // A null request tells parse to use the given text.
    engine_.routines().start(handle_, parse(nullptr, text, std::move(callback)));
}

eng::Routine DesktopBackend::parse(std::shared_ptr<eng::HttpRequest> request, std::string text,
                                   std::shared_ptr<IXmlParsingCompleted> callback) {
    // Both kinds answer from the main loop, never from inside the call that asked.
    if (request) {
        co_await eng::WaitDownload{request};
        if (!request->ok()) {
            eng::logWarn("XML from {} not loaded: {}", request->url(), request->error());
            if (callback) callback->failedToLoad();
            co_return;
        }
        // From here on both kinds share one path: the text is at hand and at least one suspension
        // point lies behind.
        text = request->body();
    } else {
        co_await eng::NextFrame{};
    }
    FlatXml flat = flattenXml(text);
    if (!flat.ok) {
        eng::logWarn("XML{}{} is not a document: {}", request ? " from " : "",
                     request ? request->url() : std::string(), flat.error);
        if (callback) callback->failedToLoad();
        co_return;
    }
    // Replaced after a successful parse alone, so a failed one leaves the previous document in
    // place. Both are set before completed() so that the callback can already read the new values.
    tags_ = std::move(flat.tags);
    values_ = std::move(flat.values);
    if (callback) callback->completed();
}

void DesktopBackend::showCountryListDialog(std::shared_ptr<ICountryListCallback> callback) {
    engine_.trace().write(engine_.time(), "country_list");
    // The lambda's copy of the shared pointer keeps the callback alive while the picker is open,
    // even if the caller lets go of it.
    openCountryPicker(engine_, [this, callback](const std::string& country) {
        engine_.trace().write(engine_.time(), "country_chosen", {{"country", country}});
        if (callback) callback->selectedCountry(country);
    });
}

void DesktopBackend::showAlertDialogOneButton(std::shared_ptr<IAlertDialogCallback> callback,
                                              const std::string& buttonTitle,
                                              const std::string& title,
                                              const std::string& message) {
    engine_.trace().write(engine_.time(), "alert",
                          {{"title", title}, {"message", message}, {"button", buttonTitle}});
    openAlertDialog(engine_, buttonTitle, title, message, [this, callback](bool positive) {
        engine_.trace().write(engine_.time(), "alert_closed", {{"positive", positive}});
        // The closing is traced first, so it is recorded even when nobody waits for the answer.
        if (!callback) return;
        if (positive)
            callback->positiveButtonClicked();
        else
            callback->negativeButtonClicked();
    });
}

void DesktopBackend::renderUi() {
    eng::Painter2D* painter = engine_.service<eng::Painter2D>();
    if (!painter) return;
    auto* textures = engine_.service<eng::TextureCache>();
    const float w = static_cast<float>(engine_.screenWidth());
    const float h = static_cast<float>(engine_.screenHeight());
    // Sizes are those of the 480 x 800 reference screen, scaled by the tighter axis.
    const float s = std::min(w / 480.0f, h / 800.0f);
    const eng::Color ink{0.08f, 0.12f, 0.28f, 0.85f};

    if (progress_) {
        const eng::Texture* dim = textures ? textures->load("ui/dim").get() : nullptr;
        if (dim)
            painter->drawTexture(dim, {0, 0, w, h});
        else
            painter->fillRect({0, 0, w, h}, {ink.r, ink.g, ink.b, 0.6f});
        // Counted from the start of the dialog, so a new dialog begins with the first picture. The
        // remainder runs from 0 to kSpinnerFrames - 1, and adding 1 matches pictures numbered from
        // 1.
        const auto frame =
            static_cast<long>(std::floor((engine_.time() - progressStart_) / kSpinnerFrameSeconds));
        const std::string name = "Progress/" + std::to_string(frame % kSpinnerFrames + 1);
        const float side = 64.0f * s;
        if (textures)
            painter->drawTexture(textures->load(name).get(),
                                 {(w - side) / 2, h / 2 - side, side, side});
        eng::TextStyle style;
        style.fontSize = static_cast<int>(std::lround(22.0f * s));
        style.align = eng::TextAlign::UpperCenter;
        style.wrap = true;
        painter->drawText(*progress_, {w * 0.1f, h / 2 + 16.0f * s, w * 0.8f, 120.0f * s}, style);
    }

    // Drawn after the progress dialog, so a toast lies on top of its dimmed background.
    if (const auto toast = toastShown()) {
        eng::TextStyle style;
        style.fontSize = static_cast<int>(std::lround(20.0f * s));
        style.align = eng::TextAlign::MiddleCenter;
        style.wrap = true;
        const glm::vec2 size = painter->measureText(*toast, style, w * 0.8f);
        // Surrounds the measured text with 24 units at each side and 14 above and below, centred
        // at 82% of the height. At scale 1 and width 480, a text 200 wide gives x = 116 and width
        // 248, whose middle is 240.
        const eng::Rect box{(w - size.x) / 2 - 24.0f * s, h * 0.82f - size.y / 2 - 14.0f * s,
                            size.x + 48.0f * s, size.y + 28.0f * s};
        const eng::Texture* pill = textures ? textures->load("ui/toast").get() : nullptr;
        if (pill)
            painter->drawTexture(pill, box);
        else
            painter->fillRect(box, ink);
        // Wrapped at the width it was measured at, so the lines break as they were sized.
        painter->drawText(*toast, {box.x + 24.0f * s, box.y + 14.0f * s, size.x + 1.0f, size.y},
                          style);
    }
}

}  // namespace platform
