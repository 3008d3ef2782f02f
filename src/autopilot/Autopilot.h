#pragma once

#include "platform/scene/Component.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <string>

namespace skid {
class GameObject;
class ScriptedPointer;
}  // namespace skid

namespace QNGameplay {

class Car;

// A stand-in for the player, for headless runs and tests. It works the game only through the
// engine's scripted pointer, as a thumb would: it taps the buttons of whatever screen or popup is
// up (after a moment's reaction), and in a race it drags and releases to aim the car along the
// track ahead, flicking again whenever the car slows down or runs off its line.
class Autopilot final : public skid::Component {
public:
    // How it plays: real seconds for reactions, game seconds between flicks, metres ahead to aim.
    struct Style {
        float reactionTime = 0.4f;
        float minFlickInterval = 0.35f;
        float slowSpeedRatio = 0.7f;    // of the car's top speed
        float maxHeadingError = 12.0f;  // degrees off the line to the aiming point
        float aimAhead = 25.0f;
        float dragLength = 200.0f;  // pixels: a full drag, the strongest boost
    };

    void SetStyle(const Style& style) { m_style = style; }
    // Stops and starts tapping and driving (a test may want the screens to itself for a while).
    void SetPlaying(bool playing) { m_playing = playing; }
    int GetFlickCount() const { return m_flicks; }
    int GetTapCount() const { return m_taps; }

    // Where on the screen (pixels from the bottom left) a drag must go so that its release sends
    // the car along `heading` (degrees), seen from a camera turned `cameraYaw`.
    static glm::vec2 DragForHeading(float heading, float cameraYaw, float length);

    void OnUpdate() override;

private:
    skid::ScriptedPointer& Pointer();
    // The control the player should tap now, or none.
    skid::GameObject* ControlToTap() const;
    bool Tap(const skid::GameObject& control);
    void Drive(Car& car);
    bool WantsToFlick(const Car& car, const glm::vec3& aim) const;
    void Flick(const Car& car, const glm::vec3& aim);

    Style m_style;
    bool m_playing = true;
    std::string m_waitingFor;     // the name of the control being looked at
    float m_lookedFor = 0.0f;     // real seconds
    double m_lastFlick = -1.0e9;  // game seconds
    int m_flicks = 0;
    int m_taps = 0;
};

}  // namespace QNGameplay
