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
// track ahead, flicking again whenever the car slows down or runs off its line. At a tutorial
// freeze it drags towards the tutorial's target and holds until the guide arrow reports a match.
//
// What it serves, topmost first: a shown ad's close button, the newest open popup, the tutorial
// panel's button (the game screen's action while the panel shows), a tutorial freeze, the race.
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
        // Real seconds a drag held at a tutorial freeze waits for the guide to report a match
        // before it lets go and aims again.
        float tutorialHoldLimit = 1.5f;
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
    skid::GameObject* TopmostPopupControl() const;
    // Aims at the tutorial's target and holds the drag; true while a freeze is being served.
    bool ServeTutorialFreeze(const Car& car);
    // A held tutorial drag: released on a match, or given up after the hold limit.
    void HoldForTheTutorial();
    bool Tap(const skid::GameObject& control);
    void Drive(Car& car);
    bool WantsToFlick(const Car& car, const glm::vec3& aim) const;
    // With hold the drag stays down at its end, for the caller to release.
    void Flick(const Car& car, const glm::vec3& aim, bool hold = false);

    Style m_style;
    bool m_playing = true;
    std::string m_waitingFor;     // the name of the control being looked at
    float m_lookedFor = 0.0f;     // real seconds
    double m_lastFlick = -1.0e9;  // game seconds
    int m_flicks = 0;
    int m_taps = 0;
    bool m_holdingForTutorial = false;
    float m_heldFor = 0.0f;  // real seconds
};

}  // namespace QNGameplay
