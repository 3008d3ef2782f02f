/*
 * Tells a factory which class belongs to which type name for the economy and consent records. The
 * cache serializer relies on such names in both directions: it writes a record under its class's
 * registered name and makes the class again from that name when reading.
 */
#include "server/EconomyRecordTypes.h"

#include "server/Bank.h"
#include "server/Currency.h"
#include "server/GDPRConsentRecord.h"
#include "server/Inventory.h"
#include "server/InventoryCategory.h"
#include "server/InventoryGroup.h"
#include "server/InventoryItem.h"
#include "server/ItemRarity.h"
#include "server/MutationHistoryData.h"
#include "server/Product.h"
#include "server/ProductCategory.h"
#include "server/PurchaseRule.h"
#include "server/ServerObjectFactory.h"

namespace QNServer {

void EconomyRecordTypes::Register(ServerObjectFactory& factory) {
    // Each name comes from the class itself, so the two cannot drift apart. A record class
    // registered nowhere is left out of a written cache and skipped in a read one.
    factory.RegisterType<Product>(Product::OBJECT_TYPE_NAME);
    factory.RegisterType<Bank>(Bank::OBJECT_TYPE_NAME);
    factory.RegisterType<Currency>(Currency::OBJECT_TYPE_NAME);
    factory.RegisterType<ProductCategory>(ProductCategory::OBJECT_TYPE_NAME);
    factory.RegisterType<InventoryItem>(InventoryItem::OBJECT_TYPE_NAME);
    factory.RegisterType<Inventory>(Inventory::OBJECT_TYPE_NAME);
    factory.RegisterType<InventoryGroup>(InventoryGroup::OBJECT_TYPE_NAME);
    factory.RegisterType<InventoryCategory>(InventoryCategory::OBJECT_TYPE_NAME);
    factory.RegisterType<PurchaseRule>(PurchaseRule::OBJECT_TYPE_NAME);
    factory.RegisterType<ItemRarity>(ItemRarity::OBJECT_TYPE_NAME);
    factory.RegisterType<MutationHistoryData>(MutationHistoryData::OBJECT_TYPE_NAME);
    factory.RegisterType<GDPRConsentRecord>(GDPRConsentRecord::OBJECT_TYPE_NAME);
}

}  // namespace QNServer
