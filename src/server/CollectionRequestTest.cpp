/*
 * Checks what the request builders and their wrapper classes put on the wire, using a recording
 * server that keeps each queued request with its callbacks, group and time-outs. The helpers below
 * turn a request into short texts, so an expectation can be read as one line. Some tests then call
 * the recorded callbacks by hand to play the server's answer. The last test needs no server: it
 * checks the read helpers for products and inventories.
 */
#include "server/CollectionRequest.h"

#include "core/json/JsonSerializer.h"
#include "server/BankServer.h"
#include "server/Economy.h"
#include "server/GDPR.h"
#include "server/GDPRServer.h"
#include "server/Inventory.h"
#include "server/InventoryExtensions.h"
#include "server/PartialOnlineData.h"
#include "server/Product.h"
#include "server/ProductExtensions.h"
#include "server/ProductRequests.h"
#include "server/Request.h"
#include "support/RecordingServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace QNServer {
namespace {

using QNCore::JsonSerializer;
using QNCore::JsonValue;

// The comparison is on text, so it pins the order of the arguments as well as their values. A
// table that cannot be encoded gives a text that matches no expectation.
std::string ArgsText(const Request& request) {
    return JsonSerializer::JsonEncode(JsonValue(request.requestData.args)).value_or("(unencodable)");
}

// Joins the path parts that are set and leaves out the empty ones: "products", "coins_1" and
// "purchase" give "products/coins_1/purchase", while "bank" alone stays "bank".
std::string Path(const Request& request) {
    std::string path = request.endpoint;
    if (!request.uriObject.empty()) path += "/" + request.uriObject;
    if (!request.action.empty()) path += "/" + request.action;
    return path;
}

// Which flags a request carries, as one text: cacheToDisk, ignoreFreeze, retryFromDisk, force.
std::string Flags(const Request& request) {
    std::string flags;
    // The first name goes in bare and later ones bring their comma, so two set flags read
    // "disk,freeze" and no flags give an empty text. The order of the calls below is the order
    // expected in the table.
    auto add = [&](bool on, const char* name) {
        if (on) flags += flags.empty() ? name : std::string(",") + name;
    };
    add(request.cacheToDisk, "disk");
    add(request.ignoreFrozenRequestsFlag, "freeze");
    add(request.retryRequestFromDisk, "retry");
    add(request.forceDoRequest, "force");
    return flags;
}

// The arguments that options left at their defaults write. A builder's own arguments come after
// these two, as the rows for the mutation batch and the consent update show.
constexpr const char* COMMON = R"({"limit":1000, "sort_by":"new"})";

// Runs each builder once and compares its request with the row at the same index, so a new call
// and its row must be added at the same position in both lists.
TEST(CollectionRequest, EachBuilderFillsItsMethodPathFlagsAndArguments) {
    RecordingServer server;
    BaseOptions options;
    options.requestGroupId = "group";
    options.cacheTimeOut = 5000;
    const auto search = CacheSearchCriteria::Of<Product>();
    // Building the list sends nothing. The inner lambdas hold references to the server, options
    // and search, which outlive the loop that calls them.
    const auto calls = [&] {
        std::vector<std::pair<std::string, std::function<void()>>> list;
        list.emplace_back("GetBank", [&] { Economy::GetBank(options, search, {search}, {}, &server); });
        list.emplace_back("GetCurrencies", [&] { Economy::GetCurrencies(options, search, {}, &server); });
        list.emplace_back("GetInventoryItems",
                          [&] { Economy::GetInventoryItems(options, search, {search}, {}, &server); });
        list.emplace_back("GetInventory",
                          [&] { Economy::GetInventory(options, search, {search}, {}, &server); });
        list.emplace_back("Economy.GetProducts", [&] { Economy::GetProducts(options, search, {}, &server); });
        list.emplace_back("RequestPurchase",
                          [&] { Economy::RequestPurchase("coins_1", options, {}, &server); });
        // This builder takes an options type of its own, so the shared group and time-out are set
        // again to let its row expect the same values.
        list.emplace_back("ProductRequests.GetProducts", [&] {
            ProductRequests::GetProductsOptions productOptions;
            productOptions.requestGroupId = "group";
            productOptions.cacheTimeOut = 5000;
            ProductRequests::GetProducts(productOptions, search, {search}, {}, &server);
        });
        list.emplace_back("SendPartialOnlineData", [&] {
            PartialOnlineData::PartialOnlineDataOptions batch({});
            batch.requestGroupId = "group";
            batch.cacheTimeOut = 5000;
            PartialOnlineData::SendPartialOnlineData(batch, {}, &server);
        });
        // The group and the 5000 are set here although the row expects an empty group and 0, which
        // shows that Update itself drops them.
        list.emplace_back("GDPR.Update", [&] {
            GDPR::GDPROptions consent({});
            consent.requestGroupId = "group";
            consent.cacheTimeOut = 5000;
            GDPR::Update(consent, {}, &server);
        });
        return list;
    }();
    const struct {
        const char* method;
        const char* path;
        const char* flags;
        const char* args;
        const char* group;
        int64_t cacheTimeout;
        bool searches;
    } want[] = {
        {"GET", "bank", "disk,freeze", COMMON, "group", 5000, true},
        {"GET", "currencies", "disk", COMMON, "group", 5000, true},
        {"GET", "inventory-items", "disk", COMMON, "group", 5000, true},
        {"GET", "inventory", "disk,freeze", COMMON, "group", 5000, true},
        {"GET", "products", "disk", COMMON, "group", 5000, true},
        {"POST", "products/coins_1/purchase", "freeze", COMMON, "group", 5000, false},
        {"GET", "products", "disk", COMMON, "group", 5000, true},
        {"POST", "partial-online-data", "", R"({"limit":1000, "sort_by":"new", "queue":[]})", "group", 5000,
         false},
        // The consent update goes in no group and is never answered from the cache.
        {"PUT", "gdpr/consent", "freeze,retry", R"({"limit":1000, "sort_by":"new", "consent_list":[]})", "",
         0, false},
    };
    // Guards the indexing of the rows: with a length mismatch the loop would read past the table
    // or leave rows unchecked.
    ASSERT_EQ(calls.size(), std::size(want));
    for (size_t i = 0; i < calls.size(); ++i) {
        calls[i].second();
        // One builder must queue exactly one request. Stopping here keeps Last from returning the
        // request of an earlier builder and blaming the wrong row.
        ASSERT_EQ(server.Requests().size(), i + 1) << calls[i].first;
        const auto& queued = server.Last();
        const Request& request = *queued.request;
        EXPECT_EQ(request.method, want[i].method) << calls[i].first;
        EXPECT_EQ(Path(request), want[i].path) << calls[i].first;
        EXPECT_EQ(Flags(request), want[i].flags) << calls[i].first;
        EXPECT_EQ(ArgsText(request), want[i].args) << calls[i].first;
        EXPECT_TRUE(request.requireCacheDependencies) << calls[i].first;
        // Only the presence of the hit search is compared. The helper searches given to some
        // builders are not looked at.
        EXPECT_EQ(request.hitCacheSearch.has_value(), want[i].searches) << calls[i].first;
        EXPECT_EQ(queued.groupId, want[i].group) << calls[i].first;
        EXPECT_EQ(queued.cacheTimeout, want[i].cacheTimeout) << calls[i].first;
        // Only the sign is checked, since a negative value stands for no response time-out.
        EXPECT_LT(queued.responseTimeout, 0.0f) << calls[i].first;
    }
}

TEST(CollectionRequest, PartialOnlineDataSendsEachMutationInOrderWithItsObjectKey) {
    RecordingServer server;
    using Mutation = PartialOnlineData::Mutation;
    // The first mutation carries index 7 and amount 25, the second index 8 and amount -1. The
    // object type also picks the key for the code: BANK writes "currency_code", INVENTORY writes
    // "item_code".
    PartialOnlineData::PartialOnlineDataOptions options(
        {Mutation{7, 25, "transaction", "race reward", Mutation::ObjectType::BANK, "coins"},
         Mutation{8, -1, "transaction", "used", Mutation::ObjectType::INVENTORY, "crate_key"}},
        std::vector<std::string>{"bank", "base_inventory"});
    // All three callbacks are filled, so an empty cache callback at the end can only come from the
    // builder.
    PartialOnlineData::SendPartialOnlineData(
        options, {[](const auto&) {}, [](const auto&) {}, [](const auto&) {}}, &server);
    EXPECT_EQ(
        ArgsText(*server.Last().request),
        R"({"limit":1000, "sort_by":"new", "queue":[)"
        R"({"mutation_index":7, "object_type":"bank", "parameters":{"type":"transaction", "amount":25, )"
        R"("description":"race reward", "currency_code":"coins"}}, )"
        R"({"mutation_index":8, "object_type":"base_inventory", "parameters":{"type":"transaction", )"
        R"("amount":-1, "description":"used", "item_code":"crate_key"}}], )"
        R"("returned_object_types":["bank", "base_inventory"]})");
    // A batch is answered by the server only: a cached answer would confirm nothing.
    EXPECT_FALSE(server.Last().cache);
}

TEST(CollectionRequest, AConsentUpdateSendsTheAnswerWithItsUploadableKeysOnly) {
    RecordingServer server;
    GDPRServer consent(&server);
    // The time is above the 32-bit range, so the expected text also shows that it is not cut on
    // its way into the request.
    consent.UpdateGDPRAgreed("gdpr_2", false, 1766000000123);
    consent.UpdatePrivacyPolicyAgreed("privacy_1", true, 5);
    // Two updates give two requests; they are not merged into one consent list.
    ASSERT_EQ(server.Requests().size(), 2u);
    // The whole text is compared, so an extra key from the consent record would fail here. The
    // second request is checked for its status only.
    EXPECT_EQ(ArgsText(*server.Requests()[0].request),
              R"({"limit":1000, "sort_by":"new", "consent_list":[)"
              R"({"consent_id":"gdpr_2", "status":"refused", "device_time":1766000000123}]})");
    EXPECT_NE(ArgsText(*server.Requests()[1].request).find(R"("status":"consented")"), std::string::npos);
    EXPECT_FALSE(server.Last().cache);
    // Errors go nowhere, and hearing one does not fail.
    server.Last().error(QNCore::JsonTable{{"code", 0}});
}

TEST(CollectionRequest, WrappersOfOneClassHaveGroupsOfTheirOwn) {
    // No request is answered in this test, so the delegate's bodies can stay empty.
    struct NoBank final : BankServer::IDelegate {
        void GetBankSuccess(const std::shared_ptr<ResponseObjectHandler>&) override {}
        void GetBankCacheSuccess(const std::shared_ptr<ResponseObjectHandler>&) override {}
        void GetBankFail() override {}
        void GetCurrenciesSuccess(const std::vector<std::shared_ptr<Currency>>&) override {}
        void GetCurrenciesFail() override {}
    } del;
    RecordingServer server;
    BankServer first(del, &server), second(del, &server);
    EXPECT_NE(first.GetRequestGroup(), second.GetRequestGroup());
    // Searching backwards from position 0 can match only at the start, so this is a prefix check
    // that leaves the rest of the group name open.
    EXPECT_EQ(first.GetRequestGroup().rfind("QNServer::BankServer", 0), 0u);
    first.GetBank(0);
    second.GetBank(0);
    EXPECT_EQ(server.Requests()[0].groupId, first.GetRequestGroup());
    EXPECT_EQ(server.Requests()[1].groupId, second.GetRequestGroup());
}

TEST(CollectionRequest, AnAnswerAfterTheWrapperIsGoneReachesNobody) {
    // Counts bank failures only, since an error is the one answer this test plays.
    struct Counting final : BankServer::IDelegate {
        void GetBankSuccess(const std::shared_ptr<ResponseObjectHandler>&) override {}
        void GetBankCacheSuccess(const std::shared_ptr<ResponseObjectHandler>&) override {}
        void GetBankFail() override { ++fails; }
        void GetCurrenciesSuccess(const std::vector<std::shared_ptr<Currency>>&) override {}
        void GetCurrenciesFail() override {}
        int fails = 0;
    } del;
    RecordingServer server;
    // Held by pointer so that it can be destroyed in mid-test while the server still keeps its
    // callbacks.
    auto wrapper = std::make_unique<BankServer>(del, &server);
    wrapper->GetBank(0);
    wrapper->GetBank(0);
    // The first error arrives while the wrapper lives and must be counted. It shows that the path
    // to the delegate works, so the count staying at 1 after the reset means the second error was
    // dropped.
    server.Requests()[0].error({});
    wrapper.reset();
    server.Requests()[1].error({});
    EXPECT_EQ(del.fails, 1);
}

TEST(ProductExtensions, ReadHelpersAnswerTheirDefaultsWithoutCostsOrSideEffects) {
    Product product;
    EXPECT_EQ(ProductExtensions::GetCost(product), -1);
    EXPECT_EQ(ProductExtensions::GetCostCurrency(product), "");
    EXPECT_TRUE(ProductExtensions::GetInventoryItemCodes(product).empty());
    EXPECT_EQ(ProductExtensions::GetCurrencyQuantity(product, "coins"), 0);
    // A list that is present but empty is another state than no list at all, and must give the
    // same default of -1.
    product.costs.emplace();
    EXPECT_EQ(ProductExtensions::GetCost(product), -1);

    auto cost = std::make_shared<Product::Cost>();
    cost->value = 300;
    cost->relatedCode = "coins";
    product.costs->push_back(cost);
    auto effect = [](const char* code, int quantity) {
        auto sideEffect = std::make_shared<Product::SideEffect>();
        sideEffect->relatedCode = code;
        sideEffect->quantity = quantity;
        return sideEffect;
    };
    // The null entry in the middle must be skipped, not read. The two "coins" effects add up to
    // 100 + 50 = 150, while the list of codes keeps both of them, in order.
    product.sideEffects = {{effect("coins", 100), nullptr, effect("gems", 7), effect("coins", 50)}};
    EXPECT_EQ(ProductExtensions::GetCost(product), 300);
    EXPECT_EQ(ProductExtensions::GetCostCurrency(product), "coins");
    EXPECT_EQ(ProductExtensions::GetCurrencyQuantity(product, "coins"), 150);
    EXPECT_EQ(ProductExtensions::GetCurrencyQuantity(product, "keys"), 0);
    EXPECT_EQ(ProductExtensions::GetInventoryItemCodes(product),
              (std::vector<std::string>{"coins", "gems", "coins"}));

    // Without balances, and for a code that the balances lack, the answer is 0; a held code gives
    // its stored count.
    Inventory inventory;
    EXPECT_EQ(InventoryExtensions::GetInventoryItemBalance(inventory, "crate_key"), 0);
    inventory.balances = {{{"crate_key", 3}}};
    EXPECT_EQ(InventoryExtensions::GetInventoryItemBalance(inventory, "crate_key"), 3);
    EXPECT_EQ(InventoryExtensions::GetInventoryItemBalance(inventory, "other"), 0);
}

}  // namespace
}  // namespace QNServer
