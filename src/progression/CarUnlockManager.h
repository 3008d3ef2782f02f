#pragma once

#include "core/services/AnalyticsNames.h"
#include "platform/engine/StaticResets.h"
#include "platform/events/Event.h"
#include "platform/scene/MonoSingleton.h"
#include "progression/CarData.h"
#include "progression/UnlockManager.h"

#include <functional>
#include <string>
#include <vector>

namespace QNSettings {
class CarSettings;
}

namespace QNGameplay {

// The cars of the game in the settings' order, the race count towards the next gift, and which cars
// are owned and driven. A gift is announced (NewCarUnlocked) for a screen to show.
class CarUnlockManager final : public skid::MonoSingleton<CarUnlockManager> {
public:
    // A car just given, for the screen that shows it. The screen that puts it up sets `shown` and
    // takes `closed`, which it runs once its popup has closed; a screen that sees `shown` already
    // set leaves the gift alone.
    struct NewCarGift {
        const CarData& car;
        std::function<void()> closed;
        bool shown = false;
    };

    static constexpr const char* GAMES_BETWEEN_UNLOCKS_KEY =
        "games_between_unlocks";  // bucket "BUCKET_GAMEPLAY"
    static constexpr const char* COSMETIC_UNLOCKED_EVENT = QNCore::AnalyticsNames::Events::COSMETIC_UNLOCKED;
    static constexpr const char* ANALYTIC_CLIENT_ID = QNCore::AnalyticsNames::Params::COSMETIC_ID;

    // Raised by the gift step with the car given, owned and saved already. A gift no screen shows
    // is driven at once.
    static inline skid::Event<NewCarGift&> NewCarUnlocked;
    static void ResetStatics() { NewCarUnlocked.Clear(); }
    static inline const bool s_resetRegistered =
        skid::StaticResets::Register("CarUnlockManager", &ResetStatics);

    // Editor value: every car of the build; set before the manager is created.
    void SetAllCars(std::vector<CarData> cars) { m_allCars = std::move(cars); }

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
    void Cycle(int direction);

    std::vector<CarData> m_allCars;
    std::vector<const CarData*> m_carsToUseInGame;  // into m_allCars
    UnlockManager m_cosmeticManager;
    skid::Connection m_onSettingsUpdated;
};

}  // namespace QNGameplay
