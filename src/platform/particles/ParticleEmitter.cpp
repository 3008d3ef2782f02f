/*
 * Runs a pool of particles step by step. A step first ages and moves the live ones and then emits,
 * so a particle born in it keeps age 0 until the next step. Play only queues the burst and
 * restarts the clocks; Simulate does the emitting. The live particles fill the front of the pool,
 * and m_aliveCount marks where the free slots begin.
 */
#include "platform/particles/ParticleEmitter.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <cmath>

namespace skid {

namespace {
glm::vec3 Spread(Random& random, const glm::vec3& halfSize) {
    // Braces evaluate left to right, so x, y and z take their draws in a fixed order; plain
    // function arguments would leave that order to the compiler and break repeatable seeds.
    return {random.Range(-halfSize.x, halfSize.x), random.Range(-halfSize.y, halfSize.y),
            random.Range(-halfSize.z, halfSize.z)};
}
}  // namespace

void ParticleEmitter::SetSettings(Settings settings) {
    settings.maxParticles = std::max(settings.maxParticles, 0);
    settings.lifetime = std::max(settings.lifetime, 0.0f);
    m_settings = std::move(settings);
    // Sized here and never again: emitting and dying only move the live count.
    m_particles.clear();
    m_particles.shrink_to_fit();
    m_particles.resize(static_cast<size_t>(m_settings.maxParticles));
    m_aliveCount = 0;
    m_random.SetSeed(m_settings.seed);
}

void ParticleEmitter::OnCreate() {
    if (m_particles.empty()) SetSettings(m_settings);
}

void ParticleEmitter::OnStart() {
    if (m_settings.playOnStart) Play();
}

void ParticleEmitter::Play() {
    m_playing = true;
    m_playedFor = 0.0f;
    m_rateCarry = 0.0f;
    // Added rather than set, so two calls before the next moving step give both bursts.
    m_pendingBurst += m_settings.burst;
}

void ParticleEmitter::Stop() {
    m_playing = false;
    m_pendingBurst = 0;
}

void ParticleEmitter::Clear() {
    Stop();
    m_aliveCount = 0;
}

void ParticleEmitter::Emit(int count) {
    for (int i = 0; i < count && m_aliveCount < m_particles.size(); ++i) Spawn();
}

void ParticleEmitter::Spawn() {
    const Settings& s = m_settings;
    Particle& particle = m_particles[m_aliveCount++];
    ++m_emittedTotal;
    const Transform& transform = GetTransform();
    particle.freePosition = transform.TransformPoint(Spread(m_random, s.positionSpread));
    particle.position = particle.freePosition;
    const glm::quat rotation = transform.GetRotation();
    particle.velocity = rotation * (s.velocity + Spread(m_random, s.velocitySpread));
    particle.age = 0.0f;
    particle.lifetime = std::max(s.lifetime + m_random.Range(-s.lifetimeSpread, s.lifetimeSpread), 1e-3f);
    // A pick uses up a random draw and an empty list uses none, so adding tints also shifts the
    // random values of later particles.
    particle.tint = s.tints.empty()
                        ? glm::vec4(1.0f)
                        : s.tints[static_cast<size_t>(m_random.Range(0, static_cast<int>(s.tints.size())))];
    Refresh(particle);
}

void ParticleEmitter::Refresh(Particle& particle) const {
    const float t = std::clamp(particle.age / particle.lifetime, 0.0f, 1.0f);
    particle.size = m_settings.startSize + (m_settings.endSize - m_settings.startSize) * t;
    particle.color = glm::mix(m_settings.startColor, m_settings.endColor, t) * particle.tint;
    // The pull leaves freePosition untouched, so once the target is cleared a particle is back on
    // its free path at its next refresh.
    if (m_target) {
        const float pull = t * t * (3.0f - 2.0f * t);  // slow to leave its burst, quick to arrive
        particle.position = glm::mix(particle.freePosition, *m_target, pull);
    } else {
        particle.position = particle.freePosition;
    }
}

void ParticleEmitter::Simulate(float seconds) {
    // Frozen time (time scale 0) stops the effect where it is, bursts included.
    if (!(seconds > 0.0f)) return;
    for (size_t i = 0; i < m_aliveCount;) {
        Particle& particle = m_particles[i];
        particle.age += seconds;
        if (particle.age >= particle.lifetime) {
            // Swapped with the last live one, so the live ones stay in front with no allocation.
            particle = m_particles[--m_aliveCount];
            // i stays: the particle moved into this slot has not been stepped yet.
            continue;
        }
        particle.velocity += m_settings.gravity * seconds;
        // Held at 0 because a long step would otherwise reverse the motion: drag 80 over 1/60 s
        // gives a factor of about -0.33.
        particle.velocity *= std::max(0.0f, 1.0f - m_settings.drag * seconds);
        particle.freePosition += particle.velocity * seconds;
        Refresh(particle);
        ++i;
    }

    if (m_pendingBurst > 0) {
        Emit(m_pendingBurst);
        m_pendingBurst = 0;
    }
    if (m_playing) {
        float emitting = seconds;
        // Only the part of the step inside the duration emits: 0.48 s into a duration of 0.5 s, a
        // 0.05 s step counts as 0.02 s.
        if (m_settings.duration > 0.0f) emitting = std::min(seconds, m_settings.duration - m_playedFor);
        m_playedFor += seconds;
        if (emitting > 0.0f && m_settings.rate > 0.0f) {
            m_rateCarry += m_settings.rate * emitting;
            const int due = static_cast<int>(std::floor(m_rateCarry));
            m_rateCarry -= static_cast<float>(due);
            Emit(due);
        }
        // A burst-only effect has nothing more to emit once its burst is out.
        if (m_settings.rate <= 0.0f || (m_settings.duration > 0.0f && m_playedFor >= m_settings.duration))
            m_playing = false;
    }
}

void ParticleEmitter::OnUpdate() {
    Simulate(m_settings.unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
    // Asked after the step, so the object is handed over for removal in the same update in which
    // its last particle dies.
    if (m_settings.destroyWhenDone && !IsAlive()) GetScene().Destroy(&GetGameObject());
}

}  // namespace skid
