/*
 * Keeps the list of playable cars in step with the settings and decides when a race earns a new
 * one. Init builds the list and then gives the ownership record its default car; later settings
 * updates rebuild only the list. The list points into the build's cars, so those must stay put
 * once it is built. Choosing and cycling go through the list, while a gift is looked up among all
 * cars of the build. After a gift, the callback stays with the screen that showed it or comes back
 * to be run here.
 */
#include "progression/CarUnlockManager.h"

#include "core/Tessam.h"
#include "platform/log/Log.h"
#include "platform/math/SaturatingInt.h"
#include "settings/GameSettings.h"
#include "settings/GameSettingsEvents.h"
#include "settings/OrderedClientEntry.h"

#include <algorithm>

namespace QNGameplay {
namespace {

using CarEntries = std::vector<std::shared_ptr<QNSettings::CarSettings::Car>>;

// Missing settings give an empty list, so callers can loop over the result without a check of
// their own.
CarEntries SortedEntries(const QNSettings::CarSettings* settings) {
    return settings ? QNSettings::OrderedClientEntry::SortedByOrder(settings->carUnlocks) : CarEntries{};
}

}  // namespace

void CarUnlockManager::Init() {
    m_onSettingsUpdated = QNSettings::GameSettingsEvents::GameSettingsUpdated.Subscribe(
        [this] { SortCarsBasedOnGameSettingOrder(); });
    SortCarsBasedOnGameSettingOrder();
    const CarEntries entries = SortedEntries(Settings());
    std::string defaultCar;
    if (!entries.empty())
        defaultCar = entries.front()->clientID;
    else if (!m_allCars.empty())
        defaultCar = m_allCars.front().clientID;  // no car section: the first car of the build
    m_cosmeticManager.ConfigureSystem(defaultCar);
}

const QNSettings::CarSettings* CarUnlockManager::Settings() const {
    const auto settings = QNCore::Tessam::GetGameSettings();
    return settings ? settings->carSettings.get() : nullptr;
}

const CarData* CarUnlockManager::FindInAll(const std::string& clientID) const {
    for (const CarData& car : m_allCars)
        if (car.clientID == clientID) return &car;
    return nullptr;
}

void CarUnlockManager::SortCarsBasedOnGameSettingOrder() {
    m_carsToUseInGame.clear();
    // The entries come sorted, so pushing them one by one gives the game order.
    for (const auto& entry : SortedEntries(Settings())) {
        const CarData* car = FindInAll(entry->clientID);
        if (!car) {
            skid::Log::Warn("car settings: \"{}\" is not a car of this build; it is left out",
                            entry->clientID);
            continue;
        }
        // A car named twice keeps its first place; a second copy would make cycling stop on it
        // twice.
        if (std::find(m_carsToUseInGame.begin(), m_carsToUseInGame.end(), car) == m_carsToUseInGame.end())
            m_carsToUseInGame.push_back(car);
    }
    // Without a car the settings name, the player still drives the first car of the build.
    if (m_carsToUseInGame.empty() && !m_allCars.empty()) m_carsToUseInGame.push_back(&m_allCars.front());
}

void CarUnlockManager::TryGetNextUnlock(std::function<void()> closedCallBack) {
    const QNSettings::CarSettings* settings = Settings();
    // The race just run is counted in: a saved 2 becomes 3, which meets an interval of 3. The sum
    // saturates, so a huge saved count cannot turn negative.
    int32_t gamesBetween = skid::SaturatingAdd(QNCore::Tessam::GetInt(GAMES_BETWEEN_UNLOCKS_KEY, 0), 1);
    bool popupOpened = false;
    if (settings && gamesBetween >= settings->unlockCarEveryX) {
        for (const auto& entry : SortedEntries(settings)) {
            if (m_cosmeticManager.HasUnlockedItem(entry->clientID)) continue;
            const CarData* car = FindInAll(entry->clientID);
            // Reached only when a listed car is not owned yet. With every car owned the count is
            // never reset and keeps growing.
            gamesBetween = 0;
            if (!car || car->carGo.empty()) continue;
            // Owned (and on the disk) before the counter starts again, so a gift survives the app
            // being closed while its popup is up.
            m_cosmeticManager.UnlockItemWithClientID(car->clientID, false);
            // The callback moves into the gift, so `closedCallBack` must not be used again unless
            // it is taken back below.
            NewCarGift gift{*car, std::move(closedCallBack)};
            NewCarUnlocked.Raise(gift);
            popupOpened = gift.shown;
            if (!popupOpened) {
                closedCallBack = std::move(gift.closed);
                // The car is owned by now, so this call takes the equip branch and sends the
                // event.
                UnlockCarWithClientID(car->clientID);
            }
            break;
        }
    }
    // Stored before the callback runs, so whatever the callback starts reads the new count.
    QNCore::Tessam::SetInt(GAMES_BETWEEN_UNLOCKS_KEY, gamesBetween);
    QNCore::Tessam::Save();
    if (!popupOpened && closedCallBack) closedCallBack();
}

void CarUnlockManager::UnlockCarWithClientID(const std::string& clientID) {
    // A gift is already owned when it gets here and only needs equipping; any other car is
    // unlocked first. The event goes out either way.
    if (m_cosmeticManager.HasUnlockedItem(clientID))
        m_cosmeticManager.Equip(clientID);
    else
        m_cosmeticManager.UnlockItemWithClientID(clientID, true);
    QNCore::Tessam::SendEvent(COSMETIC_UNLOCKED_EVENT, [&] {
        QNCore::AnalyticsParams params;
        params.Set(ANALYTIC_CLIENT_ID, clientID);
        return params;
    }());
}

std::string CarUnlockManager::GetCurrentCarModel() const {
    const CarData* car = GetEquippedCosmetic();
    return car ? car->carGo : std::string();
}

// Searches the listed cars only, so a car the settings have dropped is not found even though the
// build still has it.
const CarData* CarUnlockManager::GetCosmeticFromClientID(const std::string& clientID) const {
    for (const CarData* car : m_carsToUseInGame)
        if (car->clientID == clientID) return car;
    return nullptr;
}

// The fallback is worked out on each call and never saved, so the player's own choice returns once
// the settings list that car again.
const CarData* CarUnlockManager::GetEquippedCosmetic() const {
    if (const CarData* car = GetCosmeticFromClientID(m_cosmeticManager.GetCurrentCosmetic())) return car;
    for (const std::string& owned : m_cosmeticManager.GetUnlockedItems())
        if (const CarData* car = GetCosmeticFromClientID(owned)) return car;
    return m_carsToUseInGame.empty() ? nullptr : m_carsToUseInGame.front();
}

std::vector<const CarData*> CarUnlockManager::GetAllCosmeticsInGame(bool onlyIncludeUnlocked) const {
    if (!onlyIncludeUnlocked) return m_carsToUseInGame;
    std::vector<const CarData*> owned;
    for (const CarData* car : m_carsToUseInGame)
        if (m_cosmeticManager.HasUnlockedItem(car->clientID)) owned.push_back(car);
    return owned;
}

int CarUnlockManager::GetIndexBasedOnCurrentUnlock(bool onlyIncludeUnlocked) const {
    const std::vector<const CarData*> cars = GetAllCosmeticsInGame(onlyIncludeUnlocked);
    const CarData* equipped = GetEquippedCosmetic();
    // Compares pointers, which works because both sides point into the same car array. A driven
    // car that is not owned is missing from the owned list and gives -1.
    auto found = std::find(cars.begin(), cars.end(), equipped);
    return found == cars.end() ? -1 : static_cast<int>(found - cars.begin());
}

std::string CarUnlockManager::ClientIDFromUnlockedIndex(int index, bool onlyIncludeUnlocked) const {
    const std::vector<const CarData*> cars = GetAllCosmeticsInGame(onlyIncludeUnlocked);
    // The index must come from a list made with the same flag; out of range gives an empty string.
    if (index < 0 || index >= static_cast<int>(cars.size())) return {};
    return cars[static_cast<size_t>(index)]->clientID;
}

int CarUnlockManager::NumberOfCars() const {
    // Cast before subtracting, so an empty list gives -1, raised to 1, with no unsigned wrap. Four
    // cars give 3.
    return std::max(static_cast<int>(m_carsToUseInGame.size()) - 1, 1);
}

void CarUnlockManager::CycleBackwardThroughCosmetics() {
    Cycle(-1);
}

void CarUnlockManager::CycleForwardsThroughCosmetics() {
    Cycle(1);
}

void CarUnlockManager::Cycle(int direction) {
    const std::vector<const CarData*> owned = GetAllCosmeticsInGame(true);
    if (owned.empty()) return;
    const int count = static_cast<int>(owned.size());
    // A driven car outside the owned list counts as index 0.
    const int current = std::max(GetIndexBasedOnCurrentUnlock(true), 0);
    // The remainder keeps the sign in C++, so the count is added back: with 3 cars, stepping back
    // from 0 gives -1, then 2.
    const int next = ((current + direction) % count + count) % count;
    m_cosmeticManager.Equip(owned[static_cast<size_t>(next)]->clientID);
}

}  // namespace QNGameplay
