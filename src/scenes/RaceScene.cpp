#include "scenes/RaceScene.h"

#include "camera/CameraAutoFit.h"
#include "camera/CameraController.h"
#include "camera/CameraShake.h"
#include "cars/BoostArrow.h"
#include "cars/Car.h"
#include "cars/CarFall.h"
#include "cars/CarVisuals.h"
#include "cars/ExplosionEffect.h"
#include "cars/FlickController.h"
#include "gameplay/CollisionLayers.h"
#include "gameplay/Tags.h"
#include "platform/engine/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/storage/Files.h"
#include "platform/ui/Animator.h"
#include "progression/CarUnlockManager.h"
#include "race/GameController.h"
#include "scenes/CarBody.h"
#include "scenes/CarModels.h"
#include "scenes/CarUnlockTemplates.h"
#include "scenes/EnemyTemplates.h"
#include "scenes/OpponentTemplates.h"
#include "scenes/RaceEffects.h"
#include "scenes/TrackMeshes.h"
#include "track/TrackCatalogue.h"
#include "track/TrackManager.h"
#include "tutorial/FTUEBoostArrow.h"
#include "tutorial/FTUEManager.h"

#include <memory>
#include <utility>

namespace QNScenes {
namespace {

// Designer values: metres, kilograms, seconds, radians where the camera says so, linear RGBA.
namespace Design {
// The player's car. Its top speed stands for the speed upgrade's first level; a flick at the
// reference top speed (90 at level 0) is capped there, and the forward force brings a car back to
// it in about two seconds after a short flick.
constexpr QNGameplay::Car::Tuning CAR_TUNING{
    .force = 160.0f, .topSpeed = 40.0f, .sidewaysGrip = 30.0f, .sidewaysStaticGrip = 80.0f};
constexpr glm::vec3 END_STATE_STEER_POS{0.0f, 0.0f, 100000.0f};
// The car models are about 1 x 2 m and stand on their origin; the body is twice that, standing on
// the car's origin a little below the model's wheels.
constexpr glm::vec3 MODEL_SCALE{2.0f, 2.0f, 2.0f};
constexpr glm::vec3 MODEL_POSITION{0.0f, -0.1f, 0.0f};
constexpr glm::vec4 ARROW_COLOUR{1.0f, 0.95f, 0.30f, 1.0f};
// While the drag is too short for the release to boost: near white, the boost colour still to come.
constexpr glm::vec4 ARROW_TOO_SHORT_COLOUR{0.92f, 0.94f, 1.0f, 1.0f};
constexpr float EXPLOSION_LIFETIME = 1.5f;
constexpr glm::vec3 REAR_WHEELS[]{{-0.8f, -0.08f, -1.3f}, {0.8f, -0.08f, -1.3f}};
constexpr glm::vec3 BOOST_ARROW_POSITION{0.0f, -0.05f, 2.0f};
// The tutorial's guide arrow: flat on the road under the car's own arrow, wider and longer so both
// show, red until the car's arrow lies along it, then green.
constexpr glm::vec3 GUIDE_ARROW_POSITION{0.0f, -0.09f, 0.0f};
constexpr float GUIDE_ARROW_FROM = 2.0f;   // metres ahead of the car, where the shaft starts
constexpr float GUIDE_ARROW_TO = 12.0f;    // the tip
constexpr float GUIDE_ARROW_SHAFT = 0.7f;  // of the length
constexpr float GUIDE_ARROW_SHAFT_WIDTH = 1.4f;
constexpr float GUIDE_ARROW_HEAD_WIDTH = 3.6f;
constexpr glm::vec4 GUIDE_MATCHED_COLOUR{0.25f, 0.95f, 0.40f, 1.0f};
constexpr glm::vec4 GUIDE_UNMATCHED_COLOUR{1.0f, 0.30f, 0.25f, 1.0f};

// Behind the cars: the catalogue's tracks run straight along x = 0 from two nodes before the
// start-line node (at the origin) and the cars start up to 30 m before that node, so the back
// barrier stands further back than the origin.
constexpr glm::vec3 BACK_BARRIER_POSITION{0.0f, 0.0f, -40.0f};
// The barriers at the two ends of the spline.
constexpr glm::vec4 BARRIER_COLOUR{0.85f, 0.85f, 0.85f, 1.0f};
constexpr glm::vec3 BARRIER_SIZE{40.0f, 4.0f, 1.0f};
// Under the whole track, its top just below the road: a car more than 2 m under it has fallen.
constexpr glm::vec3 GROUND_SIZE{50000.0f, 1.0f, 50000.0f};
constexpr glm::vec3 GROUND_CENTRE{0.0f, -1.0f, 0.0f};
// The sea the track stands over, well below the fall-off height so a falling car drops towards it.
constexpr glm::vec3 WATER_SIZE{20000.0f, 0.2f, 20000.0f};
constexpr glm::vec3 WATER_CENTRE{0.0f, -14.0f, 0.0f};
constexpr glm::vec4 WATER_COLOUR{0.10f, 0.62f, 0.78f, 0.9f};

// The camera rig: the start-line pose swings into the race pose when a game starts.
constexpr float FIELD_OF_VIEW = 60.0f;
constexpr glm::vec3 START_LINE_ANGLES{0.25f, 0.0f, 0.0f};
constexpr float START_LINE_DISTANCE = 12.0f;
constexpr glm::vec3 RACE_ANGLES{0.62f, 0.0f, 0.0f};
constexpr float RACE_DISTANCE = 30.0f;
constexpr float START_ROTATION_SPEED = 0.8f;  // the start move takes 1.25 s
constexpr float CAR_TO_CENTRE_OF_ROAD = 0.6f;
constexpr float SHAKE_INTENSITY = 0.4f;
constexpr float SHAKE_TIME = 0.4f;
// The finish: the rig keeps following while the viewing camera swoops along its line of sight
// towards the car (metres forward and up in the rig's frame, over seconds), so the car crossing
// the line fills more of the picture; the pull-out takes it back to the rig's own place.
constexpr float SWOOP_LENGTH = 1.2f;
constexpr float SWOOP_FORWARD = 10.0f;
constexpr float SWOOP_RISE = 1.0f;
constexpr float PULL_OUT_LENGTH = 0.8f;
}  // namespace Design

// A box mesh of its own size, so effects may scale the part's transform freely.
void AddSizedBox(skid::GameObject& parent, const char* name, const glm::vec3& size, const glm::vec3& centre,
                 const glm::vec4& colour) {
    skid::GameObject* part = parent.GetScene().CreateGameObject(name, &parent.GetTransform());
    part->AddComponent<skid::MeshFilter>()->SetSharedMesh(TrackMeshes::Box(size, centre));
    part->AddComponent<skid::MeshRenderer>()->SetColor(colour);
}

skid::GameObject* Barrier(skid::Scene& scene, const char* name) {
    skid::GameObject* barrier = scene.CreateGameObject(name);
    const glm::vec3 centre{0.0f, Design::BARRIER_SIZE.y / 2.0f, 0.0f};
    barrier->AddComponent<skid::MeshFilter>()->SetSharedMesh(TrackMeshes::Box(Design::BARRIER_SIZE, centre));
    barrier->AddComponent<skid::MeshRenderer>()->SetColor(Design::BARRIER_COLOUR);
    auto* collider = barrier->AddComponent<skid::BoxCollider>();
    collider->SetSize(Design::BARRIER_SIZE);
    collider->SetCenter(centre);
    return barrier;
}

QNGameplay::Car* BuildPlayerCar(skid::Scene& scene) {
    skid::GameObject* object = scene.CreateGameObject("PlayerCar");
    object->SetActive(false);
    object->SetTag(QNGameplay::Tags::PLAYER);
    // Opponents and enemies know a car's body by its layer.
    object->SetLayer(QNGameplay::CollisionLayers::CAR_COLLIDER);
    // The body is the one every car has (CarBody).
    CarBody::Apply(*object->AddComponent<skid::BoxCollider>());
    auto* body = object->AddComponent<skid::Rigidbody>();
    CarBody::Apply(*body);
    // The heading is set by the controls; the body never tips or spins of its own.
    body->SetConstraints(skid::FREEZE_ROTATION);

    skid::GameObject* geometry = scene.CreateGameObject("Geometry", &object->GetTransform());
    geometry->GetTransform().SetLocalPosition(Design::MODEL_POSITION);
    geometry->GetTransform().SetLocalScale(Design::MODEL_SCALE);
    skid::GameObject* arrowObject = scene.CreateGameObject("BoostArrow", &object->GetTransform());
    arrowObject->GetTransform().SetLocalPosition(Design::BOOST_ARROW_POSITION);
    AddSizedBox(*arrowObject, "Arrow", {0.8f, 0.05f, 6.0f}, {0.0f, 0.0f, 3.0f}, Design::ARROW_COLOUR);
    std::vector<skid::GameObject*> skidContainers;
    for (const glm::vec3& wheel : Design::REAR_WHEELS) {
        skid::GameObject* container = scene.CreateGameObject("SkidMarks", &object->GetTransform());
        container->GetTransform().SetLocalPosition(wheel);
        skidContainers.push_back(container);
    }

    // The car's looks and its fall before the car, which takes them as they are.
    object->AddComponent<QNGameplay::CarFall>()->SetExplosionTemplate(EXPLOSION);
    auto* visuals = object->AddComponent<QNGameplay::CarVisuals>();
    visuals->SetSkidMarks(skidContainers, SKID_MARK);
    visuals->SetCarGeometryParent(geometry);
    auto* car = object->AddComponent<QNGameplay::Car>();
    car->SetTuning(Design::CAR_TUNING);
    car->SetEndStateSteerPos(Design::END_STATE_STEER_POS);
    auto* arrow = arrowObject->AddComponent<QNGameplay::BoostArrow>();
    arrow->SetColours({.counts = Design::ARROW_COLOUR, .tooShort = Design::ARROW_TOO_SHORT_COLOUR});
    visuals->SetBoostArrow(arrow);
    object->SetActive(true);
    RaceEffects::AddBoostTrail(*object);
    // The first car until the car unlocks say which one the player drives.
    visuals->SetCarVisual(CarTemplateName(CAR_01));
    return car;
}

// The tutorial's manager and its guide arrow, which follows the player's car.
QNGameplay::FTUEManager* BuildTutorial(skid::Scene& scene, QNGameplay::Car& car) {
    skid::GameObject* arrowObject = scene.CreateGameObject("FTUEBoostArrow");
    skid::GameObject* sprite = scene.CreateGameObject("Sprite", &arrowObject->GetTransform());
    sprite->GetTransform().SetLocalPosition(Design::GUIDE_ARROW_POSITION);
    auto* line = sprite->AddComponent<skid::LineRenderer>();
    const float headStart = Design::GUIDE_ARROW_SHAFT;
    line->SetWidthCurve(skid::AnimationCurve::Linear({{0.0f, Design::GUIDE_ARROW_SHAFT_WIDTH},
                                                      {headStart - 0.001f, Design::GUIDE_ARROW_SHAFT_WIDTH},
                                                      {headStart, Design::GUIDE_ARROW_HEAD_WIDTH},
                                                      {1.0f, 0.0f}}));
    const float length = Design::GUIDE_ARROW_TO - Design::GUIDE_ARROW_FROM;
    line->SetPositions({{0.0f, 0.0f, Design::GUIDE_ARROW_FROM},
                        {0.0f, 0.0f, Design::GUIDE_ARROW_FROM + length * (headStart - 0.001f)},
                        {0.0f, 0.0f, Design::GUIDE_ARROW_FROM + length * headStart},
                        {0.0f, 0.0f, Design::GUIDE_ARROW_TO}});
    line->SetColor(Design::GUIDE_UNMATCHED_COLOUR);
    auto* arrow = arrowObject->AddComponent<QNGameplay::FTUEBoostArrow>();
    arrow->SetColours({.matched = Design::GUIDE_MATCHED_COLOUR, .unmatched = Design::GUIDE_UNMATCHED_COLOUR});
    arrow->SetSprite(sprite);
    arrow->SetCar(&car);
    QNGameplay::FTUEManager* manager = QNGameplay::FTUEManager::Instance();
    manager->SetBoostArrow(arrow);
    return manager;
}

// The rig's animator: what the race controller and the car ask of the camera at the start line
// and at the finish. The tracks move the viewing camera within the rig, which the rig's own
// placement leaves alone.
void AddCameraRigStates(skid::GameObject& rig) {
    using Camera = QNGameplay::CameraController;
    using skid::ui::AnimatedProperty;
    const auto ease = [](float from, float to, float length) {
        // Fast at first, settling at the end.
        return skid::AnimationCurve::Linear({{0.0f, from},
                                             {length * 0.3f, from + (to - from) * 0.6f},
                                             {length * 0.6f, from + (to - from) * 0.9f},
                                             {length, to}});
    };
    auto* animator = rig.AddComponent<skid::ui::Animator>();
    const auto rest = skid::AnimationCurve::Linear({{0.0f, 0.0f}, {1.0f, 0.0f}});
    animator->AddState({.name = Camera::STATE_START_LINE,
                        .length = 0.0f,
                        .tracks = {{"Camera", AnimatedProperty::POSITION_Y, rest},
                                   {"Camera", AnimatedProperty::POSITION_Z, rest}}});
    animator->AddState({.name = Camera::STATE_FINISH,
                        .length = Design::SWOOP_LENGTH,
                        .tracks = {{"Camera", AnimatedProperty::POSITION_Y,
                                    ease(0.0f, Design::SWOOP_RISE, Design::SWOOP_LENGTH)},
                                   {"Camera", AnimatedProperty::POSITION_Z,
                                    ease(0.0f, Design::SWOOP_FORWARD, Design::SWOOP_LENGTH)}}});
    animator->AddState({.name = Camera::STATE_PULL_OUT,
                        .length = Design::PULL_OUT_LENGTH,
                        .tracks = {{"Camera", AnimatedProperty::POSITION_Y,
                                    ease(Design::SWOOP_RISE, 0.0f, Design::PULL_OUT_LENGTH)},
                                   {"Camera", AnimatedProperty::POSITION_Z,
                                    ease(Design::SWOOP_FORWARD, 0.0f, Design::PULL_OUT_LENGTH)}}});
}

QNGameplay::CameraController* BuildCamera(skid::Scene& scene, skid::GameObject& player) {
    skid::GameObject* rig = scene.CreateGameObject("RaceCamera");
    rig->SetActive(false);
    skid::GameObject* view = scene.CreateGameObject("Camera", &rig->GetTransform());
    view->AddComponent<skid::Camera>()->SetFieldOfView(Design::FIELD_OF_VIEW);
    view->AddComponent<QNGameplay::CameraAutoFit>();
    auto* shaker = view->AddComponent<QNGameplay::CameraShake>();
    shaker->intensity = Design::SHAKE_INTENSITY;
    shaker->totalTime = Design::SHAKE_TIME;

    auto* camera = rig->AddComponent<QNGameplay::CameraController>();
    QNGameplay::CameraController::Rig pose;
    pose.defaultEulerAngles = Design::START_LINE_ANGLES;
    pose.defaultDistance = Design::START_LINE_DISTANCE;
    pose.defaultEulerAnglesStart = Design::RACE_ANGLES;
    pose.startDistance = Design::RACE_DISTANCE;
    pose.startRotationSpeed = Design::START_ROTATION_SPEED;
    pose.carToCentreOfRoadCameraPos = Design::CAR_TO_CENTRE_OF_ROAD;
    pose.distanceLerpAnim = skid::AnimationCurve::Linear({{0.0f, 0.0f}, {0.3f, 0.15f}, {1.0f, 1.0f}});
    pose.rotationLerpAnim = skid::AnimationCurve::Linear({{0.0f, 0.0f}, {0.5f, 0.6f}, {1.0f, 1.0f}});
    rig->SetActive(true);
    camera->SetRig(pose);
    camera->SetPlayer(&player);
    QNGameplay::GameController::Instance()->SetCameraShaker(shaker);
    AddCameraRigStates(*rig);
    return camera;
}

}  // namespace

void RegisterRaceTemplates(skid::Resources& resources) {
    RegisterCarModels(resources);
    OpponentTemplates::Register(resources);
    EnemyTemplates::Register(resources);
    resources.RegisterTemplate(SKID_MARK, RaceEffects::BuildSkidMark);
    resources.RegisterTemplate(EXPLOSION, [](skid::GameObject& root) {
        RaceEffects::AddExplosionParticles(root);
        root.AddComponent<QNGameplay::ExplosionEffect>()->SetLifetime(Design::EXPLOSION_LIFETIME);
    });
}

RaceObjects BuildRaceObjects(skid::Scene& scene) {
    RegisterRaceTemplates(scene.GetEngine().GetResources());
    RaceObjects made;
    // The car unlocks say which model the player's car wears; a race scene loaded on its own brings them.
    if (!QNGameplay::CarUnlockManager::Find()) {
        RegisterCarUnlockTemplates(scene.GetEngine().GetResources());
        CreateCarUnlockManager(scene);
    }
    made.controller = QNGameplay::GameController::Instance();
    made.track = BuildTrackObjects(scene);
    made.spline = made.track.spline;
    if (made.track.backBarrier)
        made.track.backBarrier->GetTransform().SetLocalPosition(Design::BACK_BARRIER_POSITION);
    made.extruder = made.track.extruder;

    skid::GameObject* ground = scene.CreateGameObject("Ground");
    made.ground = ground->AddComponent<skid::BoxCollider>();
    made.ground->SetSize(Design::GROUND_SIZE);
    made.ground->SetCenter(Design::GROUND_CENTRE);
    // Only a height to fall below: a car that leaves the track drops through it.
    made.ground->SetTrigger(true);
    made.controller->SetGroundCollider(made.ground);
    skid::GameObject* water = scene.CreateGameObject("Water");
    water->AddComponent<skid::MeshFilter>()->SetSharedMesh(
        TrackMeshes::Box(Design::WATER_SIZE, Design::WATER_CENTRE));
    made.water = water->AddComponent<skid::MeshRenderer>();
    made.water->SetColor(Design::WATER_COLOUR);

    made.startLineBarrier = Barrier(scene, "StartLineBarrier");
    made.endBarrier = Barrier(scene, "EndBarrier");
    made.controller->SetBarriers(made.startLineBarrier, made.endBarrier);

    made.car = BuildPlayerCar(scene);
    made.controller->SetCar(made.car);
    made.flick = scene.CreateGameObject("FlickController")->AddComponent<QNGameplay::FlickController>();
    made.flick->SetCar(made.car);

    made.tutorial = BuildTutorial(scene, *made.car);
    made.camera = BuildCamera(scene, made.car->GetGameObject());
    made.controller->SetCameraController(made.camera);
    made.opponents = OpponentTemplates::CreateAICarManager(scene);
    RaceEffects::BuildFinishConfetti(scene);
    return made;
}

void RegisterRaceScene(skid::Resources& resources, const RaceSceneSetup& setup) {
    resources.RegisterScene(RACE_SCENE, [setup](skid::Scene& scene) {
        BuildRaceObjects(scene);
        QNGameplay::TrackManager* tracks = QNGameplay::TrackManager::Instance();
        if (!setup.assetsDirectory.empty())
            tracks->SetCatalogue(QNGameplay::TrackCatalogue::Load(skid::Files(setup.assetsDirectory)));
    });
}

}  // namespace QNScenes
