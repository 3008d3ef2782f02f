/*
 * Assembles the enemy, its burst and its spawner from code, and registers a builder function for
 * each under a template path. The three are linked by path and not by pointer: the spawner is
 * given the enemy's path, and the enemy the burst's. A changed path constant therefore reaches
 * both the registration and the template that refers to it.
 */
#include "scenes/EnemyTemplates.h"

#include "cars/ExplosionEffect.h"
#include "gameplay/CollisionLayers.h"
#include "hazards/Enemy.h"
#include "hazards/EnemySpawner.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "scenes/TrackMeshes.h"

namespace QNScenes {
namespace {

// Designer values: metres, kilograms, newtons, linear RGBA. The enemy stands on its origin.
namespace Design {
// With the tuning's 80 newtons, 4 kilograms give 20 metres per second squared before drag and
// grip.
constexpr float MASS = 4.0f;
constexpr float DRAG = 0.2f;
// Quick off the mark but slower than a racing car, so the player can leave it behind.
constexpr QNGameplay::Enemy::Tuning TUNING{
    .force = 80.0f, .topSpeed = 18.0f, .sidewaysGrip = 10.0f, .sidewaysStaticGrip = 30.0f};
constexpr glm::vec3 SIZE{1.4f, 0.8f, 1.8f};
constexpr glm::vec4 BODY_COLOUR{0.20f, 0.20f, 0.22f, 1.0f};
constexpr glm::vec3 EYE_SIZE{0.9f, 0.2f, 0.2f};
constexpr glm::vec4 EYE_COLOUR{1.0f, 0.1f, 0.1f, 1.0f};
constexpr glm::vec3 BURST_SIZE{2.5f, 2.5f, 2.5f};
constexpr glm::vec4 BURST_COLOUR{0.95f, 0.25f, 0.05f, 1.0f};
constexpr float BURST_LIFETIME = 1.0f;
}  // namespace Design

// The centre goes into the mesh, not into the child's transform, which stays as created. A part is
// visual only; the enemy's collider sits on the root.
void Part(skid::GameObject& parent, const char* name, const glm::vec3& size, const glm::vec3& centre,
          const glm::vec4& colour) {
    skid::GameObject* part = parent.GetScene().CreateGameObject(name, &parent.GetTransform());
    part->AddComponent<skid::MeshFilter>()->SetSharedMesh(TrackMeshes::Box(size, centre));
    part->AddComponent<skid::MeshRenderer>()->SetColor(colour);
}

void BuildEnemy(skid::GameObject& root) {
    using namespace Design;
    root.SetLayer(QNGameplay::CollisionLayers::ENEMY);
    const glm::vec3 centre{0.0f, SIZE.y / 2.0f, 0.0f};
    Part(root, "Body", SIZE, centre, BODY_COLOUR);
    // At 0.56 up and 0.9 forward, the bar is centred on the front face: it reaches from 0.8 to
    // 1.0, so half its depth shows. The collider ends at 0.9 and leaves that half out.
    Part(root, "Eyes", EYE_SIZE, {0.0f, SIZE.y * 0.7f, SIZE.z / 2.0f}, EYE_COLOUR);
    auto* collider = root.AddComponent<skid::BoxCollider>();
    collider->SetSize(SIZE);
    collider->SetCenter(centre);
    auto* body = root.AddComponent<skid::Rigidbody>();
    body->SetMass(MASS);
    body->SetDrag(DRAG);
    // It turns by setting its heading; it tips over only when it dies.
    body->SetConstraints(skid::FREEZE_ROTATION);
    auto* enemy = root.AddComponent<QNGameplay::Enemy>();
    enemy->SetTuning(TUNING);
    enemy->SetBurstEffect(EnemyTemplates::ENEMY_BURST);
}

void BuildBurst(skid::GameObject& root) {
    using namespace Design;
    // Centred on the origin, unlike the enemy's body, so the flash reaches 1.25 metres below it as
    // well as above.
    Part(root, "Flash", BURST_SIZE, glm::vec3(0.0f), BURST_COLOUR);
    root.AddComponent<QNGameplay::ExplosionEffect>()->SetLifetime(BURST_LIFETIME);
}

void BuildSpawner(skid::GameObject& root) {
    root.AddComponent<QNGameplay::EnemySpawner>()->SetEnemyTemplate(EnemyTemplates::ENEMY);
}

}  // namespace

void EnemyTemplates::Register(skid::Resources& resources) {
    resources.RegisterTemplate(ENEMY, BuildEnemy);
    resources.RegisterTemplate(ENEMY_BURST, BuildBurst);
    resources.RegisterTemplate(ENEMY_SPAWNER, BuildSpawner);
}

}  // namespace QNScenes
