/*
 * Sends the two inventory requests and turns their outcomes into delegate calls. The callbacks
 * hold a liveness token and a plain pointer to the delegate instead of the wrapper itself, and do
 * nothing once the token has expired. GetInventory passes the answer on untouched, while
 * GetInventoryItems unpacks it into typed lists first.
 */
#include "server/InventoryServer.h"

#include "server/Economy.h"
#include "server/Inventory.h"
#include "server/InventoryCategory.h"
#include "server/InventoryGroup.h"
#include "server/InventoryItem.h"
#include "server/ItemRarity.h"
#include "server/ResponseObjectHandler.h"

namespace QNServer {

InventoryServer::InventoryServer(IDelegate& del, QNCore::IServer* server)
    : BaseServer("QNServer::InventoryServer"), m_delegate(del), m_server(server) {}

void InventoryServer::GetInventory(int cacheTime) {
    BaseOptions options;
    options.requestGroupId = GetRequestGroup();
    options.cacheTimeOut = cacheTime;
    // Each callback must test this token before it touches the delegate, which is only promised to
    // outlive the wrapper, not a request still in flight.
    auto alive = AliveToken();
    IDelegate* del = &m_delegate;
    // The callbacks stand in the order failure, server answer, cached answer.
    Economy::GetInventory(options, CacheSearchCriteria::Of<Inventory>(),
                          {CacheSearchCriteria::Of<Inventory>()},
                          {[alive, del](const QNCore::JsonTable&) {
                               if (!alive.expired()) del->FailedInventory();
                           },
                           [alive, del](const std::shared_ptr<ResponseObjectHandler>& answer) {
                               if (!alive.expired()) del->InventorySuccess(answer);
                           },
                           [alive, del](const std::shared_ptr<ResponseObjectHandler>& answer) {
                               if (!alive.expired()) del->InventoryCacheSuccess(answer);
                           }},
                          m_server);
}

void InventoryServer::GetInventoryItems(int cacheTime) {
    BaseOptions options;
    options.requestGroupId = GetRequestGroup();
    options.cacheTimeOut = cacheTime;
    auto alive = AliveToken();
    IDelegate* del = &m_delegate;
    // Serves both the server's answer and a cached one, so the delegate cannot tell which of the
    // two a list came from.
    auto items = [alive, del](const std::shared_ptr<ResponseObjectHandler>& answer) {
        if (alive.expired()) return;
        std::vector<std::shared_ptr<InventoryItem>> list;
        // No answer object is reported as four empty lists, not as a failure.
        if (!answer) return del->SetInventoryItems(list, {}, {}, {});
        for (size_t i = 0; i < answer->GetNumHits(); ++i)
            list.push_back(answer->GetHitFromIndex<InventoryItem>(i));
        del->SetInventoryItems(list, answer->GetHelperObjects<InventoryGroup>(),
                               answer->GetHelperObjects<InventoryCategory>(),
                               answer->GetHelperObjects<ItemRarity>());
    };
    // The helper classes named here are the ones the callback above collects; keep the two in
    // step.
    Economy::GetInventoryItems(
        options, CacheSearchCriteria::Of<InventoryItem>(),
        {CacheSearchCriteria::Of<InventoryGroup>(), CacheSearchCriteria::Of<InventoryCategory>(),
         CacheSearchCriteria::Of<ItemRarity>()},
        {[alive, del](const QNCore::JsonTable&) {
             if (!alive.expired()) del->FailedInventoryItems();
         },
         items, items},
        m_server);
}

}  // namespace QNServer
