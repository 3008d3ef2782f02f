#pragma once

#include "core/services/Services.h"
#include "server/BaseServer.h"

#include <memory>
#include <vector>

namespace QNServer {

class InventoryCategory;
class InventoryGroup;
class InventoryItem;
class ItemRarity;
class ResponseObjectHandler;

// The inventory manager's requests: the player's inventory and the item catalogue, each outcome a
// call on the delegate (error tables are dropped).
class InventoryServer final : public BaseServer {
public:
    class IDelegate {
    public:
        virtual ~IDelegate() = default;
        virtual void InventorySuccess(const std::shared_ptr<ResponseObjectHandler>& answer) = 0;
        virtual void InventoryCacheSuccess(const std::shared_ptr<ResponseObjectHandler>& answer) = 0;
        virtual void FailedInventory() = 0;
        // The items are the hits in order (an unreadable hit keeps its place as none); the rest are
        // the answer's helpers of each class.
        virtual void SetInventoryItems(const std::vector<std::shared_ptr<InventoryItem>>& items,
                                       const std::vector<std::shared_ptr<InventoryGroup>>& groups,
                                       const std::vector<std::shared_ptr<InventoryCategory>>& categories,
                                       const std::vector<std::shared_ptr<ItemRarity>>& rarities) = 0;
        virtual void FailedInventoryItems() = 0;
    };

    // The delegate outlives the wrapper; `server` none: Umbrella's.
    explicit InventoryServer(IDelegate& del, QNCore::IServer* server = nullptr);

    // cacheTime: milliseconds a cached answer counts as fresh.
    void GetInventory(int cacheTime);
    void GetInventoryItems(int cacheTime);

private:
    IDelegate& m_delegate;
    QNCore::IServer* m_server;
};

}  // namespace QNServer
