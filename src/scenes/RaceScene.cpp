#include "scenes/RaceScene.h"

#include "camera/CameraAutoFit.h"
#include "camera/CameraController.h"
#include "camera/CameraShake.h"
#include "cars/BoostArrow.h"
#include "cars/Car.h"
#include "cars/ExplosionEffect.h"
#include "cars/FlickController.h"
#include "platform/engine/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/spline/Spline.h"
#include "platform/spline/SplineExtruder.h"
#include "platform/storage/Files.h"
#include "race/GameController.h"
#include "track/TrackCatalogue.h"
#include "track/TrackManager.h"

#include <memory>
#include <utility>

namespace QNScenes {
namespace {

// Designer values: metres, kilograms, seconds, radians where the camera says so, linear RGBA.
namespace Design {
// The player's car. Its top speed stands for the speed upgrade's first level; a flick at the
// reference top speed (90 at level 0) is capped there, and the forward force brings a car back to
// it in about two seconds after a short flick.
constexpr float CAR_MASS = 10.0f;
constexpr float CAR_DRAG = 0.1f;
constexpr float CAR_ANGULAR_DRAG = 5.0f;
constexpr QNGameplay::Car::Tuning CAR_TUNING{
    .force = 160.0f, .topSpeed = 40.0f, .sidewaysGrip = 30.0f, .sidewaysStaticGrip = 80.0f};
constexpr glm::vec3 CAR_SIZE{2.0f, 1.0f, 4.0f};
constexpr float CAR_FRICTION = 0.0f;  // the grip model holds the car, not the surface
constexpr glm::vec3 END_STATE_STEER_POS{0.0f, 0.0f, 100000.0f};
constexpr glm::vec4 CAR_BODY_COLOUR{0.95f, 0.45f, 0.10f, 1.0f};
constexpr glm::vec4 CAR_CABIN_COLOUR{0.15f, 0.18f, 0.22f, 1.0f};
constexpr glm::vec4 WHEEL_COLOUR{0.08f, 0.08f, 0.08f, 1.0f};
constexpr glm::vec4 ARROW_COLOUR{1.0f, 0.95f, 0.30f, 1.0f};
constexpr glm::vec4 SKID_COLOUR{0.05f, 0.05f, 0.05f, 1.0f};
constexpr glm::vec4 EXPLOSION_COLOUR{1.0f, 0.55f, 0.10f, 1.0f};
constexpr float EXPLOSION_LIFETIME = 1.5f;
constexpr glm::vec3 REAR_WHEELS[]{{-0.8f, -0.45f, -1.3f}, {0.8f, -0.45f, -1.3f}};

// The track until it is built from the catalogue: a flat road with low side walls.
constexpr float TRACK_WIDTH = 25.0f;
constexpr float WALL_HEIGHT = 1.0f;
constexpr glm::vec4 ROAD_COLOUR{0.22f, 0.23f, 0.26f, 1.0f};
constexpr glm::vec4 BARRIER_COLOUR{0.85f, 0.85f, 0.85f, 1.0f};
constexpr glm::vec3 BARRIER_SIZE{40.0f, 4.0f, 1.0f};
// Under the whole track, its top just below the road: a car more than 2 m under it has fallen.
constexpr glm::vec3 GROUND_SIZE{50000.0f, 1.0f, 50000.0f};
constexpr glm::vec3 GROUND_CENTRE{0.0f, -1.0f, 0.0f};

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
}  // namespace Design

std::shared_ptr<const skid::Mesh> BoxMesh(const glm::vec3& size, const glm::vec3& centre = glm::vec3(0.0f)) {
    auto mesh = std::make_shared<skid::Mesh>();
    const glm::vec3 h = size * 0.5f;
    // Each face has its own four corners, so the edges stay hard.
    const glm::vec3 axes[3]{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f}) {
            const glm::vec3 n = axes[axis] * side;
            const glm::vec3 u = axes[(axis + 1) % 3];
            const glm::vec3 v = axes[(axis + 2) % 3];
            const auto base = static_cast<uint32_t>(mesh->positions.size());
            for (auto [a, b] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}})
                mesh->positions.push_back(centre + (n + u * a + v * b) * h);
            if (side > 0.0f)
                mesh->indices.insert(mesh->indices.end(),
                                     {base, base + 1, base + 2, base, base + 2, base + 3});
            else
                mesh->indices.insert(mesh->indices.end(),
                                     {base, base + 2, base + 1, base, base + 3, base + 2});
        }
    mesh->RecalculateNormals();
    return mesh;
}

void AddBox(skid::GameObject& parent, const char* name, const glm::vec3& size, const glm::vec3& centre,
            const glm::vec4& colour) {
    skid::GameObject* part = parent.GetScene().CreateGameObject(name, &parent.GetTransform());
    part->AddComponent<skid::MeshFilter>()->SetSharedMesh(BoxMesh(size, centre));
    part->AddComponent<skid::MeshRenderer>()->SetColor(colour);
}

skid::ExtrusionModule Road() {
    skid::ExtrusionModule road;
    road.crossSection = {{-0.5f, 0.0f}, {0.5f, 0.0f}};
    road.scale = {Design::TRACK_WIDTH, 1.0f};
    return road;
}

skid::ExtrusionModule Wall(float side) {
    skid::ExtrusionModule wall;
    // Facing the road: walked upwards on the right, downwards on the left.
    const float x = 0.5f * side;
    const float h = Design::WALL_HEIGHT;
    wall.crossSection =
        side > 0.0f ? std::vector<glm::vec2>{{x, 0.0f}, {x, h}} : std::vector<glm::vec2>{{x, h}, {x, 0.0f}};
    wall.scale = {Design::TRACK_WIDTH, 1.0f};
    return wall;
}

void BuildTrack(skid::Scene& scene, RaceObjects& made) {
    skid::GameObject* splineObject = scene.CreateGameObject("TrackSpline");
    made.spline = splineObject->AddComponent<skid::Spline>();

    skid::GameObject* surface = scene.CreateGameObject("TrackSurface");
    surface->SetTag("Track");
    made.extruder = surface->AddComponent<skid::SplineExtruder>();
    made.extruder->SetSpline(made.spline);
    made.extruder->SetModules({Road()});
    surface->AddComponent<skid::MeshFilter>();
    surface->AddComponent<skid::MeshRenderer>()->SetColor(Design::ROAD_COLOUR);
    surface->AddComponent<skid::MeshCollider>();

    skid::GameObject* walls = scene.CreateGameObject("Walls");
    walls->SetTag(QNGameplay::Car::WALL_TAG);
    auto* wallExtruder = walls->AddComponent<skid::SplineExtruder>();
    wallExtruder->SetSpline(made.spline);
    wallExtruder->SetModules({Wall(-1.0f), Wall(1.0f)});
    walls->AddComponent<skid::MeshFilter>();
    walls->AddComponent<skid::MeshRenderer>()->SetColor(Design::BARRIER_COLOUR);
    walls->AddComponent<skid::MeshCollider>();
}

skid::GameObject* Barrier(skid::Scene& scene, const char* name) {
    skid::GameObject* barrier = scene.CreateGameObject(name);
    const glm::vec3 centre{0.0f, Design::BARRIER_SIZE.y / 2.0f, 0.0f};
    barrier->AddComponent<skid::MeshFilter>()->SetSharedMesh(BoxMesh(Design::BARRIER_SIZE, centre));
    barrier->AddComponent<skid::MeshRenderer>()->SetColor(Design::BARRIER_COLOUR);
    auto* collider = barrier->AddComponent<skid::BoxCollider>();
    collider->SetSize(Design::BARRIER_SIZE);
    collider->SetCenter(centre);
    return barrier;
}

QNGameplay::Car* BuildPlayerCar(skid::Scene& scene) {
    skid::GameObject* object = scene.CreateGameObject("PlayerCar");
    object->SetActive(false);
    object->SetTag(QNGameplay::Car::PLAYER_TAG);
    auto* collider = object->AddComponent<skid::BoxCollider>();
    collider->SetSize(Design::CAR_SIZE);
    collider->SetFriction(Design::CAR_FRICTION);
    auto* body = object->AddComponent<skid::Rigidbody>();
    body->SetMass(Design::CAR_MASS);
    body->SetDrag(Design::CAR_DRAG);
    body->SetAngularDrag(Design::CAR_ANGULAR_DRAG);
    // The heading is set by the controls; the body never tips or spins of its own.
    body->SetConstraints(skid::FREEZE_ROTATION);

    skid::GameObject* geometry = scene.CreateGameObject("Geometry", &object->GetTransform());
    skid::GameObject* arrowObject = scene.CreateGameObject("BoostArrow", &object->GetTransform());
    arrowObject->GetTransform().SetLocalPosition({0.0f, -0.4f, Design::CAR_SIZE.z / 2.0f});
    AddBox(*arrowObject, "Arrow", {0.8f, 0.05f, 6.0f}, {0.0f, 0.0f, 3.0f}, Design::ARROW_COLOUR);
    std::vector<skid::GameObject*> skidContainers;
    for (const glm::vec3& wheel : Design::REAR_WHEELS) {
        skid::GameObject* container = scene.CreateGameObject("SkidMarks", &object->GetTransform());
        container->GetTransform().SetLocalPosition(wheel);
        skidContainers.push_back(container);
    }

    auto* car = object->AddComponent<QNGameplay::Car>();
    car->SetTuning(Design::CAR_TUNING);
    car->SetEndStateSteerPos(Design::END_STATE_STEER_POS);
    car->SetExplosionTemplate(EXPLOSION);
    car->SetSkidMarks(skidContainers, SKID_MARK);
    car->SetCarGeometryParent(geometry);
    car->SetBoostArrow(arrowObject->AddComponent<QNGameplay::BoostArrow>());
    object->SetActive(true);
    car->SetCarVisual(PLAYER_CAR_MODEL);
    return car;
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
    return camera;
}

}  // namespace

void RegisterRaceTemplates(skid::Resources& resources) {
    resources.RegisterTemplate(PLAYER_CAR_MODEL, [](skid::GameObject& root) {
        AddBox(root, "Body", {1.9f, 0.6f, 3.9f}, {0.0f, -0.1f, 0.0f}, Design::CAR_BODY_COLOUR);
        AddBox(root, "Cabin", {1.5f, 0.45f, 1.8f}, {0.0f, 0.42f, -0.3f}, Design::CAR_CABIN_COLOUR);
        for (float x : {-1.0f, 1.0f})
            for (float z : {-1.3f, 1.3f})
                AddBox(root, "Wheel", {0.3f, 0.7f, 0.7f}, {x, -0.15f, z}, Design::WHEEL_COLOUR);
    });
    resources.RegisterTemplate(SKID_MARK, [](skid::GameObject& root) {
        AddBox(root, "Mark", {0.3f, 0.02f, 1.0f}, glm::vec3(0.0f), Design::SKID_COLOUR);
    });
    resources.RegisterTemplate(EXPLOSION, [](skid::GameObject& root) {
        AddBox(root, "Flash", glm::vec3(4.0f), glm::vec3(0.0f), Design::EXPLOSION_COLOUR);
        root.AddComponent<QNGameplay::ExplosionEffect>()->SetLifetime(Design::EXPLOSION_LIFETIME);
    });
}

RaceObjects BuildRaceObjects(skid::Scene& scene) {
    RegisterRaceTemplates(scene.GetEngine().GetResources());
    RaceObjects made;
    made.controller = QNGameplay::GameController::Instance();
    BuildTrack(scene, made);
    made.controller->SetTrackSpline(made.spline);
    made.controller->SetTrackExtruder(made.extruder);

    skid::GameObject* ground = scene.CreateGameObject("Ground");
    made.ground = ground->AddComponent<skid::BoxCollider>();
    made.ground->SetSize(Design::GROUND_SIZE);
    made.ground->SetCenter(Design::GROUND_CENTRE);
    // Only a height to fall below: a car that leaves the track drops through it.
    made.ground->SetTrigger(true);
    made.controller->SetGroundCollider(made.ground);

    made.startLineBarrier = Barrier(scene, "StartLineBarrier");
    made.endBarrier = Barrier(scene, "EndBarrier");
    made.controller->SetBarriers(made.startLineBarrier, made.endBarrier);

    made.car = BuildPlayerCar(scene);
    made.controller->SetCar(made.car);
    made.flick = scene.CreateGameObject("FlickController")->AddComponent<QNGameplay::FlickController>();
    made.flick->SetCar(made.car);

    made.camera = BuildCamera(scene, made.car->GetGameObject());
    made.controller->SetCameraController(made.camera);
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
