#include "ads/HouseAdNetwork.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "android/AlertHandlerPlugin.h"
#include "android/DesktopBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Http.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/render/DownloadedPicture.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Translations.h"
#include "engine/ui/UiBuild.h"
#include "gameplay/Look.h"

namespace {

namespace ui = eng::ui;

constexpr std::size_t kMaxPicturePath = 256;
constexpr std::size_t kMaxClickUrl = 1024;
// A 640 x 100 creative keeps its shape at 320 x 50 reference units, exactly half its pixels.
constexpr float kBannerHeight = 50.0f;
constexpr float kBannerCreativeWidth = 320.0f;

// The set leaves out '?', '#', '%', ':' and spaces, so a path added to the server address cannot
// start a query or carry an escape. The dot is allowed, which is why parseAnswer rejects ".."
// separately.
bool picturePathCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
           c == '-' || c == '_' || c == '.';
}

enum class Format { Interstitial, Banner };

// The same word goes into the request path and the trace, so changing it here changes the endpoint
// that is asked.
const char* formatName(Format f) {
    return f == Format::Interstitial ? "interstitial" : "banner";
}

// Hosts a view's downloads and draws it: a kept canvas above the game's screens.
class HouseAdPresenter : public eng::Component {};

eng::Routine closeCountdown(eng::Ref<eng::Button> close, eng::Ref<eng::Text> label);

class HouseAdView : public AdView, public std::enable_shared_from_this<HouseAdView> {
  public:
    HouseAdView(std::string network, Format format, std::string unit, AdPosition position)
        : network_(std::move(network)),
          format_(format),
          unit_(std::move(unit)),
          position_(position) {}
    ~HouseAdView() override { destroy(); }

    void load() override;
    // False again after an interstitial is closed, because close drops the picture.
    bool isLoaded() const override { return alive_ && picture_ != nullptr; }
    void show() override;
    void hide() override;
    void setPosition(AdPosition position) override {
        position_ = position;
        // A new edge cancels an earlier offset, so a banner parked off screen returns.
        offset_.reset();
        place();
    }
    void setOffset(float y) override {
        offset_ = y;
        place();
    }
    void destroy() override;
    bool isAlive() const override { return alive_; }

  private:
    eng::Routine fetch();
    void fail(const std::string& error);
    void trace(const char* what, const std::string& error = {}) const;
    HouseAdPresenter* host();
    void build();
    void place();
    void clicked();
    void close();

    std::string network_;
    Format format_;
    std::string unit_;
    AdPosition position_;
    std::optional<float> offset_;
    // An interstitial on screen takes every touch from the game under it, as a phone's own ad
    // screen does: only its close button and its creative answer.
    void takeTouches(bool take);

    bool alive_ = true;
    bool loading_ = false;
    bool onScreen_ = false;
    bool tookTouches_ = false;
    eng::TexturePtr picture_;
    // Empty when the creative has no address that may be opened; a tap is then still reported.
    std::string clickUrl_;
    eng::Ref<eng::GameObject> canvas_;
    // The overlay or the strip, a child of canvas_ that can be rebuilt while the canvas and its
    // routines stay.
    eng::Ref<eng::GameObject> content_;
    eng::Ref<eng::Button> close_;
    eng::Ref<eng::Text> closeLabel_;
};

void HouseAdView::trace(const char* what, const std::string& error) const {
    eng::Engine* engine = eng::Engine::tryInstance();
    if (!engine) return;
    eng::Json fields{{"network", network_}, {"format", formatName(format_)}, {"what", what}};
    if (!error.empty()) fields["error"] = error;
    engine->trace().write(engine->time(), "ad", fields);
}

// Creates the canvas on first use, which can be at load, well before anything is drawn, because
// the fetch needs a component to run on. The canvas is kept across scene loads so that a scene
// change does not cut off a download or remove a banner.
HouseAdPresenter* HouseAdView::host() {
    if (canvas_) return canvas_->getComponent<HouseAdPresenter>();
    eng::Engine& engine = eng::Engine::instance();
    const std::string name = format_ == Format::Interstitial ? "AdInterstitial" : "AdBanner";
    eng::GameObject& canvas =
        ui::makeCanvas(engine, name + "_" + network_,
                       format_ == Format::Interstitial ? HouseAdNetwork::INTERSTITIAL_SORT_ORDER
                                                       : HouseAdNetwork::BANNER_SORT_ORDER);
    engine.keepAcrossLoads(canvas);
    canvas_ = &canvas;
    return &canvas.addComponent<HouseAdPresenter>();
}

void HouseAdView::load() {
    // A failed view may be loaded again, as may a closed interstitial; one that is loading or
    // already holds a picture ignores the call.
    if (!alive_ || loading_ || picture_) return;
    loading_ = true;
    trace("request");
    host()->startRoutine(fetch());
}

void HouseAdView::fail(const std::string& error) {
    // Cleared before the event is raised, so a receiver can call load again at once.
    loading_ = false;
    trace("failed", error);
    failed_.raise(error);
}

eng::Routine HouseAdView::fetch() {
    // The view may go while a download runs; the routine ends with its host, and holds the
    // view meanwhile.
    std::shared_ptr<HouseAdView> self = shared_from_this();
    eng::Engine& engine = eng::Engine::instance();
    const std::string server = engine.settings().getString("ad_network_server");
    auto answer = engine.http().get(
        server + "/ads/" + network_ + "/" + formatName(format_) + "?unit=" + eng::urlEncode(unit_),
        {}, host()->handle(), HouseAdNetwork::MAX_ANSWER_BYTES);
    co_await eng::WaitDownload{answer};
    // destroy may have run during the wait; the view then ends silently and raises neither loaded
    // nor failed. The same check follows each later wait.
    if (!alive_) co_return;
    if (!answer->ok()) co_return fail(answer->error());
    // Having no ad to offer counts as a failure, so the receivers can fall back to the other
    // network.
    if (answer->status() == 204 || answer->body().empty()) co_return fail("no fill");
    std::string error;
    const auto creative = HouseAdNetwork::parseAnswer(answer->body(), error);
    if (!creative) co_return fail(error);

    // parseAnswer has made sure that the path begins with "/ads/", so joining it to the server
    // address keeps the request on that host.
    auto picture = engine.http().get(server + creative->picturePath, {}, host()->handle(),
                                     eng::answer_cap::kPicture);
    co_await eng::WaitDownload{picture};
    if (!alive_) co_return;
    if (!picture->ok()) co_return fail(picture->error());
    // PNG only, its size checked before anything is allocated, decoded off the main thread.
    auto decode = eng::decodePictureInBackground(engine.worker(), picture->body(), picture->url(),
                                                 HouseAdNetwork::MAX_PICTURE_PIXELS);
    co_await eng::WaitPicture{decode};
    if (!alive_) co_return;
    eng::TexturePtr texture = decode->texture();
    if (!texture) co_return fail("the creative is no picture: " + decode->error());

    // A click-through address the link opener would refuse makes the creative a picture only.
    const std::string store = engine.settings().getString("store_app_url");
    if (!platform::DesktopBackend::browserAddress(creative->clickUrl, store)) {
        eng::logWarn("ad of {}: the address '{}' is refused; the creative opens nothing", network_,
                     creative->clickUrl);
        clickUrl_.clear();
    } else {
        clickUrl_ = creative->clickUrl;
    }
    // The picture is in place before loaded_ is raised, because a receiver may call show or
    // isLoaded straight away.
    picture_ = std::move(texture);
    loading_ = false;
    trace("loaded");
    loaded_.raise();
    // A banner shown before its picture arrived has only been marked as wanted, and is drawn here.
    // If a receiver has just called show, the content exists already and build replaces it.
    if (format_ == Format::Banner && onScreen_) build();
}

void HouseAdView::build() {
    if (!canvas_ || !picture_) return;
    eng::Engine& engine = eng::Engine::instance();
    if (content_) engine.destroy(*content_);
    eng::GameObject& root = *canvas_;
    if (format_ == Format::Interstitial) {
        eng::GameObject& dim = ui::makePanel(engine, root, "AdDim", ui::fill(),
                                             eng::Color{0.02f, 0.03f, 0.08f, 0.92f});
        content_ = &dim;
        // The creative keeps its shape: as large as fits in 90% of the width and 78% of the
        // height, in screen pixels, then turned into reference units.
        const float w = static_cast<float>(engine.screenWidth());
        const float h = static_cast<float>(engine.screenHeight());
        const float s = std::min(0.9f * w / static_cast<float>(picture_->width()),
                                 0.78f * h / static_cast<float>(picture_->height()));
        const glm::vec2 size{
            static_cast<float>(picture_->width()) * s * eng::kReferenceWidth / w,
            static_cast<float>(picture_->height()) * s * eng::kReferenceHeight / h};
        ui::makeButton(engine, dim, "AdCreative", {ui::kCenter, {0, -10}, size}, picture_)
            .onClick(
                [weak = weak_from_this()](int) {
                    if (auto view = weak.lock()) view->clicked();
                },
                0);
        // "Ad" in the player's language, from the top-left corner.
        eng::TextStyle labelStyle = look::style(18, look::ORANGE);
        labelStyle.align = eng::TextAlign::MiddleLeft;
        look::keepShape(ui::makeText(engine, dim, "AdLabel",
                                     {ui::kTopLeft, {20, -30}, {200, 28}, {0, 0.5f}},
                                     eng::TextKey{"ad_label", "Ad"}, labelStyle)
                            .gameObject());
        // The dialogs' own close button, greyed out while it counts down.
        eng::Button& close =
            ui::makeButton(engine, dim, "AdCloseButton", {ui::kTopRight, {-34, -34}, {52, 52}},
                           look::texture(engine, "ui/close"));
        if (auto* image = close.gameObject().getComponent<eng::Image>())
            image->setColor({1, 1, 1, 0.35f});
        close.onClick(
            [weak = weak_from_this()](int) {
                if (auto view = weak.lock()) view->close();
            },
            0);
        close.setInteractable(false);
        look::keepShape(close.gameObject());
        close_ = &close;
        closeLabel_ = &ui::makeText(
            engine, dim, "AdCloseLabel", {ui::kTopRight, {-90, -34}, {44, 44}},
            std::to_string(static_cast<int>(std::ceil(HouseAdNetwork::CLOSE_DELAY_SECONDS))),
            look::style(24, look::WHITE));
        look::keepShape(closeLabel_->gameObject());
        canvas_->getComponent<HouseAdPresenter>()->startRoutine(
            closeCountdown(close_, closeLabel_));
    } else {
        eng::GameObject& strip =
            ui::makePanel(engine, root, "AdBannerStrip", {ui::kTop, {0, 0}, {0, kBannerHeight}},
                          eng::Color{0.05f, 0.07f, 0.14f, 1});
        content_ = &strip;
        look::keepShape(strip);
        eng::Button& creative =
            ui::makeButton(engine, strip, "AdBannerCreative",
                           {ui::kCenter, {0, 0}, {kBannerCreativeWidth, kBannerHeight}}, picture_);
        creative.onClick(
            [weak = weak_from_this()](int) {
                if (auto view = weak.lock()) view->clicked();
            },
            0);
        look::keepShape(creative.gameObject());
        place();
    }
}

void HouseAdView::place() {
    if (!content_ || format_ != Format::Banner) return;
    auto* rt = content_->getComponent<eng::RectTransform>();
    if (!rt) return;
    // Across the whole width, 50 reference pixels high in the picture's shape, on the edge
    // (or `offset_` down).
    const bool top = offset_ || position_ == AdPosition::Top;
    rt->setAnchors({0.0f, top ? 1.0f : 0.0f}, {1.0f, top ? 1.0f : 0.0f});
    rt->setPivot({0.5f, top ? 1.0f : 0.0f});
    rt->setSizeDelta({0.0f, kBannerHeight});
    if (auto* keep = content_->getComponent<look::KeepShape>()) {
        keep->size = {0.0f, kBannerHeight};
        keep->position = {0.0f, offset_ ? -*offset_ : 0.0f};
        keep->apply();
    }
}

// The close button counts the seconds down, then takes touches. It holds only references
// that read as unset once the overlay is gone.
eng::Routine closeCountdown(eng::Ref<eng::Button> close, eng::Ref<eng::Text> label) {
    double left = HouseAdNetwork::CLOSE_DELAY_SECONDS;
    while (left > 0) {
        if (label) label->setText(std::to_string(static_cast<int>(std::ceil(left))));
        // Waits up to the next whole second. From 2.0 the steps are 1 and 1, showing "2" then "1";
        // a delay of 2.5 would show "3" for half a second and then continue with whole seconds.
        const double step = left - std::ceil(left) + 1.0;
        co_await eng::WaitSeconds{step};
        left -= step;
    }
    if (label) label->setText("");
    if (close) {
        close->setInteractable(true);
        if (auto* image = close->gameObject().getComponent<eng::Image>())
            image->setColor({1, 1, 1, 1});
    }
}

void HouseAdView::show() {
    if (!alive_) return;
    if (format_ == Format::Interstitial) {
        if (!picture_ || onScreen_) return;
        onScreen_ = true;
        host();
        build();
        takeTouches(true);
        trace("shown");
        impression_.raise();
        return;
    }
    host();
    if (!onScreen_) trace("shown");
    onScreen_ = true;
    if (!content_)
        build();
    else
        content_->setActive(true);
    place();
}

void HouseAdView::hide() {
    if (!onScreen_) return;
    onScreen_ = false;
    trace("hidden");
    if (format_ == Format::Interstitial) {
        takeTouches(false);
        if (content_) eng::Engine::instance().destroy(*content_);
        content_ = nullptr;
    } else if (content_) {
        content_->setActive(false);
    }
}

void HouseAdView::clicked() {
    trace("clicked");
    // The click is reported before the link opens, and also when there is no link to open.
    clicked_.raise();
    if (!clickUrl_.empty()) AlertHandlerPlugin::GetInstance().OpenUrl(clickUrl_);
}

void HouseAdView::close() {
    if (!onScreen_) return;
    // Clears onScreen_, so a second tap on the button finds nothing left to close.
    hide();
    // An interstitial is seen once: the next one is loaded afresh.
    picture_ = nullptr;
    trace("closed");
    // Raised last, when the view already reads as not loaded: a receiver that checks isLoaded, as
    // LoadGoogle does, then fetches a replacement, and may destroy this view while the event is
    // running.
    closed_.raise();
}

void HouseAdView::takeTouches(bool take) {
    eng::Engine* engine = eng::Engine::tryInstance();
    if (take == tookTouches_ || !engine) return;
    tookTouches_ = take;
    if (take)
        engine->input().takeTouches();
    else
        engine->input().giveBackTouches();
}

void HouseAdView::destroy() {
    if (!alive_) return;
    takeTouches(false);
    alive_ = false;
    onScreen_ = false;
    picture_ = nullptr;
    if (eng::Engine::tryInstance() && canvas_) eng::Engine::instance().destroy(*canvas_);
    canvas_ = nullptr;
}

}  // namespace

// Reads lines of a key, a space and a value. Blank lines are skipped and a repeated key overwrites
// the earlier value. Whenever the result is empty, error says why; the first problem found ends
// the parsing.
std::optional<HouseAdNetwork::Creative> HouseAdNetwork::parseAnswer(const std::string& answer,
                                                                    std::string& error) {
    if (answer.size() > MAX_ANSWER_BYTES) {
        error = "an answer of " + std::to_string(answer.size()) + " bytes is no creative";
        return std::nullopt;
    }
    Creative creative;
    std::size_t at = 0;
    while (at < answer.size()) {
        std::size_t end = answer.find('\n', at);
        // The last line needs no newline at its end.
        if (end == std::string::npos) end = answer.size();
        std::string line = answer.substr(at, end - at);
        at = end + 1;
        // Accepts CRLF line ends; without this the carriage return would fail the printable check
        // below.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        for (char c : line) {
            // Accepts 0x20 to 0x7e. The cast matters where char is signed, since bytes from 0x80
            // up would otherwise compare as negative numbers.
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
                error = "the answer holds a byte that is no printable text";
                return std::nullopt;
            }
        }
        // Only the first space separates: "picture /ads/a.png" gives "picture" and "/ads/a.png". A
        // key with no space after it gets an empty value.
        const std::size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "picture") {
            creative.picturePath = value;
        } else if (key == "click") {
            creative.clickUrl = value;
        } else {
            error = "the answer has an unknown line '" + key + "'";
            return std::nullopt;
        }
    }
    const std::string& path = creative.picturePath;
    // "/ads/creatives/x.png" passes, while "/ads/../x.png" fails on the dots. An answer without a
    // picture line arrives here with an empty path and is refused too.
    if (path.empty() || path.size() > kMaxPicturePath || !path.starts_with("/ads/") ||
        path.find("..") != std::string::npos ||
        !std::all_of(path.begin(), path.end(), picturePathCharacter)) {
        error = "the answer names no picture of the ad server";
        return std::nullopt;
    }
    // The click line is optional, so an empty address passes. Whether the address may be opened is
    // decided later, in fetch.
    if (creative.clickUrl.size() > kMaxClickUrl) {
        error = "the click-through address is too long";
        return std::nullopt;
    }
    return creative;
}

void HouseAdNetwork::initialise(const std::string& appId) {
    appId_ = appId;
}

std::shared_ptr<AdView> HouseAdNetwork::createInterstitial(const std::string& unitId) {
    // The position is only a filler, because place ignores interstitials.
    return std::make_shared<HouseAdView>(name_, Format::Interstitial, unitId, AdPosition::Bottom);
}

std::shared_ptr<AdView> HouseAdNetwork::createBanner(const std::string& unitId,
                                                     AdPosition position) {
    // The view comes back unloaded, so the caller can add its receivers before calling load.
    return std::make_shared<HouseAdView>(name_, Format::Banner, unitId, position);
}
