#pragma once

#include "backend/BackendAnswer.h"
#include "backend/CallContext.h"

namespace QNBackend {

// The catalogue, the settings document, the player's bank and inventory, the batches of economy
// mutations that change them, and the analytics events.
class EconomyCalls {
public:
    static BackendAnswer Bank(CallContext& context);
    static BackendAnswer Inventory(CallContext& context);
    static BackendAnswer Currencies(CallContext& context);
    static BackendAnswer Products(CallContext& context);
    static BackendAnswer InventoryItems(CallContext& context);
    static BackendAnswer Settings(CallContext& context);

    // POST partial-online-data: the "queue" entries in mutation index order. An index at or below the
    // player's last counted one is skipped, so a resent or concurrent batch counts once; an entry with
    // an unknown object type or code, or one that would take a balance outside 0..2147483647, is
    // refused but counted (logged). The first hit is the mutation history with the last counted
    // index, then the "bank" and "base_inventory" that "returned_object_types" asks for.
    static BackendAnswer PartialOnlineData(CallContext& context);

    static BackendAnswer AnalyticsEvents(CallContext& context);

    // The most entries one batch may carry.
    static constexpr size_t MAX_BATCH_ENTRIES = 1000;
};

}  // namespace QNBackend
