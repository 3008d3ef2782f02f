#include "screens/LogoScreenController.h"

#include "cars/Car.h"
#include "core/Tessam.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "progression/CarUnlockManager.h"
#include "race/RaceSounds.h"
#include "ui/screens/GameScreenManager.h"

namespace QNGameplay {

void LogoScreenController::SetCarContainer(skid::Transform* container) {
    m_carContainer = container ? &container->GetGameObject() : nullptr;
}

void LogoScreenController::OnStart() {
    GetEngine().SetTargetFrameRate(TARGET_FRAME_RATE);
    // The game-analytics SDK starts here once it is part of the build.
    StartCoroutine(ShowCarNextFrame());
}

skid::Coroutine LogoScreenController::ShowCarNextFrame() {
    co_await skid::NextFrame{};
    RaceSounds::PlayMusic();
    skid::GameObject* container = m_carContainer.Get();
    if (!container || !CarUnlockManager::HasInstance()) co_return;
    const std::string model = CarUnlockManager::Instance()->GetCurrentCarModel();
    skid::GameObject* car =
        model.empty() ? nullptr : GetScene().Instantiate(model, &container->GetTransform());
    if (!car) co_return;
    car->GetTransform().SetLocalPosition(glm::vec3(0.0f));
    car->GetTransform().SetLocalScale(glm::vec3(CAR_SCALE));
    // A picture of the car: it neither drives nor falls.
    if (Car* behaviour = car->GetComponentInChildren<Car>(true)) behaviour->SetEnabled(false);
    if (skid::Rigidbody* body = car->GetComponentInChildren<skid::Rigidbody>(true)) body->SetKinematic(true);
    m_shownCar = car;
}

void LogoScreenController::OnStartPressed() {
    QNCore::Tessam::PlayOneShotSFX(BUTTON_IN_SOUND, 1.0f);
    UI::GameScreenManager::ReplaceScreen(UI::ScreenID::LEVEL_SELECT);
}

}  // namespace QNGameplay
