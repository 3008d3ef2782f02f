/*
 * Keeps the owned identifiers and the one in use in memory, and writes both to the saved data
 * after each change. ConfigureSystem loads them and has to run first, because the other calls work
 * on whatever is in memory and save it over the record.
 */
#include "progression/UnlockManager.h"

#include "core/Tessam.h"

#include <algorithm>

namespace QNGameplay {

void UnlockManager::ConfigureSystem(const std::string& defaultCosmetic) {
    m_defaultCosmetic = defaultCosmetic;
    m_unlockedItems = QNCore::Tessam::GetList<std::string>(UNLOCKED_ITEMS_KEY);
    // An empty list counts as a fresh install: the default comes into use without looking at the
    // saved current item, and no event is raised.
    if (m_unlockedItems.empty()) {
        if (!defaultCosmetic.empty()) m_unlockedItems.push_back(defaultCosmetic);
        m_currentCosmeticItem = defaultCosmetic;
        Save();
        return;
    }
    m_currentCosmeticItem = QNCore::Tessam::GetString(CURRENT_COSMETIC_KEY, defaultCosmetic);
}

void UnlockManager::UnlockItemWithClientID(const std::string& clientID, bool equip) {
    // An owned item returns here even with equip set, so switching to it takes a call to Equip.
    if (clientID.empty() || HasUnlockedItem(clientID)) return;
    m_unlockedItems.push_back(clientID);
    if (equip) m_currentCosmeticItem = clientID;
    // Raised before the save, so listeners find the new item in memory but not yet in the saved
    // data; CosmeticEquipped comes after it.
    CosmeticUnlocked.Raise(clientID);
    Save();
    if (equip) CosmeticEquipped.Raise(clientID);
}

void UnlockManager::Equip(const std::string& clientID) {
    if (!HasUnlockedItem(clientID)) return;
    m_currentCosmeticItem = clientID;
    Save();
    CosmeticEquipped.Raise(clientID);
}

void UnlockManager::RemoveUnlock(const std::string& clientID) {
    auto found = std::find(m_unlockedItems.begin(), m_unlockedItems.end(), clientID);
    if (found == m_unlockedItems.end()) return;
    m_unlockedItems.erase(found);
    Save();
}

bool UnlockManager::HasUnlockedItem(const std::string& clientID) const {
    if (clientID.empty()) return false;
    return std::find(m_unlockedItems.begin(), m_unlockedItems.end(), clientID) != m_unlockedItems.end();
}

void UnlockManager::Save() {
    QNCore::Tessam::SetList<std::string>(UNLOCKED_ITEMS_KEY, m_unlockedItems);
    QNCore::Tessam::SetString(CURRENT_COSMETIC_KEY, m_currentCosmeticItem);
    QNCore::Tessam::Save();
}

}  // namespace QNGameplay
