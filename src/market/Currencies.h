#pragma once

namespace QNMarket {

// The codes of the server-side currencies the framework names.
struct Currencies {
    static constexpr const char* CURRENCY_COINS = "coin";
};

}  // namespace QNMarket
