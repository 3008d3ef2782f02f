#pragma once

#include "platform/engine/StaticResets.h"
#include "platform/events/Event.h"

namespace QNMarket {

// The market's process-wide notifications, none with arguments. Subscribers keep the connection, so
// a destroyed subscriber is never called; a test fixture clears them with ClearAll.
class MarketEvents {
public:
    // The product catalogue was rebuilt from a server or cache answer.
    static inline skid::Event<> ProductsFetched;
    // The item definitions arrived.
    static inline skid::Event<> InventoryItemsFetched;
    // The player's inventory arrived from the server.
    static inline skid::Event<> InventoryFetched;
    // The player's bank arrived from the server.
    static inline skid::Event<> BankFetched;
    // A currency balance may have changed: once per currency definition received, and after every
    // accepted bank mutation.
    static inline skid::Event<> CurrencyUpdated;

    static void SendProductsFetched() { ProductsFetched.Raise(); }
    static void SendInventoryItemsFetched() { InventoryItemsFetched.Raise(); }
    static void SendInventoryFetched() { InventoryFetched.Raise(); }
    static void SendBankFetched() { BankFetched.Raise(); }
    static void SendCurrencyUpdated() { CurrencyUpdated.Raise(); }

    static void ClearAll() {
        ProductsFetched.Clear();
        InventoryItemsFetched.Clear();
        InventoryFetched.Clear();
        BankFetched.Clear();
        CurrencyUpdated.Clear();
    }
    static inline const bool s_resetRegistered = skid::StaticResets::Register("MarketEvents", &ClearAll);
};

}  // namespace QNMarket
