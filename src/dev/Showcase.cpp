// The showcase: the court, the hoop and a ball under the game's light and camera, the HUD
// drawn in the GUI pass and a dialog of the retained UI, so the look of the drawing layer can
// be judged and measured before the game scenes use it.
#include <cmath>
#include <string>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "dev/DevScenes.h"
#include "engine/core/Engine.h"
#include "engine/gui/Gui.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"

namespace dev {

namespace {

using eng::Color;
using eng::Engine;
using eng::GameObject;
using eng::Gui;
using eng::Material;
using eng::Mesh;
using eng::MeshRenderer;
using eng::Rect;
using eng::TexturePtr;

TexturePtr texture(Engine& engine, std::string_view path) {
    auto* cache = engine.service<eng::TextureCache>();
    return cache ? cache->load(path) : nullptr;
}

GameObject& meshObject(Engine& engine, std::string name, std::shared_ptr<Mesh> mesh,
                       std::shared_ptr<Material> material, const glm::vec3& position,
                       GameObject* parent = nullptr) {
    GameObject& o = engine.createObject(std::move(name), parent);
    o.transform().setLocalPosition(position);
    o.addComponent<MeshRenderer>(std::move(mesh), std::move(material));
    return o;
}

glm::quat lookRotation(const glm::vec3& direction) {
    return glm::quatLookAtLH(glm::normalize(direction), glm::vec3(0, 1, 0));
}

// The waiting ball: a slow spin and a gentle hover.
class WaitingBall : public eng::Component {
  public:
    void start() override { rest_ = transform().localPosition(); }
    void update() override {
        const Engine& e = Engine::instance();
        transform().rotate({0, 0, static_cast<float>(-40.0 * e.deltaTime())});
        const float t = static_cast<float>(e.time());
        transform().setLocalPosition(rest_ + glm::vec3(0, 0.025f * std::sin(t * 2.2f), 0));
    }

  private:
    glm::vec3 rest_{0.0f};
};

// Sways the net a little, as if the air in the arena moved it.
class NetSway : public eng::Component {
  public:
    explicit NetSway(std::shared_ptr<eng::NetMesh> net) : net_(std::move(net)) {}
    void update() override {
        const float t = static_cast<float>(Engine::instance().time());
        const float rows = static_cast<float>(net_->rows());
        net_->deform([&](int ring, int strand, const glm::vec3&) {
            const float depth = static_cast<float>(ring) / rows;
            const float k = depth * depth * 0.03f;
            const float phase = static_cast<float>(strand) * 0.4f;
            return glm::vec3(std::sin(t * 1.6f + phase) * k, 0, std::cos(t * 1.1f) * k * 0.7f);
        });
    }

  private:
    std::shared_ptr<eng::NetMesh> net_;
};

// The HUD of a timed game, drawn with the GUI pass on the 480 x 800 reference screen scaled
// to the real one.
class ShowcaseHud : public eng::Component {
  public:
    void awake() override {
        Engine& e = Engine::instance();
        strip_ = texture(e, "hud/scorestrip");
        for (int d = 0; d < 10; ++d) digits_[d] = texture(e, "counting/" + std::to_string(d));
        zoom_ = texture(e, "GameImge/1");
        distance_ = texture(e, "GameImge/2");
    }

    void onGui() override {
        const Engine& e = Engine::instance();
        const float W = static_cast<float>(e.screenWidth()),
                    H = static_cast<float>(e.screenHeight());
        const float sx = W / 480.0f, sy = H / 800.0f;
        const int fontScale = e.screenWidth();

        const float stripH = strip_ ? static_cast<float>(strip_->height()) : 50.0f;
        if (strip_)
            Gui::drawTexture({0, 0, static_cast<float>(strip_->width()) * sx, stripH * sy}, strip_);
        else
            Gui::fillRect({0, 0, W, 50 * sy}, {0.1f, 0.4f, 0.85f, 1});

        // Game clock from 01:00 down, score counting up.
        const int left = std::max(0, 60 - static_cast<int>(e.time()));
        const int score = 10 * static_cast<int>(e.time() * 2.0);
        const float digitW = digits_[0] ? static_cast<float>(digits_[0]->width()) * sx : 20 * sx;
        const float digitH = digits_[0] ? static_cast<float>(digits_[0]->height()) * sy : 30 * sy;
        const float y0 = (stripH * sy - digitH) / 2;
        drawNumber(fmt::format("{:04d}", score), W - 4 * (digitW + sx) - 5 * sx, y0, digitW, digitH,
                   sx);
        drawNumber(fmt::format("{:02d}", left / 60), 5 * sx, y0, digitW, digitH, sx);
        eng::TextStyle time;
        time.fontSize = fontScale * 24 / 480;
        Gui::label({46 * sx, 5 * sy, 100 * sx, 50 * sy}, "<color=Black>:</color>", time);
        drawNumber(fmt::format("{:02d}", left % 60), 54 * sx, y0, digitW, digitH, sx);

        // A rich-text line under the strip: nested colours, measured to sit centred.
        eng::TextStyle best;
        best.fontSize = fontScale * 22 / 480;
        best.bold = true;
        const std::string bestText =
            "<color=#FFFFFFE6>BEST <color=orange>0340</color> · TIME ATTACK</color>";
        const glm::vec2 size = Gui::calcSize(bestText, best);
        const Rect pill{(W - size.x) / 2 - 14 * sx, 58 * sy, size.x + 28 * sx, size.y + 8 * sy};
        Gui::fillRect(pill, {0.05f, 0.09f, 0.2f, 0.55f});
        Gui::label(
            {pill.x, pill.y, pill.w, pill.h}, bestText,
            {.fontSize = best.fontSize, .align = eng::TextAlign::MiddleCenter, .bold = true});

        // The camera buttons, bottom right, the distance button above the zoom button.
        if (zoom_ && distance_) {
            const float side = static_cast<float>(zoom_->width()) * sx;
            const float x = W - side - 5 * sx;
            const float yZoom = H - side - 140 * sy;
            Gui::drawTexture({x, yZoom, side, side}, zoom_);
            Gui::drawTexture({x, H - side - (140 * sy + side + 5 * sy), side, side}, distance_);
        }
    }

  private:
    void drawNumber(const std::string& text, float x, float y, float w, float h, float sx) const {
        for (char c : text) {
            Gui::drawTexture({x, y, w, h}, digits_[c - '0']);
            x += w + sx;
        }
    }

    TexturePtr strip_, zoom_, distance_;
    TexturePtr digits_[10];
};

// A name dialog in the retained UI: a card with a title, an input field and a button that
// answers in the title.
void buildDialog(Engine& engine) {
    namespace ui = eng::ui;
    GameObject& canvas = ui::makeCanvas(engine, "ShowcaseDialog", 5);
    // Reference pixels, y up: the card spans x 20..400 and y 220..360 of the 480 x 800 screen.
    GameObject& card =
        ui::makeImage(engine, canvas, "Card", {ui::kBottomLeft, {210, 290}, {380, 140}},
                      texture(engine, "ui/panel"))
            .gameObject();
    const Color ink{0.12f, 0.16f, 0.27f, 1};
    eng::Text& title = ui::makeText(
        engine, card, "Title", {ui::kTop, {0, -30}, {340, 30}}, "Submit your score",
        {.fontSize = 20, .align = eng::TextAlign::MiddleCenter, .bold = true, .color = ink});
    eng::InputField& field = ui::makeInputField(
        engine, card, "Name", {ui::kBottomLeft, {122, 52}, {200, 56}}, "Your name",
        {.fontSize = 22, .align = eng::TextAlign::MiddleLeft, .color = ink}, 12);
    field.gameObject().getComponent<eng::Image>()->setSprite(texture(engine, "ui/input"));
    field.setText("Player");
    ui::makeButton(engine, card, "Submit", {ui::kBottomLeft, {296, 52}, {124, 56}},
                   texture(engine, "ui/button_orange"), "Submit", {.fontSize = 22, .bold = true})
        .onClick([&title, &field](int) { title.setText("Sent for " + field.text()); }, 0, &field);
}

void buildCourt(Engine& engine) {
    auto floorMat = Material::textured(texture(engine, "court/floor"));
    floorMat->repeat = true;
    floorMat->specular = 0.25f;
    floorMat->shininess = 24;
    // Boards run towards the basket: the texture's rows go along u, so the plane is turned.
    GameObject& floor = meshObject(engine, "Floor", Mesh::plane(28, 24, {28 / 1.6f, 24 / 1.6f}),
                                   floorMat, {0, 0, -3});
    floor.transform().setLocalEulerAngles({0, 90, 0});

    // The paint, opaque and lying on the floor, so it draws before the floor: a blue lane,
    // white lines (thin boxes, and flat tori for the rings).
    auto line = Material::colored({1, 1, 1, 1});
    line->order = -1;
    auto lane = Material::colored({0.15f, 0.42f, 0.88f, 1});
    lane->specular = floorMat->specular;
    lane->shininess = floorMat->shininess;
    lane->order = -1;
    const float baseline = 2.0f, freeThrow = baseline - 5.8f;
    meshObject(engine, "Lane", Mesh::plane(4.9f, 5.8f), lane,
               {0, 0.004f, (baseline + freeThrow) / 2});
    const float w = 0.08f;  // a little over the real 5 cm, so that far lines stay whole
    meshObject(engine, "Baseline", Mesh::box({28, 0.002f, w}), line, {0, 0.008f, baseline});
    meshObject(engine, "FreeThrowLine", Mesh::box({4.9f, 0.002f, w}), line, {0, 0.008f, freeThrow});
    meshObject(engine, "LaneLeft", Mesh::box({w, 0.002f, 5.8f}), line,
               {-2.45f, 0.008f, (baseline + freeThrow) / 2});
    meshObject(engine, "LaneRight", Mesh::box({w, 0.002f, 5.8f}), line,
               {2.45f, 0.008f, (baseline + freeThrow) / 2});
    GameObject& circle = meshObject(engine, "FreeThrowCircle", Mesh::torus(1.8f, w / 2, 64, 4),
                                    line, {0, 0.008f, freeThrow});
    circle.transform().setLocalScale({1, 0.05f, 1});
    // The three-point line: the half of the ring on the court side of the basket (-z).
    GameObject& arc = meshObject(engine, "ThreePointArc", Mesh::torus(6.75f, w / 2, 96, 4, 180),
                                 line, {0, 0.008f, 0.8f});
    arc.transform().setLocalScale({1, 0.05f, 1});
    arc.transform().setLocalEulerAngles({0, 180, 0});

    auto wallMat = Material::textured(texture(engine, "court/wall"));
    wallMat->repeat = true;
    wallMat->lit = false;
    GameObject& wall = meshObject(engine, "Wall", Mesh::plane(48, 12, {2, 1}), wallMat, {0, 6, 8});
    wall.transform().setLocalEulerAngles({-90, 0, 0});
}

void buildHoop(Engine& engine) {
    GameObject& hoop = engine.createObject("Hoop");
    hoop.transform().setLocalPosition({0, 0, 1.2f});

    auto steel = Material::colored({0.16f, 0.2f, 0.3f, 1});
    steel->specular = 0.4f;
    // The stanchion stands behind the baseline and reaches the board with an arm.
    meshObject(engine, "Pole", Mesh::cylinder(0.11f, 3.5f), steel, {0, 1.75f, 2.4f}, &hoop);
    meshObject(engine, "PoleArm", Mesh::box({0.14f, 0.14f, 2.35f}), steel, {0, 3.35f, 1.22f},
               &hoop);
    auto pad = Material::colored({0.1f, 0.33f, 0.75f, 1});
    meshObject(engine, "PolePad", Mesh::box({0.4f, 1.1f, 0.4f}), pad, {0, 0.55f, 2.4f}, &hoop);

    auto frame = Material::colored({0.93f, 0.95f, 0.98f, 1});
    frame->specular = 0.3f;
    meshObject(engine, "BackboardFrame", Mesh::box({1.86f, 1.1f, 0.05f}), frame, {0, 3.425f, 0.03f},
               &hoop);
    auto face = Material::textured(texture(engine, "court/backboard"));
    face->specular = 0.35f;
    GameObject& board = meshObject(engine, "Backboard", Mesh::plane(1.8f, 1.05f), face,
                                   {0, 3.425f, -0.001f}, &hoop);
    board.transform().setLocalEulerAngles({-90, 0, 0});

    const float rimZ = -0.15f - 0.23f;
    auto rimMat = Material::colored({0.95f, 0.36f, 0.08f, 1});
    rimMat->specular = 0.6f;
    rimMat->shininess = 48;
    meshObject(engine, "Rim", Mesh::torus(0.23f, 0.018f, 48, 12), rimMat, {0, 3.05f, rimZ}, &hoop);
    meshObject(engine, "RimBracket", Mesh::box({0.16f, 0.04f, 0.16f}), rimMat, {0, 3.04f, -0.08f},
               &hoop);

    auto net = std::make_shared<eng::NetMesh>(0.225f, 0.14f, 0.42f, 16, 6);
    auto netMat = Material::textured(texture(engine, "court/net"));
    netMat->transparent = true;
    netMat->doubleSided = true;
    netMat->repeat = true;
    GameObject& netObject = meshObject(engine, "Net", net->mesh(), netMat, {0, 3.04f, rimZ}, &hoop);
    netObject.addComponent<NetSway>(net);
}

}  // namespace

void buildShowcase(Engine& engine) {
    GameObject& camera = engine.createObject("Main Camera");
    camera.setTag(eng::kMainCameraTag);
    auto& cam = camera.addComponent<eng::Camera>();
    cam.fieldOfView = 52;
    cam.nearClip = 0.1f;
    cam.farClip = 80;
    cam.clearColor = {0.16f, 0.24f, 0.45f, 1};
    cam.skyColor = Color{0.04f, 0.07f, 0.16f, 1};
    const glm::vec3 eye(0, 2.6f, -7.0f);
    camera.transform().setPosition(eye);
    camera.transform().setRotation(lookRotation(glm::vec3(0, 2.3f, 0.5f) - eye));

    GameObject& sun = engine.createObject("Sun");
    auto& light = sun.addComponent<eng::Light>();
    light.intensity = 0.85f;
    light.skyAmbient = {0.55f, 0.58f, 0.66f, 1};
    light.groundAmbient = {0.36f, 0.3f, 0.26f, 1};
    sun.transform().setRotation(lookRotation({0.3f, -0.85f, 0.45f}));

    buildCourt(engine);
    buildHoop(engine);

    auto ballMat = Material::textured(texture(engine, "Ball/1"));
    ballMat->specular = 0.22f;
    ballMat->shininess = 20;
    GameObject& ball =
        meshObject(engine, "Ball", Mesh::sphere(0.12f, 40, 20), ballMat, {0, 1.98f, -5.25f});
    ball.transform().setLocalEulerAngles({0, 90, 20});
    ball.addComponent<WaitingBall>();

    engine.createObject("Hud").addComponent<ShowcaseHud>();
    buildDialog(engine);
}

}  // namespace dev
