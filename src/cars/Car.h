#pragma once

#include "platform/events/Event.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>

namespace skid {
class Rigidbody;
class Spline;
}  // namespace skid

namespace QNGameplay {

class BoostArrow;
class CarFall;
class CarVisuals;
class RankedPlayer;

// One car in the race, the player's or an opponent's, as a driving model: a rigid body pushed
// forward up to a top speed, held on course by a sideways grip, turned by setting its heading, and
// boosted by replacing its velocity. It tracks where it is along the race spline, notices the
// finish and a fall off the track, and feeds the standings. What it looks like is its CarVisuals,
// what follows a fall its CarFall: both on its object (added when it is created if the template
// has none).
//
// The driving model runs once per frame (not per physics step). A car whose object carries an
// AICarController when it is created is an opponent's; any other is the player's.
class Car final : public skid::Component {
public:
    enum class CarState : int32_t {
        WAITING_FOR_START = 0,
        WAITING_FOR_INPUT = 1,
        DRIVING = 2,
        FALLING = 3,
        JUMPING = 4,
        FINISHED = 5,
        DORMANT = 6,
        TUTORIAL = 7,
    };

    static constexpr float BOOST_MULTIPLIER = 1.0f;
    static constexpr float SLIDING_THRESHOLD = 5.0f;        // sideways metres per second
    static constexpr float GROUND_RAY = 2.0f;               // metres below the car's origin
    static constexpr float STEER_DEAD_ZONE = 3.0f;          // degrees
    static constexpr float TURN_RATE = 140.0f;              // degrees per second
    static constexpr float MIN_STEER_SPEED = 0.1f;          // metres per second
    static constexpr float BOOST_CAMERA_LAG = 0.8f;         // seconds
    static constexpr int32_t FINISHED_POINTS = 2147483647;  // less the finishing index
    static constexpr const char* PLAYER_NAME = "PLAYER";

    // The designer's driving values.
    struct Tuning {
        float force = 0.0f;               // newtons forward
        float topSpeed = 0.0f;            // metres per second forward
        float sidewaysGrip = 0.0f;        // newtons per metre per second of slide, while sliding
        float sidewaysStaticGrip = 0.0f;  // the same below the sliding threshold
    };

    // What the driving model pushes with this frame, along the car's own axes.
    struct DriveForces {
        float forward = 0.0f;   // newtons along +z, already times the time scale
        float sideways = 0.0f;  // newtons along +x
    };
    // The driving model's forces for a car moving at (forwardSpeed, sidewaysSpeed) in its own frame.
    static DriveForces ComputeDriveForces(const Tuning& tuning, float topSpeed, float forwardSpeed,
                                          float sidewaysSpeed, bool grounded, CarState state,
                                          float timeScale);
    // The heading after one frame of turning towards `targetHeading` (degrees) at TURN_RATE.
    static float SteerHeading(float currentHeading, float targetHeading, float deltaTime);

    // Scene set-up, by the race scene or a template.
    void SetTuning(const Tuning& tuning);
    const Tuning& GetTuning() const { return m_tuning; }
    void SetEndStateSteerPos(const glm::vec3& point) { m_endStateSteerPos = point; }

    void StartDriving();
    void SetUpForStartLine();
    void Boost(float boostAmount);
    void ControllerSetDirection(float direction);
    void SetDirection(float direction);
    // The boost arrow's length while the car can be aimed; hidden otherwise.
    void SetBoostArrowScale(float scale);
    void SetJumping(bool jumping);
    void SetTutorial() { m_carState = CarState::TUTORIAL; }
    void SetDormant();
    void SetTopSpeed(float speed) { m_tuning.topSpeed = speed; }
    void AdjustTopSpeed(float multiplier) { m_tuning.topSpeed *= multiplier; }
    float GetTopSpeed() const { return m_tuning.topSpeed; }
    void SetRankedPlayerName(const std::string& name, bool isPlayer);
    void EnableRanking(bool enable);
    // The race spline's point `offset` (relative position) ahead of the car's nearest position.
    glm::vec3 SplinePointOffsetFromCar(float offset) const;
    // The spline's direction `distanceOffset` metres further along than the car's nearest position.
    glm::vec3 SplineTangentOffsetFromCar(float distanceOffset) const;

    CarState State() const { return m_carState; }
    bool IsPlayer() const { return m_isPlayer; }
    bool IsJumping() const { return m_carState == CarState::JUMPING; }
    bool IsGrounded() const { return m_grounded; }
    bool IsOpponent() const { return m_isOpponent; }
    skid::Rigidbody* GetRigidbody() const;
    // Both none before the car is created.
    CarVisuals* GetVisuals() const;
    CarFall* GetFall() const;
    BoostArrow* GetBoostArrow() const;
    RankedPlayer* GetRankedPlayer() const;
    float GetPercentThroughRace() const { return m_percentThroughRace; }
    std::string GetRankedPlayerName() const;
    float GetNearestSplineTF() const { return m_nearestSplineTF; }
    // The spline's nearest relative position to `point` (in the spline's space). Asked again for the
    // same point of the same unchanged spline (the car and its opponent's controller, in one frame)
    // it answers from the last search.
    float NearestTfOn(const skid::Spline& spline, const glm::vec3& point) const;
    int GetFinishingPosition() const { return m_finishingPosition; }
    float GetForwardSpeed() const { return m_forwardSpeed; }
    float GetSidewaysSpeed() const { return m_sidewaysSpeed; }
    const glm::vec3& GetStartPosition() const { return m_startPosition; }

    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;
    void OnCollisionEnter(const skid::Collision& collision) override;

private:
    void DecomposeVelocity();
    void Drive();
    bool CheckGrounded() const;
    void GroundedChanged(bool grounded);
    void SteerTowards(const glm::vec3& point);
    void CheckForFinish();
    void RefreshNearestSplineTF();
    void CheckForFalling();
    void UpdatePoints();
    void UpdatePercentThroughRace();
    float CurrentTopSpeed() const;
    float SpeedUpgradeValue() const;
    // The car's nearest relative position, or the spline's start while it is not known yet.
    float KnownSplineTF() const;

    Tuning m_tuning;
    skid::ObjectRef<skid::Rigidbody> m_rigidBody;
    skid::ObjectRef<RankedPlayer> m_rankedPlayer;
    skid::ObjectRef<CarVisuals> m_visuals;
    skid::ObjectRef<CarFall> m_fall;
    float m_forwardSpeed = 0.0f;
    float m_sidewaysSpeed = 0.0f;
    float m_slidingAmount = 0.0f;
    glm::vec3 m_startPosition{0.0f};
    CarState m_carState = CarState::WAITING_FOR_START;
    glm::vec3 m_endStateSteerPos{0.0f};
    bool m_grounded = true;
    bool m_isPlayer = true;
    float m_nearestSplineTF = -1.0f;
    struct NearestQuery {
        const skid::Spline* spline = nullptr;
        uint64_t revision = 0;
        glm::vec3 point{0.0f};
        float tf = 0.0f;
    };
    mutable NearestQuery m_lastNearest;
    int m_finishingPosition = -1;
    bool m_isOpponent = false;
    float m_percentThroughRace = 0.0f;
    uint32_t m_constraints = 0;  // the body's constraints when created, restored at the start line
    skid::Connection m_onRaceStarted;
    skid::Connection m_onPlayerFlicked;
};

}  // namespace QNGameplay
