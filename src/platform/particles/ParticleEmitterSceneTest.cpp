/*
 * Drives emitters through whole engine frames and reads their particles and counters directly,
 * with nothing drawn. A test builds an emitter with Make, ticks the engine with Run and then
 * checks the result. No test calls Play, so they all rely on playOnStart. The first frame that
 * moves time only releases the burst at age 0, so after n frames a burst particle has aged n - 1
 * steps.
 */
#include "platform/particles/ParticleEmitter.h"

#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

#include <gtest/gtest.h>

#include <vector>

namespace skid {
namespace {

constexpr double FRAME = 1.0 / 60.0;

// GoogleTest builds a new fixture for each test, so no test sees the scene or the emitters of
// another.
class ParticleEmitterTest : public ::testing::Test {
protected:
    ParticleEmitter* Make(ParticleEmitter::Settings settings, const glm::vec3& at = glm::vec3(0.0f)) {
        GameObject* object = m_engine.GetScene().CreateGameObject("Effect");
        object->GetTransform().SetPosition(at);
        auto* emitter = object->AddComponent<ParticleEmitter>();
        // Settings go in before the first tick, so the burst and seed in use are the test's own
        // when the emitter starts.
        emitter->SetSettings(std::move(settings));
        return emitter;
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) m_engine.Tick(FRAME);
    }
    Engine m_engine;
};

TEST_F(ParticleEmitterTest, EmitsItsBurstAndItsRateForTheDuration) {
    const struct {
        const char* name;
        float rate;
        int burst;
        float duration;
        int frames;
        // Burst plus rate times duration: 5 + 60 * 0.25 = 20. With a duration of 0 the run length
        // counts instead, 60 frames being one second.
        size_t wantEmitted;
    } cases[] = {
        {"burst only", 0.0f, 12, 0.0f, 30, 12},
        {"30 a second for half a second", 30.0f, 0, 0.5f, 60, 15},
        {"burst and rate", 60.0f, 5, 0.25f, 60, 20},
        {"60 a second until stopped, one second", 60.0f, 0, 0.0f, 60, 60},
    };
    for (const auto& c : cases) {
        ParticleEmitter::Settings settings;
        settings.rate = c.rate;
        settings.burst = c.burst;
        settings.duration = c.duration;
        // Longer than the longest run, and the pool is larger than the largest count, so nothing
        // dies or is dropped and the live count must equal the total.
        settings.lifetime = 10.0f;
        settings.maxParticles = 200;
        ParticleEmitter* emitter = Make(settings);
        Run(c.frames);
        // One frame's worth of rounding either way.
        EXPECT_NEAR(static_cast<double>(emitter->EmittedTotal()), static_cast<double>(c.wantEmitted), 1.0)
            << c.name;
        EXPECT_EQ(emitter->AliveCount(), emitter->EmittedTotal()) << c.name;
        m_engine.GetScene().Destroy(&emitter->GetGameObject());
    }
}

TEST_F(ParticleEmitterTest, ParticlesDieAtTheEndOfTheirLifeAndBlendSizeAndColour) {
    ParticleEmitter::Settings settings;
    settings.burst = 4;
    settings.lifetime = 1.0f;
    settings.startSize = 2.0f;
    settings.endSize = 0.0f;
    settings.startColor = {1.0f, 0.0f, 0.0f, 1.0f};
    settings.endColor = {0.0f, 0.0f, 1.0f, 0.0f};
    ParticleEmitter* emitter = Make(settings);
    Run(1);  // the burst leaves in the first frame that moves time
    ASSERT_EQ(emitter->AliveCount(), 4u);
    // Thirty steps after birth the age is 0.5 of a 1 s life, so the size is halfway from 2 to 0
    // and red and blue are both 0.5.
    Run(30);
    const Particle& half = emitter->Particles()[0];
    EXPECT_NEAR(half.age, 0.5f, 1e-3f);
    EXPECT_NEAR(half.size, 1.0f, 1e-2f);
    EXPECT_NEAR(half.color.r, 0.5f, 1e-2f);
    EXPECT_NEAR(half.color.b, 0.5f, 1e-2f);
    // 59 steps in all, just short of the full second. The next check comes at 61, because at
    // exactly 60 the rounding of the summed age would decide whether the particles are still
    // alive.
    Run(29);
    EXPECT_EQ(emitter->AliveCount(), 4u);
    Run(2);
    EXPECT_EQ(emitter->AliveCount(), 0u);
    EXPECT_FALSE(emitter->IsAlive());
}

TEST_F(ParticleEmitterTest, MovesUnderGravityFromTheEmittersPlaceAlongItsAxes) {
    ParticleEmitter::Settings settings;
    settings.burst = 1;
    settings.lifetime = 5.0f;
    settings.velocity = {0.0f, 0.0f, 10.0f};
    settings.gravity = {0.0f, -10.0f, 0.0f};
    ParticleEmitter* emitter = Make(settings, {5.0f, 2.0f, 0.0f});
    emitter->GetTransform().SetEulerAngles({0.0f, 90.0f, 0.0f});  // its +z is the world's +x
    // One frame to release the particle, then 60 steps, a full second of flight.
    Run(1 + 60);
    ASSERT_EQ(emitter->AliveCount(), 1u);
    const Particle& p = emitter->Particles()[0];
    EXPECT_NEAR(p.position.x, 5.0f + 10.0f, 0.3f);
    EXPECT_NEAR(p.position.z, 0.0f, 1e-3f);
    // The velocity is updated before the position, so the fall adds up to about 5.08 m instead of
    // the exact 5; the tolerance covers that.
    EXPECT_NEAR(p.position.y, 2.0f - 5.0f, 0.3f);  // half g t squared
}

TEST_F(ParticleEmitterTest, TheSameSeedGivesTheSameEffectAndAnotherSeedAnother) {
    auto positions = [&](uint64_t seed) {
        ParticleEmitter::Settings settings;
        settings.burst = 8;
        settings.rate = 20.0f;
        settings.lifetime = 3.0f;
        settings.velocitySpread = glm::vec3(5.0f);
        settings.positionSpread = glm::vec3(1.0f);
        settings.tints = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
        settings.seed = seed;
        ParticleEmitter* emitter = Make(settings);
        Run(40);
        std::vector<glm::vec4> seen;
        for (const Particle& p : emitter->Particles())
            seen.push_back(glm::vec4(p.position, p.tint.r + 2 * p.tint.g));
        m_engine.GetScene().Destroy(&emitter->GetGameObject());
        return seen;
    };
    const auto first = positions(7);
    // The game's own stream moving on must not change an effect.
    m_engine.GetRandom().NextUInt();
    EXPECT_EQ(positions(7), first);
    EXPECT_NE(positions(8), first);
}

TEST_F(ParticleEmitterTest, AFullPoolDropsNewParticlesAndNeverGrows) {
    ParticleEmitter::Settings settings;
    settings.rate = 600.0f;
    // More than the pool holds: 32 are born and the other 18 are dropped without being counted as
    // emitted.
    settings.burst = 50;
    settings.lifetime = 0.3f;
    settings.maxParticles = 32;
    ParticleEmitter* emitter = Make(settings);
    const size_t capacity = emitter->Capacity();
    const Particle* storage = emitter->Particles().data();
    for (int i = 0; i < 120; ++i) {
        Run(1);
        ASSERT_LE(emitter->AliveCount(), 32u);
    }
    EXPECT_EQ(emitter->Capacity(), capacity);
    EXPECT_EQ(emitter->Particles().data(), storage);
    // More than 100 takes over three poolfuls of 32, which needs slots to be reused within the two
    // seconds.
    EXPECT_GT(emitter->EmittedTotal(), 100u);  // particles that died made room for new ones
}

TEST_F(ParticleEmitterTest, FrozenTimeHoldsScaledEffectsButNotRealTimeOnes) {
    ParticleEmitter::Settings scaled;
    scaled.rate = 60.0f;
    scaled.burst = 3;
    ParticleEmitter::Settings real = scaled;
    real.unscaledTime = true;
    Time::SetTimeScaleAndStep(0.0f);
    ParticleEmitter* held = Make(scaled);
    ParticleEmitter* running = Make(real);
    Run(30);
    EXPECT_EQ(held->EmittedTotal(), 0u);
    // Half a second at 60 a second plus the burst is about 33, so 20 leaves ample room for
    // rounding.
    EXPECT_GT(running->EmittedTotal(), 20u);
    Time::SetTimeScaleAndStep(1.0f);
    Run(2);
    // The burst queued while time stood still was kept and comes out once time moves.
    EXPECT_GE(held->EmittedTotal(), 3u);
}

TEST_F(ParticleEmitterTest, ATargetDrawsEveryParticleToItByTheEndOfItsLife) {
    ParticleEmitter::Settings settings;
    settings.burst = 5;
    settings.lifetime = 1.0f;
    settings.velocitySpread = glm::vec3(8.0f);
    ParticleEmitter* emitter = Make(settings);
    const glm::vec3 target{0.0f, 20.0f, 30.0f};
    emitter->SetTarget(target);
    Run(2);
    // Taken one step after birth, when the pull is still close to nothing, as the measure for the
    // later distance.
    const float early = glm::distance(emitter->Particles()[0].position, target);
    // Now 58 of 60 steps old: t is about 0.967 and the pull about 0.997. The particles are still
    // alive here, so the loop does have some to check.
    Run(57);
    for (const Particle& p : emitter->Particles()) EXPECT_LT(glm::distance(p.position, target), 0.1f * early);
}

TEST_F(ParticleEmitterTest, AFinishedEffectRemovesItsObjectWhenAskedTo) {
    ParticleEmitter::Settings settings;
    settings.burst = 2;
    settings.lifetime = 0.5f;
    settings.destroyWhenDone = true;
    // Held by reference because the object is asked for again after its removal, when a plain
    // pointer would dangle.
    ObjectRef<GameObject> object = &Make(settings)->GetGameObject();
    // 19 steps are about 0.32 s, inside the 0.5 s life; the second run brings it to 39 steps, 0.65
    // s, well past it.
    Run(20);
    EXPECT_TRUE(object.Get());
    Run(20);
    EXPECT_FALSE(object.Get());
}

}  // namespace
}  // namespace skid
