// What the splash and the menu ask the window's preloader for, against what the next scene's
// first frame really draws (the real scenes headless, their drawing recorded): every mesh's
// material and every picture of that frame is asked for, in the state it is drawn in, so the
// first frame of the menu and of a game finds its pictures uploaded and its shaders compiled.
#include <algorithm>
#include <set>
#include <string>
#include <tuple>

#include "ScreensFixture.h"
#include "engine/render/HeadlessPainter2D.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "scenes/Preload.h"

namespace {

// What makes a material's state different for the GL, by texture name.
using MeshState = std::tuple<int, bool, std::string, bool>;
MeshState stateOf(const eng::Material& m, bool faceted) {
    return {eng::Renderer::programKind(m, faceted), m.transparent,
            m.texture ? m.texture->name() : "", m.texture && m.repeat};
}

struct Preload : ScreensFixture {
    // The frame that has just run drew a new scene: what of it `asked` leaves out.
    std::vector<std::string> missing(const scenes::Preloads& asked) {
        std::set<MeshState> meshes;
        for (const auto& s : asked.surfaces) meshes.insert(stateOf(*s.material, s.faceted));
        std::set<std::pair<std::string, bool>> pictures;
        for (const auto& p : asked.pictures) pictures.insert({p.texture->name(), p.drawnSmaller});
        std::vector<std::string> out;
        for (const auto& o : engine->objects()) {
            if (!o->activeInHierarchy()) continue;
            const auto* r = o->getComponent<eng::MeshRenderer>();
            if (!r || !r->enabled() || !r->material || !r->mesh) continue;
            if (!meshes.count(stateOf(*r->material, eng::Renderer::faceted(*r->mesh))))
                out.push_back("mesh " + o->name());
        }
        const std::set<std::pair<int, bool>> faces(asked.faces.begin(), asked.faces.end());
        for (const eng::DrawCall& c : graphics->headlessPainter()->calls()) {
            if (c.kind == eng::DrawCall::Kind::Text && !faces.count({c.fontSize, c.bold}))
                out.push_back("face " + std::to_string(c.fontSize) + (c.bold ? " bold" : ""));
            if (c.kind != eng::DrawCall::Kind::Texture) continue;
            const eng::TexturePtr t = texture(c.texture);
            if (!t) continue;
            // As the painter decides: through mipmaps when drawn at under 1 / 1.4 of its size.
            const float texels = std::max(static_cast<float>(t->width()) / std::abs(c.rect.w),
                                          static_cast<float>(t->height()) / std::abs(c.rect.h));
            const bool smaller = texels > 1.4f;
            if (!pictures.count({c.texture, smaller}))
                out.push_back("picture " + c.texture + (smaller ? " (smaller)" : ""));
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }
    static std::string joined(const std::vector<std::string>& v) {
        std::string s;
        for (const auto& x : v) s += x + "; ";
        return s;
    }
};

}  // namespace

TEST_F(Preload, TheSplashAsksForWhatTheMenusFirstFrameDraws) {
    launch("Splash");
    graphics->headlessPainter()->setRecording(true);
    const scenes::Preloads asked = scenes::menuPreloads(*engine);
    stepsUntilScene("MainMenu");
    ASSERT_FALSE(graphics->headlessPainter()->calls().empty());
    EXPECT_TRUE(asked.sky);
    const auto left = missing(asked);
    EXPECT_TRUE(left.empty()) << joined(left);
}

TEST_F(Preload, TheMenuAsksForWhatItsNextFramesDraw) {
    launch("Splash");
    stepsUntilScene("MainMenu");
    // The court and the menu are on the GL: the menu adds what its dialogs and panel show.
    scenes::Preloads all = scenes::menuPreloads(*engine);
    const scenes::Preloads later = scenes::gamePreloads(*engine);
    all.surfaces.insert(all.surfaces.end(), later.surfaces.begin(), later.surfaces.end());
    all.pictures.insert(all.pictures.end(), later.pictures.begin(), later.pictures.end());
    all.faces.insert(all.faces.end(), later.faces.begin(), later.faces.end());
    graphics->headlessPainter()->setRecording(true);
    // The frame the sound question goes, and the one the selection panel comes.
    tap(TarnStartExitDlgHandler::NO_BUTTON);
    auto left = missing(all);
    EXPECT_TRUE(left.empty()) << "without the question: " << joined(left);
    tap("PlayButton");
    left = missing(all);
    EXPECT_TRUE(left.empty()) << "the panel: " << joined(left);
}

TEST_F(Preload, TheMenuAsksForWhatTheGamesFirstFrameDraws) {
    launch("Splash");
    stepsUntilScene("MainMenu");
    openSelectionPanel();
    const scenes::Preloads asked = scenes::gamePreloads(*engine);
    graphics->headlessPainter()->setRecording(true);
    tap("TimeAttackButton");
    ASSERT_EQ(engine->sceneName(), "MainGame");
    ASSERT_FALSE(graphics->headlessPainter()->calls().empty());
    // The court is on the GL since the menu: the game adds its own.
    scenes::Preloads all = scenes::menuPreloads(*engine);
    all.surfaces.insert(all.surfaces.end(), asked.surfaces.begin(), asked.surfaces.end());
    all.pictures.insert(all.pictures.end(), asked.pictures.begin(), asked.pictures.end());
    all.faces.insert(all.faces.end(), asked.faces.begin(), asked.faces.end());
    const auto left = missing(all);
    EXPECT_TRUE(left.empty()) << joined(left);
}
