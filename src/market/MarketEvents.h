#pragma once

#include "platform/engine/StaticResets.h"
#include "platform/events/Event.h"

namespace QNMarket {

// The market's process-wide notifications. Subscribers keep the connection, so a destroyed
// subscriber is never called; a test fixture clears them with ClearAll.
class MarketEvents {
public:
    // The product catalogue arrived (from the server or the cache).
    static inline skid::Event<> ProductsFetched;
    // The player's inventory arrived.
    static inline skid::Event<> InventoryFetched;

    static void SendProductsFetched() { ProductsFetched.Raise(); }
    static void SendInventoryFetched() { InventoryFetched.Raise(); }

    static void ClearAll() {
        ProductsFetched.Clear();
        InventoryFetched.Clear();
    }
    static inline const bool s_resetRegistered = skid::StaticResets::Register("MarketEvents", &ClearAll);
};

}  // namespace QNMarket
