/*
 * Puts a car under the spawn point and turns the spawn point, not the car, so the car is carried
 * round as its child. Config needs SetCarSpawn first and returns null without it.
 */
#include "screens/NewCarUnlockStage.h"

#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace QNGameplay {
namespace {

// Depth first, the object itself first.
skid::GameObject* FindFirstNameContaining(skid::GameObject& object, const std::string& part) {
    // A case-sensitive substring match: "Body_Morph" counts, "morph" does not.
    if (object.GetName().find(part) != std::string::npos) return &object;
    for (skid::Transform* child : object.GetTransform().Children())
        if (skid::GameObject* found = FindFirstNameContaining(child->GetGameObject(), part)) return found;
    return nullptr;
}

}  // namespace

void NewCarUnlockStage::SetCarSpawn(skid::Transform* carSpawn) {
    m_carSpawn = carSpawn ? &carSpawn->GetGameObject() : nullptr;
}

skid::GameObject* NewCarUnlockStage::Config(const std::string& carTemplate) {
    skid::GameObject* spawn = m_carSpawn.Get();
    if (!spawn) return nullptr;
    skid::GameObject* car = GetScene().Instantiate(carTemplate, &spawn->GetTransform());
    if (!car) return nullptr;
    // Only the first match is switched off; a car with no such object is shown as it is.
    if (skid::GameObject* morph = FindFirstNameContaining(*car, RAGDOLL_NAME)) morph->SetActive(false);
    m_car = car;
    return car;
}

void NewCarUnlockStage::OnUpdate() {
    // Real time: the popup shows over results that may run in slow motion.
    if (skid::GameObject* spawn = m_carSpawn.Get(); spawn && m_turnSpeed != 0.0f)
        spawn->GetTransform().Rotate({0.0f, m_turnSpeed * skid::Time::unscaledDeltaTime(), 0.0f});
}

}  // namespace QNGameplay
