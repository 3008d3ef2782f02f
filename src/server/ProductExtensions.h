#pragma once

#include <string>
#include <vector>

namespace QNServer {

class Product;

// Reading a product's price and contents; a product without costs or side effects answers -1, "",
// an empty list or 0.
class ProductExtensions {
public:
    // The value of the first cost; -1 without one.
    static int GetCost(const Product& product);
    // The related code of the first cost; empty without one.
    static std::string GetCostCurrency(const Product& product);
    // The related code of every side effect in order (absent entries skipped).
    static std::vector<std::string> GetInventoryItemCodes(const Product& product);
    // The sum of the quantities of every side effect of that code; 0 when none matches.
    static int GetCurrencyQuantity(const Product& product, const std::string& currencyCode);
};

}  // namespace QNServer
