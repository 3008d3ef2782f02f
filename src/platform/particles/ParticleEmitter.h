#pragma once

#include "platform/math/Random.h"
#include "platform/scene/Component.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace skid {

// One live particle, in world space (metres, metres per second, seconds).
struct Particle {
    glm::vec3 position{0.0f};  // where it is drawn
    glm::vec3 velocity{0.0f};
    glm::vec3 freePosition{0.0f};  // where gravity and drag alone would have taken it
    glm::vec4 tint{1.0f};          // its own colour, times the colour over life
    glm::vec4 color{1.0f};         // linear RGBA this frame
    float size = 0.0f;             // edge of its square this frame
    float age = 0.0f;
    float lifetime = 1.0f;
};

// A small particle system: it emits at a rate while playing and in bursts, moves every particle
// under gravity and drag, and blends size and colour from birth to death. It simulates in
// OnUpdate, so it runs headless and tests read its particles; the window's renderer draws them as
// camera-facing squares.
//
// Every particle lives in one pool sized once by the settings, so a running effect never
// allocates. Random choices come from the emitter's own seeded source, never the game's stream:
// an effect can neither change a race nor be changed by one.
class ParticleEmitter final : public Component {
public:
    struct Settings {
        float rate = 0.0f;      // particles per second while playing
        int burst = 0;          // particles at once when it starts playing
        float duration = 0.0f;  // seconds of rate emission per Play; 0 plays until Stop
        int maxParticles = 64;  // pool size; emission beyond it is dropped
        float lifetime = 1.0f;  // seconds
        float lifetimeSpread = 0.0f;
        glm::vec3 velocity{0.0f};        // at birth, along the emitter's own axes
        glm::vec3 velocitySpread{0.0f};  // +- per axis, random
        glm::vec3 positionSpread{0.0f};  // half size of the birth box, the emitter's own axes
        glm::vec3 gravity{0.0f};         // world metres per second squared
        float drag = 0.0f;               // share of the velocity lost per second
        float startSize = 0.5f;
        float endSize = 0.0f;
        glm::vec4 startColor{1.0f};
        glm::vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};
        std::vector<glm::vec4> tints;  // one picked per particle when given
        bool unscaledTime = false;     // real seconds: a UI flourish that slow motion must not stretch
        bool playOnStart = true;
        bool destroyWhenDone = false;  // removes its object once played out and empty
        uint64_t seed = 1;
    };

    void SetSettings(Settings settings);
    const Settings& GetSettings() const { return m_settings; }

    // Starts emitting: the burst at the next step that moves time, then the rate for the duration.
    void Play();
    // Stops emitting; live particles play out.
    void Stop();
    // Adds `count` particles at once (up to the free room in the pool).
    void Emit(int count);
    // Stops and removes every particle.
    void Clear();

    // With a target every particle travels from its free path to the target by the end of its
    // life, easing in and out, so it leaves like a burst and arrives like a pickup (world metres).
    void SetTarget(const glm::vec3& world) { m_target = world; }
    void ClearTarget() { m_target.reset(); }

    // One step of `seconds`; OnUpdate calls it with the frame's scaled or real time.
    void Simulate(float seconds);

    bool IsPlaying() const { return m_playing; }
    // Playing or still showing particles.
    bool IsAlive() const { return m_playing || m_aliveCount > 0 || m_pendingBurst > 0; }
    std::span<const Particle> Particles() const { return {m_particles.data(), m_aliveCount}; }
    size_t AliveCount() const { return m_aliveCount; }
    size_t Capacity() const { return m_particles.capacity(); }
    size_t EmittedTotal() const { return m_emittedTotal; }

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    void Spawn();
    void Refresh(Particle& particle) const;

    Settings m_settings;
    std::vector<Particle> m_particles;  // the first m_aliveCount are alive
    size_t m_aliveCount = 0;
    size_t m_emittedTotal = 0;
    Random m_random;
    std::optional<glm::vec3> m_target;
    bool m_playing = false;
    int m_pendingBurst = 0;
    float m_playedFor = 0.0f;  // seconds since Play
    float m_rateCarry = 0.0f;  // fraction of a particle owed by the rate
};

}  // namespace skid
