/*
 * Turns a thumb drag into steering, slow motion and a boost on release. Race events open and close
 * the input, and each update then passes the jump and popup checks before TouchStep chooses
 * between Drag and Release. Drag keeps the length that Release later turns into speed, and
 * m_touching must stay set until Release has run, because it tells a real lift from an idle frame.
 */
#include "cars/FlickController.h"

#include "cars/BoostArrow.h"
#include "cars/Car.h"
#include "cars/IChaseCamera.h"
#include "cars/ReferenceTopSpeed.h"
#include "core/Tessam.h"
#include "gameplay/GameSounds.h"
#include "gameplay/GameplayEvents.h"
#include "gameplay/ITutorial.h"
#include "gameplay/SceneInterface.h"
#include "platform/engine/Engine.h"
#include "platform/math/Mathf.h"
#include "platform/time/Time.h"
#include "ui/popups/PopUpBase.h"

#include <cmath>

namespace QNGameplay {

// During the tutorial only forced changes get through, so ordinary dragging does not alter its
// time scale.
void FlickController::SetTimeScale(float scale, bool force) {
    if (ITutorial::TutorialIsActive() && !force) return;
    skid::Time::SetTimeScaleAndStep(scale);
}

float FlickController::BoostForRatio(float ratio, float topSpeed) {
    // Ratio 0 gives the smallest share of the top speed and ratio 1 the whole of it.
    return skid::Mathf::Lerp(MIN_BOOST_RATIO * topSpeed, topSpeed, ratio);
}

float FlickController::ArrowSizeForRatio(float ratio) {
    return skid::Mathf::Lerp(MIN_BOOST_ARROW_SCALE, MAX_BOOST_ARROW_SCALE, ratio);
}

void FlickController::SetCar(Car* car) {
    m_car = car;
}
Car* FlickController::GetCar() const {
    return m_car.Get();
}

bool FlickController::IsTouchingScreen() const {
    return skid::Input::Pointer().held;
}
glm::vec2 FlickController::TouchingScreenPos() const {
    return skid::Input::Pointer().position;
}

void FlickController::OnCreate() {
    m_properFlickCount = 0;
    if (Car* car = GetCar()) car->SetBoostArrowScale(0.0f);
    // Forced, so the race begins in slow motion in the tutorial too.
    m_onRaceStarted = GameplayEvents::RaceStarted.Subscribe([] { SetTimeScale(SLO_MO_TIME_DELTA, true); });
    m_onCameraReady = GameplayEvents::CameraReady.Subscribe([this] { m_hasGameStarted = true; });
    auto stop = [this] {
        m_hasGameStarted = false;
        m_hasFlicked = false;
    };
    m_onRaceOver = GameplayEvents::RaceOver.Subscribe([stop](int) { stop(); });
    m_onRestartedGame = GameplayEvents::RestartedGame.Subscribe(stop);
}

void FlickController::OnUpdate() {
    Car* car = GetCar();
    if (!m_hasGameStarted || (car && car->IsJumping())) return;
    // A popup (the pause) takes the pointer: its presses are no drags, and a drag it interrupted is
    // dropped rather than released as a flick afterwards.
    if (QNCore::UI::PopUpBase::IsTherePopupActive()) {
        CancelDrag();
        return;
    }
    TouchStep();
}

void FlickController::CancelDrag() {
    // Without a drag there is nothing to undo. Once it is dropped, a thumb still down after the
    // popup begins a new drag from where it is then.
    if (!m_touching) return;
    m_touching = false;
    if (Car* car = GetCar()) car->SetBoostArrowScale(0.0f);
    SendFieldOfViewMultiplier(1.0f);
}

bool FlickController::DragWouldCount(float ratio) const {
    // The first flick must be longer than later ones. The count is reset in OnCreate and not by a
    // restart.
    return m_properFlickCount > 0 || ratio > FIRST_FLICK_MIN_RATIO;
}

void FlickController::TouchStep() {
    Car* car = GetCar();
    const bool tutorial = ITutorial::TutorialIsActive();
    // Outside the tutorial nothing is handled in the air and m_touching keeps its value, so a
    // thumb lifted there is treated as a release on the first grounded frame.
    if ((!car || !car->IsGrounded()) && !tutorial) return;
    const skid::PointerState& pointer = skid::Input::Pointer();

    if (ITutorial::MainPopupIsActive()) {
        // Lifting the thumb here ends the drag without a boost.
        if (!pointer.held && m_touching && car) car->SetBoostArrowScale(0.0f);
        m_touching = pointer.held;
        return;
    }
    const bool playing =
        car && car->State() != Car::CarState::FALLING && car->State() != Car::CarState::FINISHED;
    if (playing && pointer.held) {
        Drag(pointer.position);
        return;
    }
    // Also runs on frames with no touch at all, and for a car that is falling or finished.
    // Clearing m_touching has to wait until after it.
    Release();
    m_touching = false;
    if (car) car->SetBoostArrowScale(0.0f);
}

void FlickController::Drag(const glm::vec2& pointer) {
    Car& car = *GetCar();
    if (!m_touching) {
        m_touchDownPos = pointer;
        m_touching = true;
        if (IChaseCamera* camera = SceneInterface<IChaseCamera>::Find()) camera->ClearBoostLag();
    }
    const glm::vec2 drag = pointer - m_touchDownPos;
    const float length = glm::length(drag);
    m_dragDistance = length;
    float fieldOfViewMultiplier = 1.0f;
    // Below MIN_DRAG this is negative, which cannot pass the first flick's threshold. Longer drags
    // recompute it from the capped length, so it ends at 1.
    float ratio = (length - MIN_DRAG) / (MAX_DRAG - MIN_DRAG);
    if (length > MIN_DRAG) {
        // The car heads away from the drag, like a slingshot, relative to the camera. Pulling
        // towards negative y gives -90, then yaw - 180, and the half turn added below makes it the
        // camera's own yaw. Pulling left gives 0 and ends at yaw + 90, to the right.
        m_carAngle = std::atan2(drag.y, -drag.x) * skid::Mathf::RAD2DEG;
        m_carAngle = CameraYaw() + m_carAngle - 90.0f;
        car.ControllerSetDirection(m_carAngle + 180.0f);
        m_dragDistance = std::min(MAX_DRAG, length);
        ratio = (m_dragDistance - MIN_DRAG) / (MAX_DRAG - MIN_DRAG);
        car.SetBoostArrowScale(ArrowSizeForRatio(ratio));
        fieldOfViewMultiplier = 1.0f + ratio * ZOOM_OUT_WHILE_DRAGGING;
    } else {
        // Too short to steer, but the arrow already answers the thumb, growing towards its
        // smallest steering size, so a drag that will not count is seen not to count.
        car.SetBoostArrowScale(MIN_BOOST_ARROW_SCALE * length / MIN_DRAG);
    }
    // Uses the same test as Release, so the arrow shows in advance whether letting go would count.
    if (BoostArrow* arrow = car.GetBoostArrow()) arrow->ShowCounts(DragWouldCount(ratio));
    SendFieldOfViewMultiplier(fieldOfViewMultiplier);
    SetTimeScale(SLO_MO_TIME_DELTA, false);
}

void FlickController::Release() {
    Car* car = GetCar();
    const ITutorial* tutorial = ITutorial::Find();
    const bool tutorialAllows =
        !ITutorial::TutorialIsActive() || (tutorial && tutorial->IsBoostArrowMatched());
    if (!car || !tutorialAllows || car->State() == Car::CarState::WAITING_FOR_START) return;

    const bool canFlick =
        car->State() == Car::CarState::DRIVING || car->State() == Car::CarState::WAITING_FOR_INPUT;
    if (m_touching && canFlick) {
        const float ratio = (m_dragDistance - MIN_DRAG) / (MAX_DRAG - MIN_DRAG);
        if (DragWouldCount(ratio)) {
            // The strength is scaled by the level's reference speed; the car still caps the result
            // at its own top speed.
            car->Boost(BoostForRatio(ratio, ReferenceTopSpeed::ForCurrentLevel()));
            GameplayEvents::SendPlayerFlickedEvent();
            // Cleared when a race ends or restarts, so the event goes out once per race.
            if (!m_hasFlicked) {
                m_hasFlicked = true;
                GameplayEvents::SendFirstInputOfThisRace();
            }
            ++m_properFlickCount;
        }
        // Outside the check above, so a drag too short to count is still felt and heard.
        QNCore::Tessam::TriggerHaptics(QNCore::HapticType::HEAVY);
        GameSounds::Play(GameSounds::BOOST);
    }
    if (m_touching) SendFieldOfViewMultiplier(1.0f);
    // Slow motion lasts until the race's first counted flick. Forcing with m_touching lets a real
    // lift restore normal speed in the tutorial, while idle frames leave it alone.
    if (m_hasFlicked) SetTimeScale(1.0f, m_touching);
}

void FlickController::SendFieldOfViewMultiplier(float multiplier) const {
    if (IChaseCamera* camera = SceneInterface<IChaseCamera>::Find())
        camera->SetFieldOfViewMultiplier(multiplier);
}

float FlickController::CameraYaw() {
    // Without a camera the drag is read against the world's axes.
    const IChaseCamera* camera = SceneInterface<IChaseCamera>::Find();
    return camera ? camera->Yaw() : 0.0f;
}

}  // namespace QNGameplay
