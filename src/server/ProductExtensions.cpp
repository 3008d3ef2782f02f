/*
 * Answers price and content questions from a product's two lists, treating a missing list, an
 * empty list and a null entry alike as nothing there.
 */
#include "server/ProductExtensions.h"

#include "server/Product.h"

namespace QNServer {

namespace {
// Only the first entry counts: if it is null the result is null, even when later costs exist.
const Product::Cost* FirstCost(const Product& product) {
    return product.costs && !product.costs->empty() ? product.costs->front().get() : nullptr;
}
}  // namespace

int ProductExtensions::GetCost(const Product& product) {
    const Product::Cost* cost = FirstCost(product);
    return cost ? cost->value : -1;
}

std::string ProductExtensions::GetCostCurrency(const Product& product) {
    const Product::Cost* cost = FirstCost(product);
    return cost ? cost->relatedCode : std::string();
}

std::vector<std::string> ProductExtensions::GetInventoryItemCodes(const Product& product) {
    std::vector<std::string> codes;
    if (!product.sideEffects) return codes;
    // A code that occurs twice is listed twice.
    for (const auto& effect : *product.sideEffects)
        if (effect) codes.push_back(effect->relatedCode);
    return codes;
}

int ProductExtensions::GetCurrencyQuantity(const Product& product, const std::string& currencyCode) {
    int quantity = 0;
    if (!product.sideEffects) return quantity;
    // Two effects of 5 and 10 under the same code give 15.
    for (const auto& effect : *product.sideEffects)
        if (effect && effect->relatedCode == currencyCode) quantity += effect->quantity;
    return quantity;
}

}  // namespace QNServer
