// "MainGame": the court, the hoop, the ball at the shooting spot, the cameras, the head-up
// display, the message banners, the help overlay and the pause dialog.
//
// The court's numbers come from the throw. A ball leaves the shooting spot at (0, -1.5, 5.28),
// 5.28 in front of the main camera at the origin, with (sideways, 13.6, 11) units per second
// under a gravity of 12, and comes down at 41 to 45 degrees through a ring 2.5 above the launch
// and 22.8 away. Each nearer distance step starts 3 and 4 nearer and launches 0.75 slower
// upward and 0.25 slower forward: the three straight throws cross the rim's height within 0.98
// of each other along the court (close to the least any launch speeds and ring height can
// give), and the ring sits between them, a little nearer the two shorter ones. A swipe's
// sideways pixels become 1/50 unit per second, about 0.04 units at the ring per pixel, so a
// ring of inner radius 1.05 around a ball of radius 0.3 takes every swipe within 15 reference
// pixels of straight at every step, most of them clean (bench/aim_sweep.cpp measures it).
// The camera looks 7 degrees down: the hoop shows above the middle of the screen, where the
// goal panel rests, and the waiting ball below it.
#include <cmath>

#include "ads/RequestTarnAdsFull.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/physics/AngularBody2D.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "gameplay/BallMovement.h"
#include "gameplay/CameraControllers.h"
#include "gameplay/CourtMovers.h"
#include "gameplay/Look.h"
#include "gameplay/PlayingGame.h"
#include "gameplay/ResumeGui.h"
#include "gameplay/Triggers.h"
#include "leaderboard/SubmitScoreHandler.h"
#include "scenes/Scenes.h"
#include "screens/AudioPlayers.h"
#include "screens/GameMessageHandler.h"
#include "screens/GameOverHandler.h"
#include "screens/GamePauseHandler.h"
#include "screens/LanguageLoader.h"
#include "screens/PauseDialog.h"

namespace scenes {

namespace {

using eng::Color;
using eng::Engine;
using eng::GameObject;
using eng::Material;
using eng::Mesh;
using eng::MeshRenderer;
using eng::Shape;

// The court, in world units.
constexpr float kFloorY = -4.0f;
constexpr glm::vec3 kBallSpot{0.0f, -1.5f, 5.28f};
constexpr float kBallRadius = 0.3f;
constexpr float kRimY = kBallSpot.y + 2.5f;
constexpr float kRimZ = kBallSpot.z + 22.80f;
constexpr float kRimRadius = 1.1f;  // to the centre of the rim's tube
constexpr float kRimTube = 0.05f;
constexpr float kLaunchUp = 13.6f, kLaunchForward = 11.0f;
constexpr float kCameraPitch = 7.0f;
constexpr float kBoardZ = kRimZ + kRimRadius + 0.35f;

eng::TexturePtr texture(Engine& e, const std::string& path) {
    auto* textures = e.service<eng::TextureCache>();
    return textures ? textures->load(path) : nullptr;
}

GameObject& solid(Engine& e, const std::string& name, std::shared_ptr<Mesh> mesh,
                  std::shared_ptr<Material> material, glm::vec3 position,
                  GameObject* parent = nullptr) {
    GameObject& o = e.createObject(name, parent);
    o.transform().setPosition(position);
    o.addComponent<MeshRenderer>(std::move(mesh), std::move(material));
    return o;
}

eng::Collider& collider(GameObject& o, Shape shape, float restitution, float friction = 0.5f) {
    auto& c = o.addComponent<eng::Collider>(std::move(shape));
    c.setRestitution(restitution);
    c.setFriction(friction);
    return c;
}

// The net under the ring gives a little swish when a ball falls through it.
class NetSwish : public eng::Component {
  public:
    std::shared_ptr<eng::NetMesh> net;
    double swishStart = -10.0;

    // The swish is only seen: a run that shows no scene moves no net.
    NetSwish() { setOnlyLooks(true); }
    void onTriggerEnter(GameObject&) override { swishStart = Engine::instance().time(); }
    void update() override {
        if (!net) return;
        const double t = Engine::instance().time() - swishStart;
        if (t < 0 || t > 0.8) {
            if (wasMoving_) net->reset();
            wasMoving_ = false;
            return;
        }
        wasMoving_ = true;
        const float k = static_cast<float>(std::exp(-4.0 * t) * std::sin(t * 22.0));
        net->deform([&](int ring, int strand, const glm::vec3& rest) {
            const float depth = static_cast<float>(ring) / static_cast<float>(net->rows());
            const glm::vec3 out =
                glm::normalize(glm::vec3(rest.x, 0.0f, rest.z) + glm::vec3(1e-4f, 0, 0));
            (void)strand;
            return out * (0.18f * k * depth) + glm::vec3(0, -0.35f * k * depth, 0);
        });
    }

  private:
    bool wasMoving_ = false;
};

}  // namespace

CourtMaterials CourtMaterials::make(Engine& e) {
    CourtMaterials m;
    m.wood = Material::textured(texture(e, "court/floor"));
    m.wood->repeat = true;
    m.wood->specular = 0.25f;
    m.wall = Material::textured(texture(e, "court/wall"));
    m.wall->repeat = true;
    m.steel = Material::colored({0.22f, 0.24f, 0.28f, 1});
    m.steel->specular = 0.6f;
    m.boardFace = Material::textured(texture(e, "court/backboard"));
    m.boardFace->specular = 0.4f;
    m.orange = Material::colored({0.95f, 0.36f, 0.08f, 1});
    m.orange->specular = 0.5f;
    m.net = Material::textured(texture(e, "court/net"));
    m.net->transparent = true;
    m.net->doubleSided = true;
    m.net->repeat = true;
    m.post = Material::colored({0, 1, 0, 0.3f});
    m.screenFrame = Material::colored({0.08f, 0.1f, 0.18f, 1});
    m.logo = Material::textured(texture(e, "ui/logo"));
    m.logo->lit = false;
    m.logo->transparent = true;
    m.sign = Material::colored({0.1f, 0.7f, 0.45f, 1});
    m.pennant = Material::colored({0.85f, 0.15f, 0.2f, 1});
    m.trophy = Material::textured(texture(e, "Ball/6"));
    return m;
}

std::vector<std::pair<std::shared_ptr<Material>, bool>> CourtMaterials::surfaces() const {
    // Boxes and planes are faceted; cylinders, tori and spheres are not.
    return {{wood, true},   {wall, true},    {steel, true},   {steel, false}, {boardFace, true},
            {orange, true}, {orange, false}, {net, false},    {post, false},  {screenFrame, true},
            {logo, true},   {sign, true},    {pennant, true}, {trophy, false}};
}

namespace {

void addSun(Engine& e) {
    // Light and sky.
    GameObject& sun = e.createObject("Sun");
    sun.transform().setEulerAngles({50, 20, 0});
    sun.addComponent<eng::Light>();
}

void buildFloor(Engine& e, const CourtMaterials& m) {
    // Floor: a wooden court, solid where it is drawn (its plane lies at the object's own
    // height), and the floor trigger that counts misses. The trigger is a thin sheet on the
    // boards, so a ball that bounces a little leaves it and enters again at its next landing:
    // a scored ball sounds at every bounce, while a ball rolling or at rest stays inside.
    GameObject& floor = solid(e, "Floor", Mesh::plane(60, 80, {6, 8}), m.wood, {0, kFloorY, 20});
    collider(floor, Shape::plane({0, 1, 0}), 0.85f, 0.6f);
    GameObject& floorTrigger = e.createObject("FloorTrigger");
    floorTrigger.transform().setPosition({0, kFloorY + 0.05f, 20});
    collider(floorTrigger, Shape::box({30, 0.05f, 40}), 0).setTrigger(true);
    floorTrigger.addComponent<FloorCollider>();
}

void buildHall(Engine& e, const CourtMaterials& m) {
    // The hall: a back wall and side walls far enough not to catch a straight throw.
    GameObject& back =
        solid(e, "BackWall", Mesh::box({60, 24, 0.5f}), m.wall, {0, kFloorY + 12, 44});
    collider(back, Shape::box({30, 12, 0.25f}), 0.5f);
    for (float side : {-1.0f, 1.0f}) {
        GameObject& w = solid(e, side < 0 ? "LeftWall" : "RightWall", Mesh::box({0.5f, 24, 80}),
                              m.wall, {side * 22, kFloorY + 12, 20});
        collider(w, Shape::box({0.25f, 12, 40}), 0.5f);
    }
}

void buildHoop(Engine& e, const CourtMaterials& m) {
    // The hoop: pole, backboard, rim ring, net and the scoring trigger inside the ring.
    GameObject& hoop = e.createObject("Hoop");
    // The stanchion stands off to the side behind the board, so from the shooting spot it
    // never lines up with the ball's stand.
    const float poleHeight = kRimY + 1.5f - kFloorY;
    const float poleX = -4.2f, poleZ = kBoardZ + 2.2f;
    solid(e, "Pole", Mesh::cylinder(0.28f, poleHeight), m.steel,
          {poleX, kFloorY + poleHeight / 2, poleZ}, &hoop);
    solid(e, "PoleBase", Mesh::box({1.6f, 0.6f, 2.2f}), m.steel, {poleX, kFloorY + 0.3f, poleZ},
          &hoop);
    GameObject& arm = solid(e, "PoleArm", Mesh::box({0.3f, 0.3f, 4.6f}), m.steel,
                            {poleX / 2, kRimY + 1.5f, (kBoardZ + poleZ) / 2}, &hoop);
    arm.transform().setEulerAngles({0, glm::degrees(std::atan2(-poleX, poleZ - kBoardZ)), 0});
    GameObject& board = solid(e, "Backboard", Mesh::box({6.0f, 3.5f, 0.15f}), m.boardFace,
                              {0, kRimY + 1.25f, kBoardZ}, &hoop);
    collider(board, Shape::box({3.0f, 1.75f, 0.075f}), 0.55f, 0.3f);
    GameObject& rim = solid(e, "Rim", Mesh::torus(kRimRadius, kRimTube * 1.4f), m.orange,
                            {0, kRimY, kRimZ}, &hoop);
    collider(rim, Shape::ring(kRimRadius, kRimTube, 24), 0.5f, 0.4f);
    solid(e, "RimBracket", Mesh::box({0.5f, 0.12f, kBoardZ - kRimZ - kRimRadius}), m.orange,
          {0, kRimY, (kRimZ + kRimRadius + kBoardZ) / 2}, &hoop);

    auto netMesh = std::make_shared<eng::NetMesh>(kRimRadius, 0.7f, 1.5f, 16, 6);
    solid(e, "Net", netMesh->mesh(), m.net, {0, kRimY, kRimZ}, &hoop);

    GameObject& post = e.createObject("BallInPost", &hoop);
    // Just under the ring and almost as wide inside, so every ball through the ring reaches
    // it however far off-centre it came down; from outside, a ball meets the rim first.
    constexpr float kPostRadius = kRimRadius - kRimTube - 0.3f, kPostHeight = 0.3f;
    post.transform().setPosition({0, kRimY - 0.15f - kPostHeight / 2, kRimZ});
    post.addComponent<MeshRenderer>(Mesh::cylinder(kPostRadius, kPostHeight), m.post);
    collider(post, Shape::cylinder(kPostRadius, kPostHeight), 0).setTrigger(true);
    post.addComponent<BallInPost>();
    post.addComponent<NetSwish>().net = netMesh;
}

void buildBallStand(Engine& e, const CourtMaterials& m) {
    // The stand under the waiting ball: a slim post with a cup that cradles the ball without
    // touching it, and a pad 0.02 below the ball that catches it once no game holds it in
    // place. It follows the distance step; a launch never grazes it.
    const float cupY = kBallSpot.y - 0.29f;  // the cup's tube clears the ball by 0.007
    const float padH = 0.1f, padTop = kBallSpot.y - kBallRadius - 0.02f;
    const float postH = cupY - kFloorY;
    GameObject& stand = e.createObject("Stand");
    stand.transform().setPosition({kBallSpot.x, padTop - padH / 2, kBallSpot.z});
    stand.addComponent<Stand>();
    collider(stand, Shape::cylinder(0.2f, padH), 0.2f);
    solid(e, "StandPost", Mesh::cylinder(0.07f, postH), m.steel,
          {kBallSpot.x, cupY - postH / 2, kBallSpot.z}, &stand);
    solid(e, "StandCup", Mesh::torus(0.2f, 0.045f), m.orange, {kBallSpot.x, cupY, kBallSpot.z},
          &stand);
    solid(e, "StandFoot", Mesh::cylinder(0.5f, 0.08f), m.steel,
          {kBallSpot.x, kFloorY + 0.04f, kBallSpot.z}, &stand);
}

void buildCourtLife(Engine& e, const CourtMaterials& m) {
    // Life around the court: a drifting blimp banner, a sliding sign, a swinging pennant and a
    // spinning trophy ball; none of them is in the way of a shot at the hoop.
    GameObject& screen = e.createObject("Jumbotron");
    screen.transform().setPosition({0, 14.5f, 42});
    solid(e, "JumbotronFrame", Mesh::box({9, 3.6f, 0.8f}), m.screenFrame, {0, 14.5f, 42.3f},
          &screen);
    GameObject& face =
        solid(e, "JumbotronLogo", Mesh::plane(8, 3.2f), m.logo, {0, 14.5f, 41.85f}, &screen);
    face.transform().setEulerAngles({-90, 0, 0});
    // The screen drifts without turning the camera: the hoop stands still, and so does the
    // view of it, so a throw meets the hoop where the player sees it.
    auto& drift = screen.addComponent<ColliderScript>();
    drift._HorizontalDistance = 1.2f;
    drift._VerticalDistance = 0.4f;
    drift._SpeedX = 0.01f;
    GameObject& signObject = solid(e, "SlidingSign", Mesh::box({3, 1, 0.2f}), m.sign, {12, 6, 38});
    auto& slide = signObject.addComponent<ColliderScript>();
    slide._HorizontalDistance = 1.5f;
    slide._VerticalDistance = 0.4f;
    slide._SpeedX = 0.015f;
    GameObject& pennant =
        solid(e, "Pennant", Mesh::box({0.2f, 3.0f, 0.1f}), m.pennant, {-12, 9, 36});
    pennant.addComponent<eng::AngularBody2D>();
    auto& swing = pennant.addComponent<pendulam>();
    swing.velocityThreshHolde = 25.0f;
    swing.oneSideRangeInAngle = 20.0f;
    GameObject& trophy =
        solid(e, "TrophyBall", Mesh::sphere(0.8f), m.trophy, {14, kFloorY + 2.8f, 30});
    trophy.addComponent<rotation>().z = 1.5f;
    solid(e, "TrophyStand", Mesh::cylinder(0.6f, 2.0f), m.steel, {14, kFloorY + 1.0f, 30});
}

}  // namespace

void buildCourt(Engine& e) {
    const CourtMaterials m = CourtMaterials::make(e);
    addSun(e);
    buildFloor(e, m);
    buildHall(e, m);
    buildHoop(e, m);
    buildBallStand(e, m);
    buildCourtLife(e, m);
}

eng::Template ballTemplate() {
    // Every ball of the scene draws the same sphere: built once, not at each throw.
    return {[sphere = Mesh::sphere(kBallRadius, 32, 16)](Engine& e) -> GameObject& {
        GameObject& ball = e.createObject("Ball");
        ball.setTag("Ball");
        ball.transform().setPosition(kBallSpot);
        ball.transform().setEulerAngles({0, 90, 0});
        auto mat = Material::textured(BallMovement::_BallTexture);
        mat->specular = 0.3f;
        ball.addComponent<MeshRenderer>(sphere, mat);
        collider(ball, Shape::sphere(kBallRadius), 0.75f, 0.6f);
        auto& body = ball.addComponent<eng::Rigidbody>(0.6f);
        body.setContinuous(0.05f, kBallRadius * 0.8f);
        body.setAngularDamping(0.1f);
        auto& move = ball.addComponent<BallMovement>();
        move._Speed_Z = kLaunchForward;
        move._Speed_Y = kLaunchUp;
        return ball;
    }};
}

GameObject& makeArenaCamera(Engine& e, const glm::vec3& eulerAngles) {
    GameObject& cam = e.createObject("Main Camera");
    cam.setTag(eng::kMainCameraTag);
    cam.transform().setPosition({0, 0, 0});
    cam.transform().setEulerAngles(eulerAngles);
    auto& camera = cam.addComponent<eng::Camera>();
    // Wide enough to keep the top of the arc in view.
    camera.fieldOfView = 66;
    camera.clearColor = {0.98f, 0.76f, 0.5f, 1};
    camera.skyColor = Color{0.35f, 0.6f, 0.95f, 1};
    return cam;
}

void buildMainGame(Engine& e) {
    makeAudioPlayers(e);
    // The kept loader the launch makes, for a game scene opened on its own; first, so the
    // scene's texts are built in the chosen language.
    if (!e.find("LanguageLoader")) makeLanguageLoader(e);
    buildCourt(e);

    GameObject& cam = makeArenaCamera(e, {kCameraPitch, 0, 0});
    auto& sweep = cam.addComponent<GameCameraController>();
    sweep._HorizontalDistance = 0.12f;
    sweep._VerticalDistance = 2.0f;
    sweep._SpeedX = 0.03f;
    sweep._SpeedRotation = 0.15f;
    cam.addComponent<ResumeGui>();

    const eng::Template ball = ballTemplate();
    e.instantiate(ball);

    GameObject& controller = e.createObject("GameController");
    auto& game = controller.addComponent<PlayingGame>();
    game._BallObject = ball;

    namespace ui = eng::ui;
    makeMessageBanner<GameMessageHandler>(e, "GameMessage", 20, 60);
    makeMessageBanner<GameMessageHandler1>(e, "GameMessage1", 21, 220);

    // Under the immediate-mode HUD: the goal panel passes over the card, never under it.
    GameObject& help = ui::makeCanvas(e, PlayingGame::HELP_CANVAS, -5);
    // The card keeps its shape and its distance from the bottom edge on any screen.
    GameObject& helpFrame = look::makeReferenceFrame(e, help, "HelpFrame", false, {0.5f, 0.0f});
    GameObject& card = ui::makePanel(e, helpFrame, "HelpCard", {ui::kBottom, {0, 150}, {300, 230}},
                                     Color{0.05f, 0.1f, 0.25f, 0.55f});
    ui::makeImage(e, card, "SwipeHint", {ui::kTop, {0, -80}, {96, 120}}, texture(e, "hud/swipe"));
    // The line keeps clear of a banner at the bottom of the screen (50 high) on two lines too.
    ui::makeText(e, card, "HelpText", {ui::kBottom, {0, 55}, {280, 60}}, eng::TextKey{"help_text"},
                 {.fontSize = 26,
                  .align = eng::TextAlign::MiddleCenter,
                  .wrap = true,
                  .bold = true,
                  .color = {1, 1, 1, 1}});

    buildPauseDialog(e);
    buildGameOverDialog(e);
    // Hidden: the back key pauses with the dialog above.
    buildGamePauseDialog(e);
    buildSubmitScoreDialog(e);
    // The kept ad component the launch makes, for a game scene opened on its own.
    if (!e.find(RequestTarnAdsFull::HANDLER_OBJECT)) makeTarnAdsHandler(e);
}

}  // namespace scenes
