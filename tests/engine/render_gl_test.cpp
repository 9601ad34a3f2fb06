// The GL renderer and painter, drawing into SDL's offscreen window (Mesa, no display needed)
// and read back pixel by pixel: depth and draw order, switched-off meshes, the main camera,
// blending, textures the right way up, the GUI colour, and text inside its measured box.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/gui/Gui.h"
#include "engine/render/Camera.h"
#include "engine/render/DownloadedPicture.h"
#include "engine/render/Gl.h"
#include "engine/render/Graphics.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Preloader.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

using namespace eng;

namespace {

struct Pixel {
    int r, g, b;
};

class GlScene : public testing::Test {
  protected:
    static constexpr int kW = 160, kH = 120;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        EngineConfig config;
        config.headless = false;
        config.screenWidth = kW;
        config.screenHeight = kH;
        config.assetsRoot = HOOPS_RENDER_ASSETS;
        engine_ = std::make_unique<Engine>(config);
        openWindow();
    }
    // A window and its drawing layer, as a run opens them.
    void openWindow() {
        WindowConfig wc;
        wc.width = kW;
        wc.height = kH;
        wc.vsync = false;
        wc.icon = std::filesystem::path(HOOPS_RENDER_ASSETS) / "app/icon.png";
        std::string error;
        window_ = Window::open(wc, error);
        if (!window_) GTEST_SKIP() << "no offscreen GL here (Mesa's EGL): " << error;
        engine_->setScreenSize(window_->drawableSize().x, window_->drawableSize().y);
        graphics_ = std::make_unique<Graphics>(*engine_, window_.get());
    }
    void TearDown() override {
        graphics_.reset();
        window_.reset();
        engine_.reset();
        unsetenv("SDL_VIDEODRIVER");
    }

    void draw() {
        engine_->frame(kFixedStep);
        graphics_->finishFrame();
        pixels_ = window_->readPixels();
    }
    Pixel at(int x, int y) const {
        const std::uint8_t* p =
            &pixels_[(static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)) * 4];
        return {p[0], p[1], p[2]};
    }

    Camera& camera(const std::string& name, glm::vec3 position, Color clear) {
        GameObject& o = engine_->createObject(name);
        o.transform().setPosition(position);  // looking along +z
        auto& c = o.addComponent<Camera>();
        c.clearColor = clear;
        return c;
    }
    MeshRenderer& box(const std::string& name, glm::vec3 position, glm::vec3 size, Color color,
                      bool transparent = false) {
        auto m = Material::colored(color);
        m->lit = false;  // exact colours
        m->transparent = transparent;
        GameObject& o = engine_->createObject(name);
        o.transform().setPosition(position);
        return o.addComponent<MeshRenderer>(Mesh::box(size), m);
    }

    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Graphics> graphics_;
    std::vector<std::uint8_t> pixels_;
};

// Each channel within `tolerance`; the message names both colours, and EXPECT_TRUE the line.
::testing::AssertionResult pixelNear(Pixel p, Pixel want, int tolerance = 3) {
    if (std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance &&
        std::abs(p.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << p.r << ", " << p.g << ", " << p.b << ") is not near (" << want.r << ", "
           << want.g << ", " << want.b << ")";
}

// A 2 x 2 PNG: top row red, green; bottom row blue, white.
std::vector<std::uint8_t> quadPng() {
    std::uint8_t rgba[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(rgba, 2, 2, 32, 8, SDL_PIXELFORMAT_RGBA32);
    std::vector<std::uint8_t> png(4096);
    SDL_RWops* rw = SDL_RWFromMem(png.data(), static_cast<int>(png.size()));
    const bool saved = s && rw && IMG_SavePNG_RW(s, rw, 0) == 0;
    png.resize(saved ? static_cast<std::size_t>(SDL_RWtell(rw)) : 0);
    if (rw) SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return png;
}

// Draws whatever `paint` says in the GUI pass.
class Painting : public Component {
  public:
    std::function<void()> paint;
    void onGui() override { paint(); }
};

}  // namespace

TEST_F(GlScene, NearerOpaqueMeshesHideFartherOnesAndSwitchedOffOnesAreNotDrawn) {
    EXPECT_TRUE(window_->hasIcon()) << "the game's icon is the window's";
    camera("Main Camera", {0, 0, 0}, {0, 0, 0, 1}).gameObject().setTag("MainCamera");
    MeshRenderer& near = box("Near", {0, 0, 5}, {1, 1, 0.1f}, {1, 0, 0, 1});
    box("Far", {0, 0, 8}, {6, 6, 0.1f}, {0, 1, 0, 1});
    // Near draws first, so only the depth test can keep red in front.
    near.material->order = -1;
    draw();
    EXPECT_TRUE(pixelNear(at(kW / 2, kH / 2), {255, 0, 0}));
    EXPECT_TRUE(pixelNear(at(kW / 2 + 25, kH / 2), {0, 255, 0}));
    EXPECT_TRUE(pixelNear(at(2, 2), {0, 0, 0}));

    near.setEnabled(false);
    draw();
    EXPECT_TRUE(pixelNear(at(kW / 2, kH / 2), {0, 255, 0}));
    EXPECT_EQ(graphics_->renderer()->meshesDrawnLastFrame(), 1);

    // Behind the camera, beside the view and past the far plane: nothing of them is sent.
    box("Behind", {0, 0, -5}, {1, 1, 1}, {0, 0, 1, 1});
    box("Beside", {40, 0, 5}, {1, 1, 1}, {0, 0, 1, 1});
    box("Past", {0, 0, 5000}, {1, 1, 1}, {0, 0, 1, 1});
    // Its middle out of view, its edge in it: drawn.
    box("Edge", {4.2f, 0, 5}, {1, 1, 1}, {0, 0, 1, 1});
    draw();
    EXPECT_EQ(graphics_->renderer()->meshesDrawnLastFrame(), 2);
}

TEST_F(GlScene, TransparentMeshesBlendFarthestFirst) {
    camera("Main Camera", {0, 0, 0}, {0, 0, 0, 1});
    box("Backdrop", {0, 0, 10}, {20, 20, 0.1f}, {1, 1, 1, 1});
    // Nearer first: drawn in creation order, blue then red would give (191, 64, 128).
    box("Blue", {0, 0, 4}, {2, 2, 0.01f}, {0, 0, 1, 0.5f}, true);
    box("Red", {0, 0, 6}, {5, 5, 0.01f}, {1, 0, 0, 0.5f}, true);
    draw();
    // White, then red at half (255, 128, 128), then blue at half.
    EXPECT_TRUE(pixelNear(at(kW / 2, kH / 2), {128, 64, 191}));
    // Where only the farther red lies over the white (blue ends 26 pixels out, red 43).
    EXPECT_TRUE(pixelNear(at(kW / 2 + 34, kH / 2), {255, 128, 128}));
}

TEST_F(GlScene, TheFrameIsDrawnThroughTheMainCameraElseAnyActiveOne) {
    // The first camera looks at green; the one tagged "MainCamera", made later, at red.
    camera("Side Camera", {100, 0, 0}, {0, 0, 1, 1});
    box("Green", {100, 0, 5}, {4, 4, 0.1f}, {0, 1, 0, 1});
    Camera& main = camera("Main Camera", {0, 0, 0}, {1, 1, 0, 1});
    main.gameObject().setTag("MainCamera");
    box("Red", {0, 0, 5}, {1, 1, 0.1f}, {1, 0, 0, 1});
    draw();
    EXPECT_TRUE(pixelNear(at(kW / 2, kH / 2), {255, 0, 0}));
    EXPECT_TRUE(pixelNear(at(2, 2), {255, 255, 0}));  // its clear colour

    main.gameObject().setActive(false);
    draw();
    EXPECT_TRUE(pixelNear(at(kW / 2, kH / 2), {0, 255, 0}));
    EXPECT_TRUE(pixelNear(at(2, 2), {0, 0, 255}));
}

TEST_F(GlScene, PainterDrawsTexturesUprightUnderTheGuiColourAndTextInItsBox) {
    // A 2 x 2 texture: top row red, green; bottom row blue, white.
    TexturePtr quad = Texture::fromPixels(
        2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}, "quad");
    const TextStyle style{.fontSize = 20};
    const std::string text = "Hg";
    glm::vec2 size{0};
    auto& p = engine_->createObject("Gui").addComponent<Painting>();
    p.paint = [&] {
        Gui::drawTexture({10, 10, 40, 40}, quad);
        Gui::setColor({1, 1, 1, 0.5f});
        Gui::fillRect({60, 10, 20, 20}, {1, 1, 1, 1});
        Gui::setColor({1, 1, 1, 1});
        size = Gui::calcSize(text, style);
        Gui::label({90, 40, 60, 40}, text, style);
    };
    draw();
    // Quadrants land where the texture's rows say: its first row is the top.
    EXPECT_TRUE(pixelNear(at(15, 15), {255, 0, 0}, 8));
    EXPECT_TRUE(pixelNear(at(45, 15), {0, 255, 0}, 8));
    EXPECT_TRUE(pixelNear(at(15, 45), {0, 0, 255}, 8));
    EXPECT_TRUE(pixelNear(at(45, 45), {255, 255, 255}, 8));
    // Half-transparent white over the black background.
    EXPECT_TRUE(pixelNear(at(70, 20), {128, 128, 128}));

    // Every inked pixel of the text lies in the box the measure gave, and the ink spans most of
    // it: the glyphs sit where the layout put them.
    ASSERT_GT(size.x, 10);
    int minX = kW, maxX = -1, minY = kH, maxY = -1;
    for (int y = 0; y < kH; ++y)
        for (int x = 85; x < kW; ++x)
            if (at(x, y).r > 40) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    ASSERT_GE(maxX, 0) << "no text was drawn";
    EXPECT_GE(minX, 89);
    EXPECT_LE(maxX, 90 + size.x + 1);
    EXPECT_GE(minY, 39);
    EXPECT_LE(maxY, 40 + size.y + 1);
    EXPECT_GT(maxX - minX, size.x * 0.6f);
    EXPECT_GT(maxY - minY, size.y * 0.6f);
}

TEST_F(GlScene, UploadedTexturesLetTheirPixelsGoAndUploadAgainInANewContext) {
    const std::vector<std::uint8_t> png = quadPng();
    ASSERT_FALSE(png.empty());
    TexturePtr decoded = Texture::decode(png.data(), png.size(), "quad");
    PictureDecode picture(std::string(png.begin(), png.end()), "picture", kMaxDownloadedPixels);
    picture.run();
    TexturePtr downloaded = picture.texture();
    TexturePtr file = graphics_->textures().load("ui/panel");
    ASSERT_TRUE(decoded && downloaded && file);
    const std::vector<std::uint8_t> filePixels = file->pixels();
    auto paint = [&] {
        auto& p = engine_->createObject("Gui").addComponent<Painting>();
        p.paint = [&] {
            Gui::drawTexture({10, 10, 40, 40}, decoded);
            Gui::drawTexture({10, 60, 40, 40}, downloaded);
            Gui::drawTexture({60, 10, 40, 40}, file);
        };
    };
    auto quadrantsRight = [&] {
        for (int y : {10, 60}) {
            EXPECT_TRUE(pixelNear(at(15, y + 5), {255, 0, 0}, 8)) << y;
            EXPECT_TRUE(pixelNear(at(45, y + 5), {0, 255, 0}, 8)) << y;
            EXPECT_TRUE(pixelNear(at(15, y + 35), {0, 0, 255}, 8)) << y;
            EXPECT_TRUE(pixelNear(at(45, y + 35), {255, 255, 255}, 8)) << y;
        }
    };
    paint();
    draw();
    quadrantsRight();
    // The GL has them: only the sizes stay on the CPU.
    EXPECT_FALSE(decoded->pixelsResident());
    EXPECT_FALSE(downloaded->pixelsResident());
    EXPECT_FALSE(file->pixelsResident());
    EXPECT_EQ(file->width(), 256);
    // Asked for again, they come back from the encoded bytes and from the file.
    EXPECT_EQ(file->pixels(), filePixels);
    file->releasePixels();

    // A new GL context uploads them again.
    graphics_.reset();
    window_.reset();
    openWindow();
    paint();
    draw();
    quadrantsRight();
    EXPECT_FALSE(decoded->pixelsResident() || downloaded->pixelsResident());
}

TEST_F(GlScene, MipmapsMadeForAPictureDrawnSmallMatchTheDriversOwn) {
    // Even sides halve exactly; odd ones are read bilinearly, as the driver's blit does.
    for (const auto& [w, h] : {std::pair{32, 16}, std::pair{27, 13}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w * h * 4));
        for (int i = 0; i < w * h; ++i)
            for (int k = 0; k < 4; ++k)
                rgba[static_cast<std::size_t>(i * 4 + k)] =
                    static_cast<std::uint8_t>((i % w) * 37 + (i / w) * 91 + k * 60 + (i * i) % 23);
        TexturePtr picture = Texture::fromPixels(w, h, rgba, "pattern");
        // Drawn at its own size first (no levels needed), then at a quarter: the levels come
        // when they are first read.
        float scale = 1;
        auto& p = engine_->createObject("Gui").addComponent<Painting>();
        p.paint = [&] { Gui::drawTexture({10, 10, w * scale, h * scale}, picture); };
        draw();
        scale = 0.25f;
        draw();
        engine_->destroy(p.gameObject());
        ASSERT_NE(picture->glId, 0u);

        GLuint driver = 0;
        glGenTextures(1, &driver);
        glBindTexture(GL_TEXTURE_2D, driver);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        auto level = [](GLuint id, int n, int lw, int lh) {
            std::vector<std::uint8_t> out(static_cast<std::size_t>(lw * lh * 4));
            glBindTexture(GL_TEXTURE_2D, id);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glGetTexImage(GL_TEXTURE_2D, n, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
            return out;
        };
        int lw = w, lh = h, levels = 0;
        for (int n = 1; lw > 1 || lh > 1; ++n, ++levels) {
            lw = std::max(1, lw / 2);
            lh = std::max(1, lh / 2);
            const auto ours = level(picture->glId, n, lw, lh);
            const auto theirs = level(driver, n, lw, lh);
            int worst = 0;
            for (std::size_t i = 0; i < ours.size(); ++i)
                worst = std::max(worst, std::abs(ours[i] - theirs[i]));
            // Each level rounds what the one above rounded: the small ones drift a level or two.
            EXPECT_LE(worst, n <= 2 ? 1 : 2) << "level " << n << " (" << lw << " x " << lh << ")";
        }
        EXPECT_EQ(levels, w == 32 ? 5 : 4);
        glDeleteTextures(1, &driver);
    }
}

TEST_F(GlScene, AFlatFaceLitOnceAVertexLooksAsLitAtEveryPixel) {
    // No Light in the scene: lit from above and in front. The box's face towards the camera
    // (normal -z) gets the ambient halfway between ground and sky and its share of the sun.
    camera("Main Camera", {0, 0, 0}, {0, 0, 0, 1});
    auto lit = Material::colored({1, 1, 1, 1});
    GameObject& o = engine_->createObject("Lit");
    o.transform().setPosition({0, 0, 5});
    o.addComponent<MeshRenderer>(Mesh::box({2, 2, 0.1f}), lit);
    const Light sun;
    const float diffuse =
        glm::dot(glm::vec3(0, 0, -1), -glm::normalize(glm::vec3(-0.3f, -1.0f, 0.5f)));
    auto channel = [&](float sky, float ground, float light) {
        return static_cast<int>(std::lround(255 * ((sky + ground) / 2 + light * diffuse)));
    };
    const Pixel want{channel(sun.skyAmbient.r, sun.groundAmbient.r, sun.color.r),
                     channel(sun.skyAmbient.g, sun.groundAmbient.g, sun.color.g),
                     channel(sun.skyAmbient.b, sun.groundAmbient.b, sun.color.b)};
    draw();  // a box drawn one-sided: its light worked out at the corners
    const Pixel once = at(kW / 2, kH / 2);
    EXPECT_TRUE(pixelNear(once, want, 2));
    lit->doubleSided = true;  // both sides: worked out at every pixel
    draw();
    EXPECT_TRUE(pixelNear(at(kW / 2, kH / 2), once, 1));
    // With a highlight, both ways again.
    lit->specular = 0.5f;
    lit->doubleSided = false;
    draw();
    const Pixel shiny = at(kW / 2 + 10, kH / 2 + 10);
    lit->doubleSided = true;
    draw();
    EXPECT_TRUE(pixelNear(at(kW / 2 + 10, kH / 2 + 10), shiny, 1));
}

TEST_F(GlScene, WhatStandsStillIsKeptDrawnAndEveryFrameLooksAsIfDrawnWhole) {
    // A lit wall and a pillar that stand still, a box that moves in front of and behind the
    // wall and then stops, a glass pane over it all, the sky around and a camera that pans for
    // a moment: on a software GL the still meshes are kept drawn, and every frame must come out
    // as drawing everything does.
    if (!graphics_->renderer()->keepsBackdrop()) GTEST_SKIP() << "kept only on a software GL";
    Camera& cam = camera("Main Camera", {0, 0, 0}, {0.9f, 0.6f, 0.3f, 1});
    cam.skyColor = Color{0.2f, 0.4f, 0.9f, 1};
    auto lit = [&](const std::string& name, glm::vec3 at, glm::vec3 size, Color c) {
        auto m = Material::colored(c);
        m->specular = 0.4f;
        GameObject& o = engine_->createObject(name);
        o.transform().setPosition(at);
        o.transform().setEulerAngles({10, 25, 0});
        return &o.addComponent<MeshRenderer>(Mesh::box(size), m);
    };
    MeshRenderer* wall = lit("Wall", {0, -0.5f, 8}, {6, 3, 0.2f}, {0.8f, 0.7f, 0.5f, 1});
    lit("Pillar", {-2.5f, 0, 7}, {0.5f, 4, 0.5f}, {0.3f, 0.5f, 0.7f, 1});
    MeshRenderer* mover = lit("Mover", {0, 0, 6}, {1, 1, 1}, {0.9f, 0.2f, 0.2f, 1});
    box("Glass", {0.5f, 0, 4}, {1.5f, 1.5f, 0.05f}, {0.2f, 1, 0.4f, 0.4f}, true);
    // The moving box's place, the wall's colour and the camera's place at each frame.
    auto stage = [&](int frame) {
        const float pan = static_cast<float>(std::clamp(frame - 40, 0, 5));
        cam.gameObject().transform().setPosition({0.05f * pan, 0, 0});
        const float t = static_cast<float>(std::min(frame, 12));
        mover->gameObject().transform().setPosition(
            {-2.0f + 0.25f * t, 0.2f, frame < 8 ? 6.0f : 9.0f});
        wall->material->color =
            frame < 24 ? Color{0.8f, 0.7f, 0.5f, 1} : Color{0.5f, 0.7f, 0.8f, 1};
    };
    constexpr int kFrames = 56;
    std::vector<std::vector<std::uint8_t>> kept;
    std::vector<int> drawn;
    for (int frame = 0; frame < kFrames; ++frame) {
        stage(frame);
        draw();
        kept.push_back(pixels_);
        drawn.push_back(graphics_->renderer()->meshesDrawnLastFrame());
    }
    std::string counts;
    for (int n : drawn) counts += std::to_string(n) + " ";
    // At first all is drawn; then the moving box is, with the glass, over the kept wall and
    // pillar; once it has stood still for a while only the glass is; the wall's new colour has
    // the still ones drawn again into the backdrop and the wall among what moves, until it too
    // has stood still a while.
    EXPECT_EQ(drawn[5], 4) << counts;
    EXPECT_EQ(drawn[12], 2) << counts;
    EXPECT_EQ(drawn[22], 1) << counts;
    EXPECT_EQ(drawn[24], 4) << counts;
    EXPECT_EQ(drawn[26], 2) << counts;
    EXPECT_EQ(drawn[39], 1) << counts;
    // While the camera moves all is drawn into the window; once it has stood still a while
    // the backdrop is drawn again.
    EXPECT_EQ(drawn[44], 4) << counts;
    EXPECT_EQ(drawn[50], 4) << counts;
    EXPECT_EQ(drawn[kFrames - 1], 1) << counts;
    // The sky shows at the top, bluer than the clear colour at the bottom.
    auto blue = [&](int y) { return kept.back()[(static_cast<std::size_t>(y) * kW + 2) * 4 + 2]; };
    EXPECT_GT(blue(2), blue(kH - 3) + 100);

    graphics_->renderer()->setKeepBackdrop(false);
    for (int frame = 0; frame < kFrames; ++frame) {
        stage(frame);
        draw();
        int differ = 0;
        for (std::size_t i = 0; i < pixels_.size(); ++i) differ += pixels_[i] != kept[frame][i];
        EXPECT_EQ(differ, 0) << "frame " << frame;
    }
}

TEST_F(GlScene, ShadersBuiltAheadFrameByFrameDrawTheSameAndANewContextBuildsItsOwn) {
    // The first frames build every mesh shader ahead, one a frame, then let the compiler go;
    // meshes drawn meanwhile and after are the same, and a new context compiles again.
    camera("Main Camera", {0, 0, 0}, {0, 0, 0, 1});
    box("Red", {-1.5f, 0, 5}, {1, 1, 0.1f}, {1, 0, 0, 1});
    for (int frame = 0; frame < 14; ++frame) {
        draw();
        EXPECT_TRUE(pixelNear(at(kW / 2 - 36, kH / 2), {255, 0, 0})) << frame;
    }
    // A kind first drawn after the compiler has gone (textured): built ahead, it draws.
    auto green = Material::textured(Texture::fromPixels(1, 1, {0, 255, 0, 255}, "green"));
    green->lit = false;
    engine_->createObject("Green").addComponent<MeshRenderer>(Mesh::box({1, 1, 0.1f}), green);
    engine_->find("Green")->transform().setPosition({1.5f, 0, 5});
    draw();
    EXPECT_TRUE(pixelNear(at(kW / 2 + 36, kH / 2), {0, 255, 0}));

    graphics_.reset();
    window_.reset();
    openWindow();
    draw();
    EXPECT_TRUE(pixelNear(at(kW / 2 - 36, kH / 2), {255, 0, 0}));
    EXPECT_TRUE(pixelNear(at(kW / 2 + 36, kH / 2), {0, 255, 0}));
}

TEST_F(GlScene, PreloadedPicturesAndShadersDrawTheFrameALazyFirstDrawDraws) {
    // A lit, textured, repeating floor with a highlight under a sky, and a picture drawn at a
    // quarter of its size and one at its own: asked of the preloader while nothing shows, then
    // shown; the same scene drawn lazily in a fresh context gives the very same pixels.
    Camera& cam = camera("Main Camera", {0, 0, 0}, {0.9f, 0.5f, 0.2f, 1});
    cam.skyColor = Color{0.2f, 0.4f, 0.9f, 1};
    auto floor = Material::textured(graphics_->textures().load("court/floor"));
    floor->repeat = true;
    floor->specular = 0.3f;
    GameObject& slab = engine_->createObject("Floor");
    slab.transform().setPosition({0, -1.5f, 6});
    slab.addComponent<MeshRenderer>(Mesh::plane(8, 8, {3, 3}), floor);
    TexturePtr small = graphics_->textures().load("ui/panel");
    TexturePtr own = graphics_->textures().load("ui/dim");
    ASSERT_TRUE(floor->texture && small && own);
    auto& gui = engine_->createObject("Gui").addComponent<Painting>();
    gui.paint = [&] {
        Gui::drawTexture({8, 8, 64, 64}, small);
        Gui::drawTexture({90, 20, 40, 30}, own);
    };
    slab.setActive(false);
    gui.gameObject().setActive(false);
    cam.setEnabled(false);
    // Something on screen while the preloader works, which a stray draw would cover.
    auto& backdrop = engine_->createObject("Backdrop").addComponent<Painting>();
    backdrop.paint = [] { Gui::fillRect({0, 0, kW, kH}, {0.3f, 0.6f, 0.3f, 1}); };

    draw();
    const std::vector<std::uint8_t> before = pixels_;
    Preloader* preloader = graphics_->preloader();
    ASSERT_NE(preloader, nullptr);
    preloader->material(floor, true);
    preloader->sky();
    preloader->picture(small, true);
    preloader->picture(own);
    for (int frame = 0; frame < 200 && !preloader->idle(); ++frame) {
        draw();
        // Warming draws nothing.
        ASSERT_EQ(pixels_, before) << "frame " << frame;
        engine_->worker().waitIdle();
    }
    ASSERT_TRUE(preloader->idle());
    // Decoded on the worker, never on the main thread; a state a frame at least.
    EXPECT_EQ(preloader->counts().uploaded, 3);
    EXPECT_EQ(preloader->counts().warmed, 4);
    EXPECT_FALSE(floor->texture->pixelsResident() || small->pixelsResident());

    engine_->destroy(backdrop.gameObject());
    slab.setActive(true);
    gui.gameObject().setActive(true);
    cam.setEnabled(true);
    draw();
    const std::vector<std::uint8_t> preloaded = pixels_;
    EXPECT_NE(preloaded, before);

    graphics_.reset();
    window_.reset();
    openWindow();
    draw();
    EXPECT_EQ(pixels_, preloaded);
}

TEST_F(GlScene, PreloadsLeftWhenTheirSceneGoesAreDroppedAndAPictureThatWillNotDecodeIsSkipped) {
    engine_->registerScene("Before", [](Engine&) {});
    engine_->registerScene("After", [](Engine&) {});
    ASSERT_TRUE(engine_->loadSceneNow("Before"));
    draw();
    Preloader& preloader = *graphics_->preloader();
    TexturePtr wall = graphics_->textures().load("court/wall");
    preloader.material(Material::textured(wall), true);
    preloader.picture(graphics_->textures().load("ui/panel"));
    ASSERT_TRUE(engine_->loadSceneNow("After"));
    engine_->worker().waitIdle();
    draw();
    EXPECT_TRUE(preloader.idle());
    EXPECT_EQ(preloader.counts().dropped, 4);  // two uploads, two warms
    EXPECT_EQ(preloader.counts().uploaded, 0);
    EXPECT_EQ(wall->glId, 0u);
    EXPECT_EQ(wall.use_count(), 2);  // here and in the cache: the preloader let go

    // Pixels that cannot be had again: nothing uploads, nothing warms, and the first draw
    // handles the picture as it always has.
    TexturePtr broken =
        Texture::decodedOnUse(4, 4, "broken", [] { return std::vector<std::uint8_t>{}; });
    preloader.picture(broken);
    for (int frame = 0; frame < 20 && !preloader.idle(); ++frame) {
        draw();
        engine_->worker().waitIdle();
    }
    EXPECT_TRUE(preloader.idle());
    EXPECT_EQ(preloader.counts().uploaded, 0);
    EXPECT_EQ(preloader.counts().warmed, 0);
    EXPECT_EQ(broken->glId, 0u);
}
