/*
 * Reads one item's count from an inventory.
 */
#include "server/InventoryExtensions.h"

#include "server/Inventory.h"

namespace QNServer {

int InventoryExtensions::GetInventoryItemBalance(const Inventory& inventory, const std::string& code) {
    if (!inventory.balances) return 0;
    // Looking up with find adds no entry for an unknown code.
    auto found = inventory.balances->find(code);
    return found == inventory.balances->end() ? 0 : found->second;
}

}  // namespace QNServer
