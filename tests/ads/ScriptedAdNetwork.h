// An ad network for the tests: it makes views that load, fail and close on cue, and keeps
// every view it made so a test can see what the mediation asked for.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/AdNetwork.h"

// A load() is only counted. The view becomes loaded, failed or closed when the test calls
// finishLoad(), failLoad() or close(), which change the state first and then raise the event, so a
// handler already sees the new state.
class ScriptedAdView : public AdView {
  public:
    ScriptedAdView(std::string unit, bool banner, AdPosition position)
        : unit(std::move(unit)), banner(banner), position(position) {}

    std::string unit;
    bool banner;
    AdPosition position;
    std::optional<float> offset;
    bool loaded = false, alive = true, shown = false;
    int loads = 0, shows = 0, hides = 0;

    void load() override { ++loads; }
    // A destroyed view answers false even if its load had finished.
    bool isLoaded() const override { return alive && loaded; }
    void show() override {
        ++shows;
        shown = true;
    }
    void hide() override {
        ++hides;
        shown = false;
    }
    void setPosition(AdPosition p) override {
        position = p;
        // A named position replaces an earlier offset; without the reset, visible() would go on
        // judging by the old one.
        offset.reset();
    }
    void setOffset(float y) override { offset = y; }
    void destroy() override {
        alive = false;
        shown = false;
    }
    bool isAlive() const override { return alive; }

    // Cues.
    void finishLoad() {
        loaded = true;
        loaded_.raise();
    }
    void failLoad(const std::string& error = "no fill") {
        loaded = false;
        failed_.raise(error);
    }
    void close() {
        shown = false;
        // An interstitial is used up by being shown, so it must be loaded again before isLoaded()
        // is true.
        loaded = false;
        closed_.raise();
    }
    // On screen where the player sees it: shown and not moved off screen.
    bool visible() const { return alive && shown && (!offset || *offset < 1000); }
};

class ScriptedAdNetwork : public AdNetwork {
  public:
    explicit ScriptedAdNetwork(std::string name) : name_(std::move(name)) {}

    std::string appId;
    std::vector<std::shared_ptr<ScriptedAdView>> interstitials, banners;

    const std::string& name() const override { return name_; }
    void initialise(const std::string& id) override { appId = id; }
    std::shared_ptr<AdView> createInterstitial(const std::string& unitId) override {
        return keep(interstitials,
                    std::make_shared<ScriptedAdView>(unitId, false, AdPosition::Bottom));
    }
    std::shared_ptr<AdView> createBanner(const std::string& unitId, AdPosition p) override {
        return keep(banners, std::make_shared<ScriptedAdView>(unitId, true, p));
    }

    // The newest view, or null before the first one is made. The pointer stays good as long as the
    // view is in the list or held elsewhere.
    ScriptedAdView* interstitial() const {
        return interstitials.empty() ? nullptr : interstitials.back().get();
    }
    ScriptedAdView* banner() const { return banners.empty() ? nullptr : banners.back().get(); }

  private:
    // The list and the caller share the view, so a test can still read its counts after the
    // mediation has destroyed it or let it go.
    static std::shared_ptr<AdView> keep(std::vector<std::shared_ptr<ScriptedAdView>>& list,
                                        std::shared_ptr<ScriptedAdView> view) {
        list.push_back(view);
        return view;
    }
    std::string name_;
};
