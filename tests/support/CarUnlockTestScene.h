/*
 * Fixture that registers car, stage and popup templates with the engine's resources and loads
 * unlock settings for four cars. The constructor does the registering; a test then calls Manager
 * for a CarUnlockManager whose default car list names those same templates. Popup and OwnedOnDisk
 * let the test look at the outcome in the scene and in the save data.
 */
#pragma once

// Four cars of plain boxes ("a" to "d"), the new-car stage and popup templates, and settings that
// order them and give one every three races.

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "progression/CarUnlockManager.h"
#include "screens/NewCarUnlockStage.h"
#include "screens/PopUpNewCar.h"
#include "screens/ProgressionPopUps.h"
#include "support/ProgressionTestScene.h"

#include <string>
#include <vector>

namespace QNGameplay::testing {

inline constexpr const char* STAGE_TEMPLATE = "Stage";
// The list runs b, a, d, c while the "order" values give a, b, c, d, so going by list position
// instead of "order" would show up at the first car.
inline constexpr const char* FOUR_CARS = R"({"carSettings": {"unlockCarEveryX": 3, "carUnlocks": [
    {"clientID": "b", "order": 2}, {"clientID": "a", "order": 1},
    {"clientID": "d", "order": 4}, {"clientID": "c", "order": 3}]}})";

class CarUnlockTestScene : public ProgressionTestScene {
protected:
    CarUnlockTestScene() {
        skid::Resources& resources = m_engine.GetResources();
        // The names registered here, "Cars/a" to "Cars/d", must match the paths in Manager's
        // default list. BodyMorph sits under Body, WheelMorph directly under the root.
        for (const char* id : {"a", "b", "c", "d"}) {
            resources.RegisterTemplate(std::string("Cars/") + id, [](skid::GameObject& root) {
                skid::GameObject* body = root.GetScene().CreateGameObject("Body", &root.GetTransform());
                root.GetScene().CreateGameObject("BodyMorph", &body->GetTransform());
                root.GetScene().CreateGameObject("WheelMorph", &root.GetTransform());
            });
        }
        resources.RegisterTemplate(STAGE_TEMPLATE, [](skid::GameObject& root) {
            auto* stage = root.AddComponent<NewCarUnlockStage>();
            stage->SetCarSpawn(
                &root.GetScene().CreateGameObject("CarSpawn", &root.GetTransform())->GetTransform());
        });
        resources.RegisterTemplate(PopUpNewCar::RESOURCE_NAME,
                                   [](skid::GameObject& root) { root.AddComponent<PopUpNewCar>(); });
        m_settings.document = SettingsFromJson(FOUR_CARS);
    }

    CarUnlockManager* Manager(std::vector<CarData> cars = {
                                  {"a", "Cars/a"}, {"b", "Cars/b"}, {"c", "Cars/c"}, {"d", "Cars/d"}}) {
        skid::GameObject* object = m_engine.GetScene().CreateGameObject("CarUnlockManager");
        // The object stays inactive until the car list and the stage template are set, so
        // activation happens with both in place.
        object->SetActive(false);
        auto* manager = object->AddComponent<CarUnlockManager>();
        manager->SetAllCars(std::move(cars));
        ProgressionPopUps::Instance()->SetUnlockStage(STAGE_TEMPLATE);
        object->SetActive(true);
        return manager;
    }
    PopUpNewCar* Popup() { return m_engine.GetScene().FindObjectOfType<PopUpNewCar>(); }
    // Uses UnlockManager's own key constant, so this check follows a change of the key.
    std::vector<std::string> OwnedOnDisk() {
        return OnDisk([](QNCore::SaveData::SaveDataManager& data) {
            return data.GetList<std::string>(UnlockManager::UNLOCKED_ITEMS_KEY, {});
        });
    }
};

}  // namespace QNGameplay::testing
