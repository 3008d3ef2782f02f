#pragma once

#include "platform/events/Event.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

#include <glm/glm.hpp>

namespace QNGameplay {

class Car;

// Slingshot controls for the player's car: touch and drag to aim (time slows to a quarter, the car
// turns away from the drag and its boost arrow grows), release to launch the car along its heading
// with a speed that grows with the drag. It also owns the game's time-scale switch.
//
// Input is live from CameraReady until RaceOver or RestartedGame, and not read while a popup is up.
class FlickController final : public skid::Component {
public:
    static constexpr float MIN_DRAG = 100.0f;  // pixels before a drag steers and counts
    static constexpr float MAX_DRAG = 200.0f;  // pixels at which the boost is full
    static constexpr float MIN_BOOST_ARROW_SCALE = 0.3f;
    static constexpr float MAX_BOOST_ARROW_SCALE = 1.4f;
    static constexpr float MIN_BOOST_RATIO = 0.21f;  // of the full boost, at or below MIN_DRAG
    static constexpr float ZOOM_OUT_WHILE_DRAGGING = 0.0f;
    static constexpr float SLO_MO_TIME_DELTA = 0.25f;
    // The share of the drag range the very first flick must exceed.
    static constexpr float FIRST_FLICK_MIN_RATIO = 0.5f;

    // Sets the time scale and the physics step (scale x 0.02 s), unless the tutorial holds the time
    // and `force` is not set.
    static void SetTimeScale(float scale, bool force);
    // The boost a release gives for a drag ratio: from MIN_BOOST_RATIO x topSpeed to topSpeed.
    static float BoostForRatio(float ratio, float topSpeed);
    static float ArrowSizeForRatio(float ratio);

    void SetCar(Car* car);
    Car* GetCar() const;

    float GetDragDistance() const { return m_dragDistance; }
    bool IsTouchingScreen() const;
    glm::vec2 TouchingScreenPos() const;
    bool HasGameStarted() const { return m_hasGameStarted; }
    bool HasFlicked() const { return m_hasFlicked; }
    int GetProperFlickCount() const { return m_properFlickCount; }

    void OnCreate() override;
    void OnUpdate() override;

private:
    void TouchStep();
    void Drag(const glm::vec2& pointer);
    void Release();
    // Drops a drag without a flick: no boost, no arrow.
    void CancelDrag();
    // Whether releasing a drag of this ratio would boost: the first flick must be long.
    bool DragWouldCount(float ratio) const;
    void SendFieldOfViewMultiplier(float multiplier) const;
    static float CameraYaw();

    skid::ObjectRef<Car> m_car;
    float m_carAngle = 0.0f;      // degrees
    float m_dragDistance = 0.0f;  // pixels
    bool m_touching = false;
    glm::vec2 m_touchDownPos{0.0f};
    int m_properFlickCount = 0;
    bool m_hasGameStarted = false;
    bool m_hasFlicked = false;
    skid::Connection m_onRaceStarted;
    skid::Connection m_onCameraReady;
    skid::Connection m_onRaceOver;
    skid::Connection m_onRestartedGame;
};

}  // namespace QNGameplay
