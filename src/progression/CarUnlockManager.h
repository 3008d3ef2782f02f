#pragma once

#include "platform/events/Event.h"
#include "platform/scene/MonoSingleton.h"
#include "progression/CarData.h"
#include "progression/UnlockManager.h"

#include <glm/vec3.hpp>

#include <functional>
#include <string>
#include <vector>

namespace QNSettings {
class CarSettings;
}

namespace QNGameplay {

// The cars of the game in the settings' order, the race count towards the next gift, the new-car
// popup, and which cars are owned and driven.
class CarUnlockManager final : public skid::MonoSingleton<CarUnlockManager> {
public:
    static constexpr const char* GAMES_BETWEEN_UNLOCKS_KEY =
        "games_between_unlocks";  // bucket "BUCKET_GAMEPLAY"
    static constexpr const char* COSMETIC_UNLOCKED_EVENT = "cosmetic_unlocked";
    static constexpr const char* ANALYTIC_CLIENT_ID = "cosmetic_id";
    // Far below the play area, where nothing of the race can be seen with it.
    static constexpr glm::vec3 CAR_STAGE_SPAWN{0.0f, -400.0f, 0.0f};

    // Editor values: every car of the build and the new-car stage template; set before the
    // manager is created.
    void SetAllCars(std::vector<CarData> cars) { m_allCars = std::move(cars); }
    void SetUnlockStage(std::string stageTemplate) { m_unlockStage = std::move(stageTemplate); }

    void Init() override;

    // The gift step after a race that was not lost. `closedCallBack` runs when the new-car popup
    // closes, or at once when no popup opens.
    void TryGetNextUnlock(std::function<void()> closedCallBack);
    // Owns and drives the car, and reports it.
    void UnlockCarWithClientID(const std::string& clientID);

    // The model template of the driven car; empty when the game has no car with a model.
    std::string GetCurrentCarModel() const;
    // The driven car. One the settings no longer list gives way to the first owned car they do list,
    // then to the first car of the game.
    const CarData* GetEquippedCosmetic() const;
    const CarData* GetCosmeticFromClientID(const std::string& clientID) const;
    std::vector<const CarData*> GetAllCosmeticsInGame(bool onlyIncludeUnlocked) const;
    int GetIndexBasedOnCurrentUnlock(bool onlyIncludeUnlocked) const;
    std::string ClientIDFromUnlockedIndex(int index, bool onlyIncludeUnlocked) const;
    int NumberOfUnlocks() const { return m_cosmeticManager.NumberOfCosmeticsUnlocked(); }
    // The game's cars less one, at least 1.
    int NumberOfCars() const;
    void CycleBackwardThroughCosmetics();
    void CycleForwardsThroughCosmetics();

    const std::vector<const CarData*>& GetCarsToUseInGame() const { return m_carsToUseInGame; }
    const UnlockManager& GetCosmeticManager() const { return m_cosmeticManager; }

private:
    void SortCarsBasedOnGameSettingOrder();
    const QNSettings::CarSettings* Settings() const;
    const CarData* FindInAll(const std::string& clientID) const;
    // Puts the car's stage up and opens the popup; false when either cannot be shown.
    bool ShowNewCar(const CarData& car, std::function<void()>& closedCallBack);
    void Cycle(int direction);

    std::vector<CarData> m_allCars;
    std::string m_unlockStage;
    std::vector<const CarData*> m_carsToUseInGame;  // into m_allCars
    UnlockManager m_cosmeticManager;
    skid::Connection m_onSettingsUpdated;
};

}  // namespace QNGameplay
