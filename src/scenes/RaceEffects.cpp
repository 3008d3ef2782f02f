/*
 * Builds the race's particle effects and skid marks from fixed designer settings. The Design
 * functions each return a fresh settings value, and the Emitter helper turns one into a named
 * child object at a local position with a ParticleEmitter on it. The public functions attach these
 * children to the car, burst or explosion they are given, and add a companion component where an
 * effect needs steering. The finish confetti differs: it is an object of its own in the scene,
 * placed by its FinishConfetti component. Nothing is kept here between calls.
 */
#include "scenes/RaceEffects.h"

#include "cars/BoostTrail.h"
#include "cars/SkidMark.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/particles/ParticleViewportTarget.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "race/FinishConfetti.h"

namespace QNScenes {
namespace {

using Settings = skid::ParticleEmitter::Settings;

// Designer values: metres, seconds (scaled), metres per second, linear RGBA. Each effect has a seed
// of its own, so it looks the same every time and never draws from the game's random stream.
namespace Design {
constexpr glm::vec3 BOOST_TRAIL_POSITION{0.0f, 0.35f, -2.0f};  // behind the car's tail
// One play emits 200 x 0.45 = 90 particles, so the cap of 96 never cuts the trail short. The last
// of them is gone about 0.45 + 0.43 = 0.88 seconds after the start.
Settings BoostTrail() {
    Settings s;
    s.rate = 200.0f;
    s.duration = 0.45f;
    s.maxParticles = 96;
    s.lifetime = 0.35f;
    s.lifetimeSpread = 0.08f;
    s.positionSpread = {0.55f, 0.1f, 0.3f};
    s.velocity = {0.0f, 0.8f, -2.0f};
    s.velocitySpread = {0.4f, 0.3f, 0.4f};
    s.startSize = 0.75f;
    s.endSize = 0.05f;
    s.startColor = {1.0f, 0.97f, 0.75f, 0.9f};
    s.endColor = {1.0f, 0.65f, 0.25f, 0.0f};
    // The BoostTrail component starts the emitter on a flick; without this line the trail would
    // also show at the start line.
    s.playOnStart = false;
    s.seed = 11;
    return s;
}

QNGameplay::SkidMark::Look SkidMark() {
    QNGameplay::SkidMark::Look look;
    look.width = 0.4f;
    look.colour = {0.04f, 0.04f, 0.05f, 0.75f};
    look.minSlide = 3.0f;
    look.spacing = 0.4f;
    // At 0.4 metres between points, 240 points make a strip of about 96 metres.
    look.maxPoints = 240;
    // Together with fadeTime this gives a mark that was left behind about 4 + 2 = 6 seconds on the
    // road.
    look.fadeAfter = 4.0f;
    look.fadeTime = 2.0f;
    return look;
}

constexpr glm::vec3 CRATE_BURST_CENTRE{0.0f, 1.6f, 0.0f};  // the middle of the crate
Settings CrateSplinters() {
    Settings s;
    // The burst equals the cap, here and in the other one-shot effects, so the whole burst fits;
    // raise both together.
    s.burst = 28;
    s.maxParticles = 28;
    s.lifetime = 0.9f;
    s.lifetimeSpread = 0.2f;
    s.positionSpread = glm::vec3(1.2f);
    s.velocity = {0.0f, 9.0f, 0.0f};
    s.velocitySpread = {7.0f, 4.0f, 7.0f};
    // With the base velocity and no drag, a splinter peaks after 9 / 25 = 0.36 seconds, 1.6 metres
    // up, and is 2 metres below its start at the end of its 0.9 seconds.
    s.gravity = {0.0f, -25.0f, 0.0f};
    s.startSize = 0.8f;
    s.endSize = 0.35f;
    s.startColor = {0.78f, 0.56f, 0.28f, 1.0f};
    s.endColor = {0.55f, 0.38f, 0.18f, 0.0f};
    s.seed = 21;
    return s;
}
Settings CrateCoins() {
    Settings s;
    s.burst = 10;
    s.maxParticles = 10;
    s.lifetime = 0.95f;
    s.velocity = {0.0f, 12.0f, 0.0f};
    s.velocitySpread = {9.0f, 4.0f, 9.0f};
    s.gravity = {0.0f, -15.0f, 0.0f};
    s.startSize = 0.9f;
    s.endSize = 0.3f;
    s.startColor = {1.0f, 0.84f, 0.10f, 1.0f};
    // Alpha stays at 1, unlike the other effects here, so the coins arrive at the top of the view
    // still solid instead of fading on the way.
    s.endColor = {1.0f, 0.95f, 0.55f, 1.0f};
    s.seed = 22;
    return s;
}
// The top middle of the view, a few metres in front of the camera.
constexpr glm::vec3 COINS_FLY_TO{0.5f, 0.96f, 12.0f};

Settings ExplosionFire() {
    Settings s;
    s.burst = 50;
    s.maxParticles = 50;
    s.lifetime = 0.8f;
    s.lifetimeSpread = 0.2f;
    s.positionSpread = {1.2f, 0.6f, 1.2f};
    s.velocity = {0.0f, 8.0f, 0.0f};
    s.velocitySpread = {9.0f, 5.0f, 9.0f};
    s.drag = 2.5f;
    s.startSize = 2.0f;
    s.endSize = 0.4f;
    s.startColor = {1.0f, 0.85f, 0.30f, 1.0f};
    s.endColor = {0.85f, 0.15f, 0.05f, 0.0f};
    s.seed = 41;
    return s;
}
// The smoke grows while the fire shrinks, and it outlasts it: 1.4 - 0.3 = 1.1 seconds at the
// shortest against 0.8 + 0.2 = 1.0 for the longest flame.
Settings ExplosionSmoke() {
    Settings s;
    s.burst = 16;
    s.maxParticles = 16;
    s.lifetime = 1.4f;
    s.lifetimeSpread = 0.3f;
    s.positionSpread = glm::vec3(1.2f);
    s.velocity = {0.0f, 4.0f, 0.0f};
    s.velocitySpread = {2.0f, 1.0f, 2.0f};
    s.drag = 1.0f;
    s.startSize = 1.2f;
    s.endSize = 2.6f;
    s.startColor = {0.25f, 0.23f, 0.22f, 0.8f};
    s.endColor = {0.45f, 0.44f, 0.43f, 0.0f};
    s.seed = 42;
    return s;
}

constexpr glm::vec3 CONFETTI_OFFSET{0.0f, 3.0f, 0.0f};  // over the car
// A car crossing the line at 30 metres per second gets its burst 30 x 0.4 = 12 metres ahead, so it
// does not drive out from under it at once.
constexpr float CONFETTI_LEAD = 0.4f;                   // seconds of the car's travel ahead of it
Settings Confetti() {
    Settings s;
    s.burst = 150;
    s.maxParticles = 150;
    s.lifetime = 2.2f;
    s.lifetimeSpread = 0.5f;
    s.positionSpread = {4.0f, 1.0f, 4.0f};
    s.velocity = {0.0f, 12.0f, 0.0f};
    s.velocitySpread = {9.0f, 5.0f, 9.0f};
    s.gravity = {0.0f, -9.0f, 0.0f};
    s.drag = 1.2f;
    s.startSize = 0.7f;
    s.endSize = 0.5f;
    // Start and end are both white and differ in alpha alone, which leaves the hue to the tints
    // below.
    s.startColor = {1.0f, 1.0f, 1.0f, 1.0f};
    s.endColor = {1.0f, 1.0f, 1.0f, 0.0f};
    s.tints = {{0.95f, 0.20f, 0.25f, 1.0f}, {1.00f, 0.85f, 0.10f, 1.0f}, {0.20f, 0.55f, 1.00f, 1.0f},
               {0.30f, 0.85f, 0.35f, 1.0f}, {1.00f, 0.45f, 0.80f, 1.0f}, {1.00f, 1.00f, 1.00f, 1.0f}};
    // FinishConfetti decides when to burst, as the object stands in the scene from the moment it
    // is built.
    s.playOnStart = false;
    s.seed = 31;
    return s;
}
}  // namespace Design

// Returns the emitter and not the object, so a caller can reach the same object through
// GetGameObject and add a companion component beside it. The name matters, because the children
// are looked up by it.
skid::ParticleEmitter* Emitter(skid::GameObject& parent, const char* name, const glm::vec3& at,
                               Settings settings) {
    skid::GameObject* object = parent.GetScene().CreateGameObject(name, &parent.GetTransform());
    object->GetTransform().SetLocalPosition(at);
    auto* emitter = object->AddComponent<skid::ParticleEmitter>();
    emitter->SetSettings(std::move(settings));
    return emitter;
}

}  // namespace

void RaceEffects::AddBoostTrail(skid::GameObject& car) {
    Emitter(car, "BoostTrail", Design::BOOST_TRAIL_POSITION, Design::BoostTrail())
        ->GetGameObject()
        .AddComponent<QNGameplay::BoostTrail>();
}

void RaceEffects::BuildSkidMark(skid::GameObject& root) {
    root.AddComponent<QNGameplay::SkidMark>()->SetLook(Design::SkidMark());
}

void RaceEffects::AddCrateBurstParticles(skid::GameObject& burst) {
    Emitter(burst, "Splinters", Design::CRATE_BURST_CENTRE, Design::CrateSplinters());
    skid::ParticleEmitter* coins =
        Emitter(burst, "FlyingCoins", Design::CRATE_BURST_CENTRE, Design::CrateCoins());
    // The target component sits on the coins' own object, so the splinters beside them are not
    // drawn to the top of the view.
    coins->GetGameObject().AddComponent<skid::ParticleViewportTarget>()->SetViewportPoint(
        Design::COINS_FLY_TO);
}

void RaceEffects::AddExplosionParticles(skid::GameObject& explosion) {
    // Drawn in this order: the fire over its smoke.
    Emitter(explosion, "Smoke", glm::vec3(0.0f), Design::ExplosionSmoke());
    Emitter(explosion, "Fire", glm::vec3(0.0f), Design::ExplosionFire());
}

skid::GameObject* RaceEffects::BuildFinishConfetti(skid::Scene& scene) {
    // Made without a parent, so the burst stays where it was placed while the car drives on.
    skid::GameObject* object = scene.CreateGameObject("FinishConfetti");
    object->AddComponent<skid::ParticleEmitter>()->SetSettings(Design::Confetti());
    auto* confetti = object->AddComponent<QNGameplay::FinishConfetti>();
    confetti->SetOffset(Design::CONFETTI_OFFSET);
    confetti->SetLead(Design::CONFETTI_LEAD);
    return object;
}

}  // namespace QNScenes
