#pragma once

#include "platform/engine/StaticResets.h"
#include "platform/events/Event.h"

#include <string>
#include <vector>

namespace QNGameplay {

// What the player owns of a kind of cosmetic (cars, here) and which one is in use. Every instance
// reads and writes the same two saved entries; each change is saved at once.
class UnlockManager {
public:
    static constexpr const char* UNLOCKED_ITEMS_KEY = "unlocked_items";  // bucket "BUCKET_GAMEPLAYSUBMODULE"
    static constexpr const char* CURRENT_COSMETIC_KEY =
        "current_cosmetic";  // bucket "BUCKET_GAMEPLAYSUBMODULE"

    static inline skid::Event<const std::string&> CosmeticUnlocked;
    static inline skid::Event<const std::string&> CosmeticEquipped;
    static void ClearEvents() {
        CosmeticUnlocked.Clear();
        CosmeticEquipped.Clear();
    }
    static inline const bool s_resetRegistered = skid::StaticResets::Register("UnlockManager", &ClearEvents);

    // A fresh install owns and uses only the default.
    void ConfigureSystem(const std::string& defaultCosmetic);
    // An empty identifier or one already owned changes nothing.
    void UnlockItemWithClientID(const std::string& clientID, bool equip);
    // Only an owned item can be used.
    void Equip(const std::string& clientID);
    void RemoveUnlock(const std::string& clientID);

    int NumberOfCosmeticsUnlocked() const { return static_cast<int>(m_unlockedItems.size()); }
    const std::string& GetCurrentCosmetic() const { return m_currentCosmeticItem; }
    const std::vector<std::string>& GetUnlockedItems() const { return m_unlockedItems; }
    bool HasUnlockedItem(const std::string& clientID) const;
    const std::string& GetDefaultCosmetic() const { return m_defaultCosmetic; }

    void Save();

private:
    std::string m_defaultCosmetic;
    std::vector<std::string> m_unlockedItems;  // in the order they were unlocked
    std::string m_currentCosmeticItem;
};

}  // namespace QNGameplay
