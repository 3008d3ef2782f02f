/*
 * Runs a car as a state machine around m_carState, which decides whether a frame drives, steers or
 * only tracks position. Each update turns the body's velocity into forward and sideways speeds,
 * turns those into forces, then finds the nearest spline position, from which the points and the
 * player's progress follow. Race and flick events move the car out of its waiting states, while
 * finishing and falling are noticed here and passed to the race control and CarFall.
 * SetUpForStartLine must run before a car is raced again, because it restores the state that a
 * finish or fall changed.
 */
#include "cars/Car.h"

#include "cars/AICarController.h"
#include "cars/CarFall.h"
#include "cars/CarVisuals.h"
#include "cars/FlickController.h"
#include "cars/IChaseCamera.h"
#include "cars/IRaceControl.h"
#include "cars/RankedPlayer.h"
#include "cars/UnitHUD.h"
#include "core/Tessam.h"
#include "gameplay/GameSounds.h"
#include "gameplay/GameplayEvents.h"
#include "gameplay/ITutorial.h"
#include "gameplay/SceneInterface.h"
#include "gameplay/Tags.h"
#include "gameplay/UpgradeNames.h"
#include "platform/engine/Engine.h"
#include "platform/math/Mathf.h"
#include "platform/math/Rotation.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/spline/Spline.h"
#include "platform/time/Time.h"
#include "progression/CarUnlockManager.h"
#include "progression/GameManager.h"
#include "progression/UnlockManager.h"
#include "progression/UpgradeManager.h"
#include "track/TrackManager.h"

#include <cmath>

namespace QNGameplay {

namespace {
// Null when there is no track manager or no current track; callers then skip their finish and
// progress checks.
const TrackData* CurrentTrack() {
    const TrackManager* tracks = TrackManager::Find();
    return tracks ? tracks->GetCurrent() : nullptr;
}
const skid::Spline* RaceSpline() {
    const IRaceControl* race = SceneInterface<IRaceControl>::Find();
    return race ? race->GetTrackSpline() : nullptr;
}
// A FINISHED car also goes through Drive, but as it is not listed here it gets grip without any
// forward push and coasts.
bool DrivesForward(Car::CarState state) {
    return state == Car::CarState::DRIVING || state == Car::CarState::TUTORIAL;
}
}  // namespace

// For example, with force 100, sidewaysGrip 2 and a slide of 6 below top speed, the forward force
// is 50 and the sideways force -12. Only the forward force is scaled by time; the grip is not.
Car::DriveForces Car::ComputeDriveForces(const Tuning& tuning, float topSpeed, float forwardSpeed,
                                         float sidewaysSpeed, bool grounded, CarState state,
                                         float timeScale) {
    DriveForces forces;
    if (!grounded) return forces;
    float force = tuning.force;
    const float slide = std::fabs(sidewaysSpeed);
    // Reaching top speed cuts the push but never brakes, so a car above its cap slows only through
    // other forces.
    if (topSpeed <= forwardSpeed)
        force = 0.0f;
    else if (slide > SLIDING_THRESHOLD)
        force *= 0.5f;
    if (DrivesForward(state)) forces.forward = force * timeScale;
    // A slide of exactly 5 already uses the sliding grip, although the forward force is halved
    // only above 5.
    const float grip = slide < SLIDING_THRESHOLD ? tuning.sidewaysStaticGrip : tuning.sidewaysGrip;
    forces.sideways = -sidewaysSpeed * grip;
    return forces;
}

// Turns the short way round: from 350 to 10 the difference is +20, so a frame of 0.02 s gives
// 352.8. The result can pass 360, which the next call wraps again.
float Car::SteerHeading(float currentHeading, float targetHeading, float deltaTime) {
    const float current = skid::Mathf::Repeat(currentHeading, 360.0f);
    const float target = skid::Mathf::Repeat(targetHeading, 360.0f);
    const float difference = skid::Mathf::DeltaAngle(current, target);
    // Snapping inside the dead zone stops the heading from swinging around the target; at 60
    // frames a second a step is about 2.3 degrees, less than the zone.
    if (std::fabs(difference) < STEER_DEAD_ZONE) return target;
    return current + skid::Mathf::Sign(difference) * TURN_RATE * deltaTime;
}

void Car::SetTuning(const Tuning& tuning) {
    m_tuning = tuning;
}

skid::Rigidbody* Car::GetRigidbody() const {
    return m_rigidBody.Get();
}
CarVisuals* Car::GetVisuals() const {
    return m_visuals.Get();
}
CarFall* Car::GetFall() const {
    return m_fall.Get();
}
BoostArrow* Car::GetBoostArrow() const {
    return m_visuals ? m_visuals->GetBoostArrow() : nullptr;
}
RankedPlayer* Car::GetRankedPlayer() const {
    return m_rankedPlayer.Get();
}
std::string Car::GetRankedPlayerName() const {
    return m_rankedPlayer ? m_rankedPlayer->GetName() : std::string();
}

void Car::OnCreate() {
    m_carState = CarState::WAITING_FOR_START;
    m_finishingPosition = -1;
    m_startPosition = GetTransform().GetLocalPosition();
    m_isPlayer = GetComponent<AICarController>() == nullptr;
    m_rigidBody = GetComponent<skid::Rigidbody>();
    // Saved now because CheckForFalling later clears the constraints to let the car tumble.
    if (m_rigidBody) m_constraints = m_rigidBody->GetConstraints();
    m_visuals = GetComponent<CarVisuals>();
    if (!m_visuals) m_visuals = GetGameObject().AddComponent<CarVisuals>();
    m_fall = GetComponent<CarFall>();
    if (!m_fall) m_fall = GetGameObject().AddComponent<CarFall>();
    m_rankedPlayer = GetComponent<RankedPlayer>();
    if (!m_rankedPlayer) m_rankedPlayer = GetGameObject().AddComponent<RankedPlayer>();
    if (m_isPlayer) m_rankedPlayer->Init(PLAYER_NAME, true);
    // Opponents set off at once, while the player waits for a first flick. The state check leaves
    // a player already in another state, such as TUTORIAL, where it is.
    m_onRaceStarted = GameplayEvents::RaceStarted.Subscribe([this] {
        if (!m_isPlayer)
            StartDriving();
        else if (m_carState == CarState::WAITING_FOR_START)
            m_carState = CarState::WAITING_FOR_INPUT;
    });
    if (m_isPlayer) m_visuals->FollowEquippedCar();
    // A flick while falling, jumping or finished must not put the car back into DRIVING.
    m_onPlayerFlicked = GameplayEvents::PlayerFlicked.Subscribe([this] {
        if (m_isPlayer && (m_carState == CarState::WAITING_FOR_INPUT || m_carState == CarState::DRIVING))
            StartDriving();
    });
}

void Car::OnDestroy() {
    // Both callbacks capture this, so the subscriptions must not outlive the car.
    m_onRaceStarted = {};
    m_onPlayerFlicked = {};
}

void Car::StartDriving() {
    m_carState = CarState::DRIVING;
    // Without the speed upgrade this assigns the top speed to itself, since SpeedUpgradeValue
    // falls back to the same field.
    if (m_isPlayer) m_tuning.topSpeed = SpeedUpgradeValue();
}

// Resets the state but does not move the car. The waiting states refresh the spline position
// without testing for the finish, so the last race's position cannot end the new one once an
// update has run.
void Car::SetUpForStartLine() {
    m_carState = CarState::WAITING_FOR_START;
    if (m_rankedPlayer) m_rankedPlayer->Reset();
    // A negative position means not finished, which makes UpdatePoints rank the car by its
    // progress again.
    m_finishingPosition = -1;
    // It stands on the road now. The flag is only refreshed while driving, so the last race's end
    // (past the finish, off the road) would otherwise leave the flick controls locked out.
    m_grounded = true;
    // Standing on the road, it lays fresh skid marks from here; the last race's go.
    if (m_isPlayer && m_visuals) {
        m_visuals->RemoveSkidMarks();
        m_visuals->StartSkidMarks();
    }
    // A car brought back after a fall must neither keep its fall's speed nor stay free to tumble.
    if (skid::Rigidbody* body = GetRigidbody()) {
        body->SetConstraints(m_constraints);
        body->SetVelocity(glm::vec3(0.0f));
        body->SetAngularVelocity(glm::vec3(0.0f));
    }
}

// Splits the world velocity along the car's own axes: a car facing +x and moving along +x at 10
// reads forward 10, sideways 0. With no body the previous speeds stay.
void Car::DecomposeVelocity() {
    skid::Rigidbody* body = GetRigidbody();
    if (!body) return;
    glm::vec3 velocity = body->GetVelocity();
    // The player's car never gains height from its own motion; it still falls off an edge.
    if (m_isPlayer && m_carState == CarState::DRIVING && velocity.y > 0.0f) {
        velocity.y = 0.0f;
        body->SetVelocity(velocity);
    }
    const glm::vec3 local = GetTransform().InverseTransformDirection(velocity);
    m_forwardSpeed = local.z;
    m_sidewaysSpeed = local.x;
}

// Replaces the velocity rather than adding to it, so any slide or earlier speed is lost. An amount
// of 40 under a cap of 30 is scaled by 0.75 and gives 30.
void Car::Boost(float boostAmount) {
    skid::Rigidbody* body = GetRigidbody();
    if (!body) return;
    DecomposeVelocity();
    glm::vec3 velocity = GetTransform().Forward() * boostAmount * BOOST_MULTIPLIER;
    // The player's cap is the speed upgrade's value from the first flick on: the designer's top
    // speed it stands in for is only replaced once the car drives, after that flick's boost.
    const float topSpeed = CurrentTopSpeed();
    const float speed = glm::length(velocity);
    if (speed > topSpeed) velocity *= topSpeed / speed;

    const ITutorial* tutorial = ITutorial::TutorialIsActive() ? ITutorial::Find() : nullptr;
    const glm::vec3 required =
        tutorial ? skid::Mathf::SafeNormalize(tutorial->GetDirection()) : glm::vec3(0.0f);
    // A tutorial that gives no direction falls through to the ordinary boost along the car's
    // heading.
    if (tutorial && required != glm::vec3(0.0f)) {
        body->SetVelocity(required * glm::length(velocity));
        // The car must face the way it now moves, or the next frame would read the boost as a
        // slide.
        SetDirection(skid::Rotation::Yaw(required));
        m_sidewaysSpeed = 0.0f;
    } else {
        body->SetVelocity(velocity);
    }
    // Leftover spin would turn the car away from the boost's direction.
    body->SetAngularVelocity(glm::vec3(0.0f));
    if (IChaseCamera* camera = SceneInterface<IChaseCamera>::Find())
        camera->LagCameraBriefly(BOOST_CAMERA_LAG);
}

// Player or controller aim counts only in these two states; SetDirection itself has no such check,
// so Boost and the finish steering can turn the car in others.
void Car::ControllerSetDirection(float direction) {
    if (m_carState == CarState::WAITING_FOR_INPUT || m_carState == CarState::DRIVING) SetDirection(direction);
}

void Car::SetDirection(float direction) {
    // Pitch and roll are set to zero too, so every call also levels the car.
    GetTransform().SetLocalEulerAngles({0.0f, direction, 0.0f});
}

void Car::SetBoostArrowScale(float scale) {
    if (!m_visuals) return;
    const bool aiming = m_carState == CarState::WAITING_FOR_INPUT || m_carState == CarState::DRIVING;
    m_visuals->SetBoostArrowSize(aiming ? scale : 0.0f);
}

// Landing always leads to DRIVING, whatever the state was before. While JUMPING, OnUpdate skips
// Drive, so no forces act and m_grounded keeps its last value.
void Car::SetJumping(bool jumping) {
    if (m_visuals) m_visuals->RemoveSkidMarks();
    if (!jumping) {
        m_carState = CarState::DRIVING;
        return;
    }
    m_carState = CarState::JUMPING;
    if (m_isPlayer) {
        if (m_visuals) m_visuals->SetBoostArrowSize(0.0f);
        // A jump may begin while the player is aiming, so time returns to full speed along with
        // the arrow being hidden.
        FlickController::SetTimeScale(1.0f, true);
    }
}

void Car::SetDormant() {
    m_carState = CarState::DORMANT;
    GetGameObject().SetActive(false);
}

void Car::SetRankedPlayerName(const std::string& name, bool isPlayer) {
    if (!m_rankedPlayer) return;
    m_rankedPlayer->Init(name, isPlayer);
    // These points last only until the next UpdatePoints overwrites them with the car's progress.
    m_rankedPlayer->SetPoints(GetEngine().GetRandom().Range(0, 100));
}

void Car::EnableRanking(bool enable) {
    if (m_rankedPlayer) m_rankedPlayer->SetEnabled(enable);
    // The opponent flag follows the ranking switch and is separate from m_isPlayer, which is
    // settled in OnCreate.
    m_isOpponent = enable;
}

float Car::KnownSplineTF() const {
    return m_nearestSplineTF < 0.0f ? 0.0f : m_nearestSplineTF;
}

glm::vec3 Car::SplinePointOffsetFromCar(float offset) const {
    const skid::Spline* spline = RaceSpline();
    if (!spline) return GetTransform().GetPosition();
    return spline->GetPoint(KnownSplineTF() + offset);
}

glm::vec3 Car::SplineTangentOffsetFromCar(float distanceOffset) const {
    const skid::Spline* spline = RaceSpline();
    if (!spline) return GetTransform().Forward();
    // The offset is in metres but the known position is relative, so it is converted to a
    // distance, moved, and converted back.
    const float distance = spline->TfToDistance(KnownSplineTF()) + distanceOffset;
    return spline->GetTangent(spline->DistanceToTf(distance));
}

// The finish check comes before the spline refresh, so it judges the previous frame's position,
// while falling, points and progress use the new one.
void Car::OnUpdate() {
    switch (m_carState) {
        case CarState::DRIVING:
        case CarState::TUTORIAL:
            Drive();
            CheckForFinish();
            break;
        case CarState::FINISHED:
            // Only the player's car is steered to the end position; a finished opponent coasts on
            // its heading.
            if (m_isPlayer) SteerTowards(m_endStateSteerPos);
            Drive();
            break;
        default:
            break;
    }
    RefreshNearestSplineTF();
    CheckForFalling();
    UpdatePoints();
    if (m_isPlayer) UpdatePercentThroughRace();
}

bool Car::CheckGrounded() const {
    skid::PhysicsWorld* world = skid::PhysicsWorld::Current();
    // With no physics world the car counts as airborne and gets no forces.
    if (!world) return false;
    skid::RaycastHit hit;
    const bool found = world->Raycast(GetTransform().GetPosition(), {0.0f, -1.0f, 0.0f}, GROUND_RAY,
                                      skid::PhysicsWorld::ALL_LAYERS, hit, &GetGameObject());
    return found && hit.distance < GROUND_RAY;
}

void Car::Drive() {
    DecomposeVelocity();
    // Zero slide means no grip force and no halved push during the tutorial.
    if (ITutorial::TutorialIsActive()) m_sidewaysSpeed = 0.0f;
    m_slidingAmount = std::fabs(m_sidewaysSpeed);

    const bool grounded = CheckGrounded();
    // Only a change is reported, so the skid marks start or stop once per landing or take-off.
    // SetUpForStartLine sets the flag directly and starts the marks itself.
    if (grounded != m_grounded) {
        m_grounded = grounded;
        if (m_isPlayer) GroundedChanged(grounded);
    }
    const DriveForces forces =
        ComputeDriveForces(m_tuning, CurrentTopSpeed(), m_forwardSpeed, m_sidewaysSpeed, m_grounded,
                           m_carState, skid::Time::timeScale());
    skid::Rigidbody* body = GetRigidbody();
    if (!body || !m_grounded) return;
    if (forces.forward != 0.0f) body->AddRelativeForce({0.0f, 0.0f, forces.forward});
    if (forces.sideways != 0.0f) body->AddRelativeForce({forces.sideways, 0.0f, 0.0f});
}

// The player's value is read afresh on each call, so SetTopSpeed and AdjustTopSpeed affect the
// player's car only while the speed upgrade is not registered.
float Car::CurrentTopSpeed() const {
    return m_isPlayer ? SpeedUpgradeValue() : m_tuning.topSpeed;
}

float Car::SpeedUpgradeValue() const {
    // Without the upgrade registered there is no value to read (it would read 0 and the car could
    // never move): the designer's top speed stands in.
    const UpgradeManager* upgrades = UpgradeManager::Find();
    if (!upgrades || !upgrades->IsRegistered(UpgradeNames::UPGRADE_SPEED)) return m_tuning.topSpeed;
    return upgrades->GetValue(UpgradeNames::UPGRADE_SPEED, UpgradeManager::CURRENT_LEVEL);
}

void Car::GroundedChanged(bool grounded) {
    if (!m_visuals) return;
    if (grounded) {
        if (!IsJumping()) m_visuals->StartSkidMarks();
    } else {
        m_visuals->LeaveSkidMarks();
    }
}

void Car::SteerTowards(const glm::vec3& point) {
    skid::Rigidbody* body = GetRigidbody();
    if (!body) return;
    // The heading is set directly, so spin from the physics would work against it.
    body->SetAngularVelocity(glm::vec3(0.0f));
    // Written as a negated comparison so that a speed that is not a number also stops the
    // steering.
    if (!(glm::length(body->GetVelocity()) > MIN_STEER_SPEED)) return;
    const glm::vec3 position = GetTransform().GetPosition();
    // With x first, 0 degrees is +z and angles grow towards +x: a point 10 along +x gives 90.
    const float target = std::atan2(point.x - position.x, point.z - position.z) * skid::Mathf::RAD2DEG;
    const float heading = GetTransform().GetLocalEulerAngles().y;
    SetDirection(SteerHeading(heading, target, skid::Time::deltaTime()));
}

// The position must be past the finish, not on it. Entering FINISHED takes the car out of the
// branch that calls this, so the race control is told once.
void Car::CheckForFinish() {
    const TrackData* track = CurrentTrack();
    if (!track || !(track->finishTF < m_nearestSplineTF)) return;
    m_carState = CarState::FINISHED;
    IRaceControl* race = SceneInterface<IRaceControl>::Find();
    m_finishingPosition = race ? race->CarFinished(m_isPlayer) : 0;
    if (m_isPlayer) {
        if (IChaseCamera* camera = SceneInterface<IChaseCamera>::Find()) camera->ZoomInAtFinish();
        GameSounds::Play(GameSounds::FINISH);
    }
}

void Car::RefreshNearestSplineTF() {
    const skid::Spline* spline = RaceSpline();
    // Until the spline is ready the last position stays, which is -1 at first.
    if (!spline || !spline->IsInitialized()) return;
    m_nearestSplineTF =
        NearestTfOn(*spline, GetTransform().GetPosition() - spline->GetTransform().GetPosition());
}

float Car::NearestTfOn(const skid::Spline& spline, const glm::vec3& point) const {
    NearestQuery& last = m_lastNearest;
    // The exact comparison is intended: only an identical point may reuse the answer. The first
    // call always searches because the stored spline is null, and a new revision makes an edited
    // spline search again.
    if (last.spline != &spline || last.revision != spline.GetRevision() || last.point != point) {
        last = {&spline, spline.GetRevision(), point, spline.GetNearestTf(point)};
    }
    return last.tf;
}

void Car::CheckForFalling() {
    // Keeps the fall sequence from being started again each frame while the car is still off the
    // track.
    if (m_carState == CarState::FALLING) return;
    const IRaceControl* race = SceneInterface<IRaceControl>::Find();
    if (!race || !race->CarHasFallenOff(*this)) return;
    // Must be read before the state is overwritten; it tells CarFall whether to leave the player's
    // wreck or restart the race.
    const bool finished = m_carState == CarState::FINISHED;
    m_carState = CarState::FALLING;
    if (skid::Rigidbody* body = GetRigidbody()) body->SetConstraints(skid::FREEZE_NONE);
    if (m_fall) m_fall->StartFallSequence(finished);
}

void Car::UpdatePoints() {
    if (!m_rankedPlayer) return;
    // A position of 0.437 gives 437 points and an unknown one -1000. Finishing index 0 gives
    // 2147483647 and index 1 one less, so finishers stay above cars still racing and keep their
    // order.
    const int32_t points = m_finishingPosition < 0 ? static_cast<int32_t>(m_nearestSplineTF * 1000.0f)
                                                   : FINISHED_POINTS - m_finishingPosition;
    m_rankedPlayer->SetPoints(points);
}

void Car::UpdatePercentThroughRace() {
    const TrackData* track = CurrentTrack();
    if (!track || m_nearestSplineTF < 0.0f) return;
    // With a start at 0.1 and a finish at 0.9, a car at 0.5 is halfway, so this gives 0.5.
    m_percentThroughRace = skid::Mathf::InverseLerp(track->startTF, track->finishTF, m_nearestSplineTF);
}

void Car::OnCollisionEnter(const skid::Collision& collision) {
    if (collision.tag == Tags::PLAYER || (m_isPlayer && collision.tag == Tags::WALL))
        QNCore::Tessam::TriggerHaptics(QNCore::HapticType::MEDIUM);
}

}  // namespace QNGameplay
