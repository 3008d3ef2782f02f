#pragma once

#include <string>

namespace QNServer {

class Inventory;

class InventoryExtensions {
public:
    // The count held under the code; 0 without a balance map or an entry for it.
    static int GetInventoryItemBalance(const Inventory& inventory, const std::string& code);
};

}  // namespace QNServer
