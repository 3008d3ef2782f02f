#include "scenes/OpponentTemplates.h"

#include "cars/AICarController.h"
#include "cars/AICarManager.h"
#include "cars/Car.h"
#include "cars/CarFall.h"
#include "cars/CarVisuals.h"
#include "cars/CollisionDetector.h"
#include "cars/UnitHUD.h"
#include "gameplay/CollisionLayers.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scenes/CarBody.h"
#include "scenes/CarModels.h"
#include "scenes/RaceScene.h"

#include <fmt/format.h>

#include <array>

namespace QNScenes {
namespace {

using QNGameplay::CollisionLayers;

// Designer values: metres, kilograms, linear RGBA.
namespace Design {
// The body is the player's car's (CarBody); the top speed is the manager's.
constexpr QNGameplay::Car::Tuning CAR_TUNING{
    .force = 160.0f, .topSpeed = 30.0f, .sidewaysGrip = 30.0f, .sidewaysStaticGrip = 80.0f};
constexpr glm::vec3 MODEL_SCALE{2.0f, 2.0f, 2.0f};
constexpr glm::vec3 MODEL_POSITION{0.0f, -0.1f, 0.0f};

// The opponents' paint, one per car model: none of them is a colour the player's cars come in,
// and each stands out from every theme's road surface (saturated hues, not greys or browns that
// sink into asphalt or clay).
constexpr std::array<glm::vec4, 6> CAR_PAINT{{{0.95f, 0.40f, 0.70f, 1.0f},    // pink
                                              {0.60f, 0.85f, 0.10f, 1.0f},    // lime
                                              {0.00f, 0.80f, 0.70f, 1.0f},    // turquoise
                                              {0.60f, 0.05f, 0.40f, 1.0f},    // plum
                                              {0.25f, 0.65f, 1.00f, 1.0f},    // sky blue
                                              {0.12f, 0.16f, 0.55f, 1.0f}}};  // navy
// Karts: a low tray, a seat and four wheels.
constexpr std::array<glm::vec4, 4> KART_PAINT{{{0.85f, 0.10f, 0.55f, 1.0f},
                                               {0.10f, 0.55f, 0.90f, 1.0f},
                                               {0.95f, 0.65f, 0.05f, 1.0f},
                                               {0.30f, 0.75f, 0.35f, 1.0f}}};
constexpr glm::vec3 KART_TRAY{0.9f, 0.12f, 1.6f};
constexpr glm::vec3 KART_SEAT{0.5f, 0.35f, 0.45f};
constexpr glm::vec3 KART_WHEEL{0.2f, 0.3f, 0.3f};
constexpr glm::vec4 KART_SEAT_COLOUR{0.08f, 0.08f, 0.09f, 1.0f};

// The name label: canvas units, white text on one line; a long name shrinks to fit. A label a
// nearer car's label overlaps is dimmed to this alpha.
constexpr glm::vec2 LABEL_SIZE{150.0f, 30.0f};
constexpr int LABEL_FONT_SIZE = 22;
constexpr int LABEL_MIN_FONT_SIZE = 14;
constexpr float LABEL_OVERLAPPED_ALPHA = 0.35f;
constexpr glm::vec4 LABEL_COLOUR{1.0f, 1.0f, 1.0f, 1.0f};
}  // namespace Design

std::string CarModelName(size_t i) {
    return fmt::format("Opponents/Car_{:02}", i + 1);
}
std::string KartModelName(size_t i) {
    return fmt::format("Opponents/Kart_{:02}", i + 1);
}

// The build's car model with its body repainted.
void BuildPaintedCar(skid::GameObject& root, size_t i) {
    BuildCarModelInto(root, CAR_IDS[i]);
    for (skid::Transform* part : root.GetTransform().Children())
        if (part->GetGameObject().GetName() == "Body")
            if (auto* renderer = part->GetGameObject().GetComponent<skid::MeshRenderer>())
                renderer->SetColor(Design::CAR_PAINT[i]);
}

void BuildKart(skid::GameObject& root, size_t i) {
    using namespace Design;
    const float trayY = KART_WHEEL.y * 0.5f;
    AddBox(root, "Body", {0.0f, trayY, 0.0f}, KART_TRAY, KART_PAINT[i]);
    AddBox(root, "Seat", {0.0f, trayY + (KART_TRAY.y + KART_SEAT.y) * 0.5f, -0.2f}, KART_SEAT,
           KART_SEAT_COLOUR);
    const float x = (KART_TRAY.x + KART_WHEEL.x) * 0.5f;
    const float z = KART_TRAY.z * 0.5f - KART_WHEEL.z * 0.5f;
    for (const glm::vec2 corner : {glm::vec2(-x, z), glm::vec2(x, z), glm::vec2(-x, -z), glm::vec2(x, -z)})
        AddBox(root, "Wheel", {corner.x, KART_WHEEL.y * 0.5f, corner.y}, KART_WHEEL, KART_SEAT_COLOUR);
}

void BuildAICar(skid::GameObject& root) {
    using namespace Design;
    skid::Scene& scene = root.GetScene();
    auto* body = root.AddComponent<skid::Rigidbody>();
    CarBody::Apply(*body);
    // The controller sets the heading; the body only tips over in a crash.
    body->SetConstraints(skid::FREEZE_ROTATION);

    skid::GameObject* part = scene.CreateGameObject(CollisionLayers::CAR_COLLIDER_NAME, &root.GetTransform());
    part->SetLayer(CollisionLayers::CAR_COLLIDER);
    CarBody::Apply(*part->AddComponent<skid::BoxCollider>());
    part->AddComponent<QNGameplay::CollisionDetector>();

    skid::GameObject* geometry = scene.CreateGameObject("Geometry", &root.GetTransform());
    geometry->GetTransform().SetLocalPosition(MODEL_POSITION);
    geometry->GetTransform().SetLocalScale(MODEL_SCALE);
    // Worn until the manager hands out a model (and by an opponent whose pool is too small).
    skid::GameObject* model = scene.CreateGameObject("Model", &geometry->GetTransform());
    BuildPaintedCar(*model, 0);

    // The controller first: a car is the player's unless its object carries one.
    root.AddComponent<QNGameplay::AICarController>();
    root.AddComponent<QNGameplay::CarFall>()->SetExplosionTemplate(EXPLOSION);
    root.AddComponent<QNGameplay::CarVisuals>()->SetCarGeometryParent(geometry);
    root.AddComponent<QNGameplay::Car>()->SetTuning(CAR_TUNING);
}

void BuildUnitHUD(skid::GameObject& root) {
    using namespace Design;
    auto* rect = root.AddComponent<skid::ui::RectTransform>();
    rect->SetSizeDelta(LABEL_SIZE);
    root.AddComponent<skid::ui::CanvasGroup>();  // the label fades by it near the HUD
    skid::GameObject* name = root.GetScene().CreateGameObject("Name", &root.GetTransform());
    name->AddComponent<skid::ui::RectTransform>()->StretchToParent();
    auto* text = name->AddComponent<skid::ui::Text>();
    text->SetFontSize(LABEL_FONT_SIZE);
    text->SetWrap(false);
    text->SetResizeTextForBestFit(true);
    text->SetResizeTextMinSize(LABEL_MIN_FONT_SIZE);
    text->SetResizeTextMaxSize(LABEL_FONT_SIZE);
    text->SetColor(LABEL_COLOUR);
    auto* label = root.AddComponent<QNGameplay::UnitHUD>();
    label->SetNameText(text);
    label->SetOverlappedAlpha(LABEL_OVERLAPPED_ALPHA);
}

}  // namespace

std::vector<glm::vec4> OpponentTemplates::BodyPaints() {
    std::vector<glm::vec4> paints(Design::CAR_PAINT.begin(), Design::CAR_PAINT.end());
    paints.insert(paints.end(), Design::KART_PAINT.begin(), Design::KART_PAINT.end());
    return paints;
}

std::vector<std::string> OpponentTemplates::CarModels() {
    std::vector<std::string> names;
    for (size_t i = 0; i < Design::CAR_PAINT.size(); ++i) names.push_back(CarModelName(i));
    return names;
}

std::vector<std::string> OpponentTemplates::KartModels() {
    std::vector<std::string> names;
    for (size_t i = 0; i < Design::KART_PAINT.size(); ++i) names.push_back(KartModelName(i));
    return names;
}

void OpponentTemplates::Register(skid::Resources& resources) {
    for (size_t i = 0; i < Design::CAR_PAINT.size(); ++i)
        resources.RegisterTemplate(CarModelName(i),
                                   [i](skid::GameObject& root) { BuildPaintedCar(root, i); });
    for (size_t i = 0; i < Design::KART_PAINT.size(); ++i)
        resources.RegisterTemplate(KartModelName(i), [i](skid::GameObject& root) { BuildKart(root, i); });
    resources.RegisterTemplate(AI_CAR, BuildAICar);
    resources.RegisterTemplate(UNIT_HUD, BuildUnitHUD);
}

QNGameplay::AICarManager* OpponentTemplates::CreateAICarManager(skid::Scene& scene) {
    Register(scene.GetEngine().GetResources());
    QNGameplay::AICarManager* manager = QNGameplay::AICarManager::Instance();
    manager->SetAICarTemplate(AI_CAR);
    manager->SetCarPools(CarModels(), KartModels());
    manager->SetUserNameTemplate(UNIT_HUD);
    return manager;
}

}  // namespace QNScenes
