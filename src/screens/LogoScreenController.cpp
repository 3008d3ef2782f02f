#include "screens/LogoScreenController.h"

#include "cars/Car.h"
#include "core/Tessam.h"
#include "gameplay/GameSounds.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"
#include "progression/CarUnlockManager.h"
#include "progression/GameManager.h"

namespace QNGameplay {

void LogoScreenController::SetCarContainer(skid::Transform* container) {
    m_carContainer = container ? &container->GetGameObject() : nullptr;
}

void LogoScreenController::OnEnable() {
    // The renderer draws through the first camera that is on: the race's would show the track.
    for (skid::Camera* camera : GetScene().FindObjectsOfType<skid::Camera>()) {
        if (!camera->IsEnabled() || camera->GetTransform().IsChildOf(GetTransform())) continue;
        camera->SetEnabled(false);
        m_camerasOff.emplace_back(camera);
    }
}

void LogoScreenController::OnDisable() {
    for (const auto& camera : m_camerasOff)
        if (skid::Camera* live = camera.Get()) live->SetEnabled(true);
    m_camerasOff.clear();
}

void LogoScreenController::OnStart() {
    GetEngine().SetTargetFrameRate(TARGET_FRAME_RATE);
    QNCore::Umbrella::Instance().Analytics().InitialiseGameAnalytics();
    StartCoroutine(ShowCarNextFrame());
}

void LogoScreenController::OnUpdate() {
    // Real time: the logo is never slowed down.
    if (skid::GameObject* container = m_carContainer.Get(); container && m_turnSpeed != 0.0f)
        container->GetTransform().Rotate({0.0f, m_turnSpeed * skid::Time::unscaledDeltaTime(), 0.0f});
}

skid::Coroutine LogoScreenController::ShowCarNextFrame() {
    co_await skid::NextFrame{};
    GameSounds::StartMusic();
    skid::GameObject* container = m_carContainer.Get();
    const CarUnlockManager* cars = CarUnlockManager::Find();
    if (!container || !cars) co_return;
    const std::string model = cars->GetCurrentCarModel();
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
    if (m_startPressed) return;
    m_startPressed = true;
    GameSounds::Play(BUTTON_IN_SOUND);
    skid::ObjectRef<LogoScreenController> self(this);
    auto route = [self] {
        if (self) GameManager::OpenLaunchScreen();
    };
    // Offline, once the settings ask for a connection, the gate holds the player here behind its
    // popup, which runs the routing when it closes.
    if (QNCore::Tessam::CheckCanPlay(route)) route();
}

}  // namespace QNGameplay
