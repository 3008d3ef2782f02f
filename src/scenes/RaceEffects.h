#pragma once

namespace skid {
class GameObject;
class Scene;
}  // namespace skid

namespace QNScenes {

// The race's feedback effects and their designer values: the boost trail behind the player's car,
// the wheels' skid marks, a crate's burst with its flying coins, a car's explosion and the finish
// confetti.
class RaceEffects {
public:
    // A "BoostTrail" child behind the car, played by every flick.
    static void AddBoostTrail(skid::GameObject& car);
    // The skid-mark template's content: one wheel's strip.
    static void BuildSkidMark(skid::GameObject& root);
    // Splinters and coins bursting from a crate's burst effect; the coins fly up to the top of the
    // screen, where the player reads the race's coins on the results.
    static void AddCrateBurstParticles(skid::GameObject& burst);
    // Fire and smoke bursting from a car's explosion effect.
    static void AddExplosionParticles(skid::GameObject& explosion);
    // The confetti that bursts over the player's car when it finishes in a passing place.
    static skid::GameObject* BuildFinishConfetti(skid::Scene& scene);
};

}  // namespace QNScenes
