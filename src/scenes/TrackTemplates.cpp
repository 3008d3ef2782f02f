/*
 * Builds the track's props from simple meshes and colliders, and ties one builder function to each
 * template name. Each builder is handed a root object and fills it in: drawn pieces become
 * coloured children through Part, while an obstacle's collider, body and gameplay component go on
 * the root itself. The jump nests deeper, with a start and an end object that its flight runs
 * between. Sizes come from the Design constants, and collider centres are derived from them so
 * that the drawn and the solid shape both stand on the origin.
 */
#include "scenes/TrackTemplates.h"

#include "cars/ExplosionEffect.h"
#include "hazards/Crate.h"
#include "hazards/Jump.h"
#include "hazards/JumpStart.h"
#include "hazards/Obstacle.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "scenes/RaceEffects.h"
#include "scenes/TrackMeshes.h"

namespace QNScenes {
namespace {

using QNGameplay::Obstacle;

// Designer values: metres, kilograms, linear RGBA. Every object stands on its origin.
namespace Design {
// Shapes only the drawn barrel and cone; they collide as a capsule and a box, so changing it
// leaves the physics alone.
constexpr int ROUND_SIDES = 12;

constexpr float BARREL_RADIUS = 1.6f;
constexpr float BARREL_HEIGHT = 3.2f;
constexpr float BARREL_MASS = 60.0f;
constexpr glm::vec4 BARREL_COLOUR{0.80f, 0.16f, 0.10f, 1.0f};

constexpr float CONE_RADIUS = 1.5f;
constexpr float CONE_HEIGHT = 3.0f;
// The lightest of the three obstacles, so the same push sends a cone off faster than a crate or a
// barrel.
constexpr float CONE_MASS = 8.0f;
constexpr glm::vec4 CONE_COLOUR{1.00f, 0.45f, 0.05f, 1.0f};

constexpr float CRATE_SIZE = 3.2f;
constexpr float CRATE_MASS = 30.0f;
constexpr glm::vec4 CRATE_COLOUR{0.62f, 0.42f, 0.20f, 1.0f};
constexpr float CRATE_COINS_SIZE = 1.0f;
// The height of the box's centre: with a size of 1 it spans 4.0 to 5.0 m, which leaves 0.8 m of
// air above the 3.2 m crate.
constexpr float CRATE_COINS_HEIGHT = 4.5f;
constexpr glm::vec4 COIN_COLOUR{1.00f, 0.84f, 0.10f, 1.0f};
// How long a crate's burst effect (its splinters and flying coins) lasts.
constexpr float CRATE_BURST_LIFETIME = 1.0f;

// The ramp under the take-off point, rising towards the landing.
constexpr float RAMP_WIDTH = 10.0f;
// With the length below, this makes a slope of 1 in 4, about 14 degrees.
constexpr float RAMP_HEIGHT = 3.0f;
constexpr float RAMP_LENGTH = 12.0f;
constexpr int RAMP_SEGMENTS = 8;
constexpr glm::vec4 RAMP_COLOUR{0.95f, 0.85f, 0.15f, 1.0f};
constexpr glm::vec4 RAMP_STRIPE_COLOUR{0.90f, 0.22f, 0.12f, 1.0f};
constexpr glm::vec4 RAMP_FRAME_COLOUR{0.30f, 0.32f, 0.38f, 1.0f};
constexpr float LANDING_MARK_SIZE = 1.0f;
// The trigger at the ramp's foot, wider than the ramp by more than a car turned across its lane,
// so a car that would clip the ramp's side flies instead.
constexpr glm::vec3 JUMP_TRIGGER_SIZE{15.0f, 4.0f, 3.0f};
// In the start object's space the trigger covers x from -7.5 to 7.5, y from 0 to 4 and z from -2
// to 1, so it rests on the road and reaches 2.5 m past the ramp on either side.
constexpr glm::vec3 JUMP_TRIGGER_CENTRE{0.0f, 2.0f, -0.5f};
// The flight: 40 m/s from take-off to landing (1 s over the catalogue's 40 m jumps), over
// the ramp's top and down to the road. Heights are metres above the world's zero, the road's level.
constexpr float JUMP_SPEED = 40.0f;
constexpr float JUMP_HEIGHT = 1.0f;
// Output equals input between the two keys, for example 0.25 gives 0.25, so progress is even over
// the whole flight.
inline skid::AnimationCurve JumpSpeedCurve() {
    return skid::AnimationCurve::Linear({{0.0f, 0.0f}, {1.0f, 1.0f}});
}
// Straight lines between the keys: 0.225 lies midway between 3.0 and 5.0 and gives 4.0. The curve
// starts at 0.5 but must end at 0, the road's level.
inline skid::AnimationCurve JumpHeightCurve() {
    return skid::AnimationCurve::Linear(
        {{0.0f, 0.5f}, {0.15f, 3.0f}, {0.3f, 5.0f}, {0.5f, 6.0f}, {0.7f, 5.0f}, {0.85f, 3.0f}, {1.0f, 0.0f}});
}

// Drawn for a track 40 m wide (the finishing line is scaled by width x 0.025).
constexpr float FINISH_HALF_SPAN = 20.0f;
// Each post is centred on an end of the span, so it stands from 19.4 to 20.6 m out.
constexpr float FINISH_POST_SIZE = 1.2f;
constexpr float FINISH_POST_HEIGHT = 14.0f;
constexpr float FINISH_BANNER_HEIGHT = 3.0f;
constexpr float FINISH_STRIPE_DEPTH = 3.0f;
constexpr glm::vec4 FINISH_POST_COLOUR{0.15f, 0.15f, 0.18f, 1.0f};
constexpr glm::vec4 FINISH_BANNER_COLOUR{0.95f, 0.95f, 0.95f, 1.0f};
}  // namespace Design

// Adds a child that is only drawn. It gets no collider, so whoever calls this must give the prop
// its solid shape separately. The child is returned for callers that need to refer to it later, as
// the crate does with its coins.
skid::GameObject* Part(skid::GameObject& parent, const char* name, std::shared_ptr<const skid::Mesh> mesh,
                       const glm::vec4& colour) {
    skid::GameObject* part = parent.GetScene().CreateGameObject(name, &parent.GetTransform());
    part->AddComponent<skid::MeshFilter>()->SetSharedMesh(std::move(mesh));
    part->AddComponent<skid::MeshRenderer>()->SetColor(colour);
    return part;
}

// A prop at rest on the road sleeps until a car (or something moving under it) wakes it.
void Body(skid::GameObject& root, float mass) {
    auto* body = root.AddComponent<skid::Rigidbody>();
    body->SetMass(mass);
    body->SetCanSleep(true);
}

// Collider, body and obstacle component share the root, so physics moves the root and the drawn
// child follows through its parent transform.
void BuildBarrel(skid::GameObject& root) {
    using namespace Design;
    Part(root, "Mesh", TrackMeshes::Cylinder(BARREL_RADIUS, BARREL_HEIGHT, ROUND_SIDES), BARREL_COLOUR);
    auto* collider = root.AddComponent<skid::CapsuleCollider>();
    collider->SetRadius(BARREL_RADIUS);
    collider->SetHeight(BARREL_HEIGHT);
    // Raised by half the height; centred on the origin, the capsule would start half sunk in the
    // road.
    collider->SetCenter({0.0f, BARREL_HEIGHT / 2.0f, 0.0f});
    Body(root, BARREL_MASS);
    root.AddComponent<Obstacle>(Obstacle::Type::BARREL);
}

void BuildCone(skid::GameObject& root) {
    using namespace Design;
    Part(root, "Mesh", TrackMeshes::Cone(CONE_RADIUS, CONE_HEIGHT, ROUND_SIDES), CONE_COLOUR);
    auto* collider = root.AddComponent<skid::BoxCollider>();
    // The box is 2.1 m square. As 1.4 is just under the square root of two, its corners lie about
    // 1.48 m from the axis, within the base circle of 1.5 m.
    collider->SetSize({CONE_RADIUS * 1.4f, CONE_HEIGHT, CONE_RADIUS * 1.4f});
    collider->SetCenter({0.0f, CONE_HEIGHT / 2.0f, 0.0f});
    Body(root, CONE_MASS);
    root.AddComponent<Obstacle>(Obstacle::Type::CONE);
}

void BuildCrate(skid::GameObject& root) {
    using namespace Design;
    // Mesh and collider take the same size and centre, so the crate is solid exactly where it is
    // drawn.
    const glm::vec3 size(CRATE_SIZE);
    const glm::vec3 centre(0.0f, CRATE_SIZE / 2.0f, 0.0f);
    Part(root, "Mesh", TrackMeshes::Box(size, centre), CRATE_COLOUR);
    // Kept as a separate object so the crate component can be given it. It has no collider and
    // adds nothing to the crate's solid shape.
    skid::GameObject* coins =
        Part(root, "Coins", TrackMeshes::Box(glm::vec3(CRATE_COINS_SIZE), {0.0f, CRATE_COINS_HEIGHT, 0.0f}),
             COIN_COLOUR);
    auto* collider = root.AddComponent<skid::BoxCollider>();
    collider->SetSize(size);
    collider->SetCenter(centre);
    Body(root, CRATE_MASS);
    root.AddComponent<Obstacle>(Obstacle::Type::CRATE);
    auto* crate = root.AddComponent<QNGameplay::Crate>();
    crate->SetCoins(coins);
    // The burst is passed by template name, so it must stay the name under which Register adds
    // BuildCrateBurst.
    crate->SetBurstEffect(TrackTemplates::CRATE_BURST);
}

void BuildCrateBurst(skid::GameObject& root) {
    using namespace Design;
    RaceEffects::AddCrateBurstParticles(root);
    root.AddComponent<QNGameplay::ExplosionEffect>()->SetLifetime(CRATE_BURST_LIFETIME);
}

// Start and End are siblings under the root, and neither is positioned here. The ramp and the
// trigger hang under Start, so moving Start carries both along, while moving End shifts only the
// landing and its mark.
void BuildJump(skid::GameObject& root) {
    using namespace Design;
    skid::Scene& scene = root.GetScene();
    skid::GameObject* start = scene.CreateGameObject("Start", &root.GetTransform());
    // The ramp collides as a plain wedge; what is drawn is the striped kicker over it.
    skid::GameObject* ramp = scene.CreateGameObject("Ramp", &start->GetTransform());
    ramp->AddComponent<skid::MeshCollider>()->SetSharedMesh(
        TrackMeshes::Wedge(RAMP_WIDTH, RAMP_HEIGHT, RAMP_LENGTH));
    const TrackMeshes::RampShape shape =
        TrackMeshes::Ramp(RAMP_WIDTH, RAMP_HEIGHT, RAMP_LENGTH, RAMP_SEGMENTS);
    // A part has a single colour, so the striped ramp is drawn as three meshes.
    Part(*ramp, "Surface", shape.evenBands, RAMP_COLOUR);
    Part(*ramp, "Stripes", shape.oddBands, RAMP_STRIPE_COLOUR);
    Part(*ramp, "Frame", shape.frame, RAMP_FRAME_COLOUR);
    skid::GameObject* end = scene.CreateGameObject("End", &root.GetTransform());
    Part(*end, "Mark", TrackMeshes::Box(glm::vec3(LANDING_MARK_SIZE), glm::vec3(0.0f)), RAMP_COLOUR);
    auto* jump = root.AddComponent<QNGameplay::Jump>();
    jump->SetEnds(&start->GetTransform(), &end->GetTransform());
    jump->SetFlight({JUMP_SPEED, JUMP_HEIGHT, JumpSpeedCurve(), JumpHeightCurve()});

    skid::GameObject* trigger = scene.CreateGameObject("JumpStart", &start->GetTransform());
    auto* box = trigger->AddComponent<skid::BoxCollider>();
    box->SetSize(JUMP_TRIGGER_SIZE);
    box->SetCenter(JUMP_TRIGGER_CENTRE);
    // A solid box here would be a wall 4 m high across the foot of the ramp.
    box->SetTrigger(true);
    trigger->AddComponent<QNGameplay::JumpStart>()->SetJump(jump);
}

// Nothing here has a collider, so posts, banner and stripe are only drawn.
void BuildFinishingLine(skid::GameObject& root) {
    using namespace Design;
    const glm::vec3 post(FINISH_POST_SIZE, FINISH_POST_HEIGHT, FINISH_POST_SIZE);
    for (float side : {-1.0f, 1.0f})
        Part(root, side < 0.0f ? "PostLeft" : "PostRight",
             TrackMeshes::Box(post, {side * FINISH_HALF_SPAN, FINISH_POST_HEIGHT / 2.0f, 0.0f}),
             FINISH_POST_COLOUR);
    // Centred at 12.5 m, the banner fills 11 to 14 m: flush with the post tops, with 11 m of
    // clearance below.
    Part(root, "Banner",
         TrackMeshes::Box({2.0f * FINISH_HALF_SPAN, FINISH_BANNER_HEIGHT, FINISH_POST_SIZE / 2.0f},
                          {0.0f, FINISH_POST_HEIGHT - FINISH_BANNER_HEIGHT / 2.0f, 0.0f}),
         FINISH_BANNER_COLOUR);
    // Spans 0.005 to 0.055 m in height. The small gap keeps its underside off the road surface.
    Part(root, "Stripe",
         TrackMeshes::Box({2.0f * FINISH_HALF_SPAN, 0.05f, FINISH_STRIPE_DEPTH}, {0.0f, 0.03f, 0.0f}),
         FINISH_BANNER_COLOUR);
}

}  // namespace

void TrackTemplates::Register(skid::Resources& resources) {
    // A spline node needs nothing added, but its name still has to be registered like the others.
    resources.RegisterTemplate(SPLINE_NODE, [](skid::GameObject&) {});
    resources.RegisterTemplate(BARREL, BuildBarrel);
    resources.RegisterTemplate(CONE, BuildCone);
    resources.RegisterTemplate(CRATE, BuildCrate);
    resources.RegisterTemplate(CRATE_BURST, BuildCrateBurst);
    resources.RegisterTemplate(JUMP, BuildJump);
    resources.RegisterTemplate(FINISHING_LINE, BuildFinishingLine);
}

}  // namespace QNScenes
