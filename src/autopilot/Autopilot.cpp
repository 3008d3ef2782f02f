#include "autopilot/Autopilot.h"

#include "camera/CameraController.h"
#include "cars/Car.h"
#include "cars/FlickController.h"
#include "platform/adnetwork/SimulatedAdSdk.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/math/Mathf.h"
#include "platform/math/Rotation.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/spline/Spline.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "race/GameController.h"
#include "screens/GameOverScreen.h"
#include "screens/GameScreen.h"
#include "screens/LevelCompleteScreen.h"
#include "screens/LevelSelectScreen.h"
#include "screens/LogoScreenController.h"
#include "screens/StartScreen.h"
#include "services/gdpr/PopUpGDPR.h"
#include "services/rating/RatePopUp.h"
#include "services/rating/RatingPopUp.h"
#include "tutorial/FTUEManager.h"
#include "ui/popups/PopUpBase.h"
#include "ui/screens/ScreenManager.h"

#include <cmath>

namespace QNGameplay {
namespace {

// The first usable button at or under `object`, in hierarchy order.
skid::ui::Button* FirstButton(skid::GameObject& object) {
    if (auto* button = object.GetComponent<skid::ui::Button>(); button && button->IsInteractable())
        return button;
    for (skid::Transform* child : object.GetTransform().Children())
        if (skid::ui::Button* found = FirstButton(child->GetGameObject())) return found;
    return nullptr;
}

// The first active object named `name` at or under `root`, depth first.
skid::GameObject* NamedUnder(skid::GameObject& root, const char* name) {
    if (!root.IsActiveInHierarchy()) return nullptr;
    if (root.GetName() == name) return &root;
    for (skid::Transform* child : root.GetTransform().Children())
        if (skid::GameObject* found = NamedUnder(child->GetGameObject(), name)) return found;
    return nullptr;
}

const char* ActionOf(const UI::Screen& screen) {
    if (dynamic_cast<const LogoScreenController*>(&screen)) return LogoScreenController::START_BUTTON;
    switch (screen.GetScreenID()) {
        case UI::ScreenID::START_SCREEN:
            return StartScreen::PLAY_BUTTON;
        case UI::ScreenID::LEVEL_COMPLETE:
            return LevelCompleteScreen::COLLECT_BUTTON;
        case UI::ScreenID::GAME_OVER:
            return GameOverScreen::RESET_BUTTON;
        case UI::ScreenID::LEVEL_SELECT:
            return LevelSelectScreen::PLAY_BUTTON;
        case UI::ScreenID::GAMEPLAY_SCREEN: {
            // The race itself is steered, not tapped; only the tutorial panel asks for a tap.
            const auto* game = dynamic_cast<const GameScreen*>(&screen);
            return game && game->IsMainFTUEActive() ? GameScreen::TUTORIAL_OK_BUTTON : nullptr;
        }
        default:
            return nullptr;
    }
}

// What a popup is answered with, as a thumb would: the consent popup is ticked, agreed to and
// closed; the rating prompts are put off. Other popups: their first usable button.
const char* ActionOf(const QNCore::UI::PopUpBase& popup) {
    if (dynamic_cast<const QNRating::RatePopUp*>(&popup)) return QNRating::RatePopUp::NOT_NOW_BUTTON;
    if (dynamic_cast<const QNRating::RatingPopUp*>(&popup)) return QNRating::RatingPopUp::NOT_NOW_BUTTON;
    if (const auto* consent = dynamic_cast<const QNGDPR::PopUpGDPR*>(&popup)) {
        if (consent->IsAgreed()) return QNGDPR::PopUpGDPR::CLOSE_BUTTON;
        return consent->IsTicked() ? QNGDPR::PopUpGDPR::OK_BUTTON : QNGDPR::PopUpGDPR::TICK_BUTTON;
    }
    return nullptr;
}

}  // namespace

glm::vec2 Autopilot::DragForHeading(float heading, float cameraYaw, float length) {
    // The car turns away from the drag: a drag at screen angle a sends it along a + yaw + 90.
    const float angle = (heading - cameraYaw - 90.0f) * skid::Mathf::DEG2RAD;
    return length * glm::vec2(-std::cos(angle), std::sin(angle));
}

skid::ScriptedPointer& Autopilot::Pointer() {
    return GetEngine().GetScriptedPointer();
}

void Autopilot::OnUpdate() {
    if (!m_playing) return;
    if (m_holdingForTutorial) {
        HoldForTheTutorial();
        return;
    }
    // A gesture still being played out is left to finish.
    if (Pointer().HasPending() || skid::Input::Pointer().held) return;
    if (skid::GameObject* control = ControlToTap()) {
        if (control->GetName() != m_waitingFor) {
            m_waitingFor = control->GetName();
            m_lookedFor = 0.0f;
        }
        m_lookedFor += skid::Time::unscaledDeltaTime();
        if (m_lookedFor >= m_style.reactionTime && Tap(*control)) m_waitingFor.clear();
        return;
    }
    m_waitingFor.clear();
    // Nothing under an ad is reached until it is closed.
    if (skid::SimulatedAdSdk::FindAdScreen(GetScene())) return;
    UI::ScreenManager* screens = UI::ScreenManager::Find();
    const UI::Screen* screen = screens ? screens->GetCurrentScreen() : nullptr;
    GameController* controller = GameController::Find();
    Car* car = controller ? controller->GetCar() : nullptr;
    if (screen && screen->GetScreenID() == UI::ScreenID::GAMEPLAY_SCREEN && car) Drive(*car);
}

skid::GameObject* Autopilot::TopmostPopupControl() const {
    // A popup that names its action (consent: tick, then OK, then close) gets that control, or
    // nothing while it cannot be used; any other gets its first usable button.
    const auto popups = GetScene().FindObjectsOfType<QNCore::UI::PopUpBase>();
    for (auto it = popups.rbegin(); it != popups.rend(); ++it) {
        if (const char* action = ActionOf(**it)) {
            skid::GameObject* control = NamedUnder((*it)->GetGameObject(), action);
            const auto* button = control ? control->GetComponent<skid::ui::Button>() : nullptr;
            if (button && button->IsInteractable()) return control;
            continue;
        }
        if (skid::ui::Button* button = FirstButton((*it)->GetGameObject())) return &button->GetGameObject();
    }
    return nullptr;
}

skid::GameObject* Autopilot::ControlToTap() const {
    // An ad covers everything: its close button, once it can be used, comes before anything under it.
    if (skid::GameObject* ad = skid::SimulatedAdSdk::FindAdScreen(GetScene())) {
        skid::GameObject* close = NamedUnder(*ad, skid::SimulatedAdSdk::CLOSE_BUTTON);
        const auto* button = close ? close->GetComponent<skid::ui::Button>() : nullptr;
        return button && button->IsInteractable() ? close : nullptr;
    }
    // A popup covers the screen: the newest one is dealt with first.
    if (QNCore::UI::PopUpBase::IsTherePopupActive()) return TopmostPopupControl();
    UI::ScreenManager* screens = UI::ScreenManager::Find();
    UI::Screen* screen = screens ? screens->GetCurrentScreen() : nullptr;
    const char* action = screen ? ActionOf(*screen) : nullptr;
    if (!action) return nullptr;
    skid::GameObject* control = NamedUnder(screen->GetGameObject(), action);
    const auto* button = control ? control->GetComponent<skid::ui::Button>() : nullptr;
    return button && button->IsInteractable() ? control : nullptr;
}

bool Autopilot::Tap(const skid::GameObject& control) {
    const std::optional<skid::ui::Rect> rect = skid::ui::UILayout::ScreenRect(control);
    if (!rect) return false;
    skid::ScriptedPointer& pointer = Pointer();
    pointer.Press(rect->Center());
    pointer.NextFrame();
    pointer.Release();
    ++m_taps;
    skid::Log::Debug("autopilot: tap {} at {},{}", control.GetName(), rect->Center().x, rect->Center().y);
    return true;
}

bool Autopilot::ServeTutorialFreeze(const Car& car) {
    const FTUEManager* tutorial = FTUEManager::Find();
    if (!tutorial || !tutorial->IsActive() || !tutorial->IsWaitingForFlick()) return false;
    // Game time stands still at a freeze, so none of the race's reasons to flick would ever come
    // up: the freeze alone calls for one, aimed at the target.
    Flick(car, tutorial->CurrentTarget(), true);
    m_holdingForTutorial = true;
    m_heldFor = 0.0f;
    return true;
}

void Autopilot::HoldForTheTutorial() {
    if (Pointer().HasPending()) return;
    m_heldFor += skid::Time::unscaledDeltaTime();
    const FTUEManager* tutorial = FTUEManager::Find();
    const bool frozen = tutorial && tutorial->IsActive() && tutorial->IsWaitingForFlick();
    // Released on a match (the flick), when the freeze is gone, or after the limit to aim afresh:
    // an unmatched release is refused by the tutorial and costs nothing.
    const bool matched = frozen && tutorial->IsBoostArrowMatched();
    if (matched || !frozen || m_heldFor >= m_style.tutorialHoldLimit) {
        Pointer().Release();
        m_holdingForTutorial = false;
        if (matched) ++m_flicks;
    }
}

void Autopilot::Drive(Car& car) {
    const auto* flick = GetScene().FindObjectOfType<FlickController>();
    if (!flick || !flick->HasGameStarted()) return;
    if (ServeTutorialFreeze(car)) return;
    if (!car.IsGrounded()) return;
    if (car.State() != Car::CarState::WAITING_FOR_INPUT && car.State() != Car::CarState::DRIVING) return;
    const skid::Spline* spline = GameController::Instance()->GetTrackSpline();
    const float length = spline ? spline->GetLength() : 0.0f;
    if (!(length > 0.0f)) return;
    const glm::vec3 aim = car.SplinePointOffsetFromCar(m_style.aimAhead / length);
    if (WantsToFlick(car, aim)) Flick(car, aim);
}

bool Autopilot::WantsToFlick(const Car& car, const glm::vec3& aim) const {
    if (skid::Time::fixedTime() - m_lastFlick < m_style.minFlickInterval) return false;
    if (car.State() == Car::CarState::WAITING_FOR_INPUT) return true;
    if (car.GetForwardSpeed() < m_style.slowSpeedRatio * car.GetTopSpeed()) return true;
    const glm::vec3 position = car.GetTransform().GetPosition();
    const float error =
        skid::Mathf::DeltaAngle(car.GetTransform().GetEulerAngles().y, skid::Rotation::Yaw(aim - position));
    return std::abs(error) > m_style.maxHeadingError;
}

void Autopilot::Flick(const Car& car, const glm::vec3& aim, bool hold) {
    const float heading = skid::Rotation::Yaw(aim - car.GetTransform().GetPosition());
    const CameraController* camera = CameraController::Find();
    const float cameraYaw = camera ? camera->GetTransform().GetEulerAngles().y : 0.0f;
    const glm::vec2 drag = DragForHeading(heading, cameraYaw, m_style.dragLength);
    // From the middle of the screen, over a few frames, as a thumb drags.
    const skid::ui::Canvas* canvas = GetScene().FindObjectOfType<skid::ui::Canvas>();
    const glm::vec2 touch = (canvas ? canvas->GetPixelSize() : skid::ui::Canvas::DEFAULT_PIXEL_SIZE) * 0.5f;
    skid::ScriptedPointer& pointer = Pointer();
    pointer.Press(touch);
    pointer.NextFrame();
    pointer.MoveTo(touch + drag * 0.5f);
    pointer.NextFrame();
    pointer.MoveTo(touch + drag);
    pointer.NextFrame();
    m_lastFlick = skid::Time::fixedTime();
    // A held drag is a flick only once it is released on a match.
    if (hold) return;
    pointer.Release();
    ++m_flicks;
}

}  // namespace QNGameplay
