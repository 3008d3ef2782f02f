/*
 * Holds a shop product as plain public data, with nested records for its prices, contents,
 * requirements and texts. Each class pairs a static `AddMappings`, which lists its JSON keys, with
 * a virtual `GetMappings`, which finds that list for an object known only by its base. The nested
 * classes derive straight from `ServerObjectBase`, while `Product` is a full server document.
 */
#pragma once

#include "server/ServerObjectBase.h"
#include "server/ServerObjectDocument.h"

#include <cstdint>
#include <string>

namespace QNServer {

// A product of the server's shop: what it costs, what it gives, and how the shop shows it. Server
// object type "product".
class Product : public ServerObjectDocument {
public:
    static constexpr const char* OBJECT_TYPE_NAME = "product";

    // One price of the product.
    class Cost : public ServerObjectBase {
    public:
        // A default of 0 stays distinct from "no cost at all", for which
        // `ProductExtensions::GetCost` returns -1.
        int32_t value = 0;
        std::string relatedObjectType;
        std::string relatedCode;
        std::string id;
        static void AddMappings(ServerObjectMappings& mappings);
        const ServerObjectMappings& GetMappings() const override;
    };

    // One thing the product gives: a currency or an item, by code.
    class SideEffect : public ServerObjectBase {
    public:
        int32_t quantity = 0;
        std::string relatedObjectType;
        // Several effects may share a code; `ProductExtensions::GetCurrencyQuantity` adds up their
        // quantities.
        std::string relatedCode;
        std::string relatedObjectID;
        static void AddMappings(ServerObjectMappings& mappings);
        const ServerObjectMappings& GetMappings() const override;
    };

    // Requirements beside the price.
    class ExtraData : public ServerObjectBase {
    public:
        std::string costUrl;
        bool costFacebookShare = false;
        bool costFacebookInvite = false;
        bool costFacebookLike = false;
        bool costTwitterFollow = false;
        int32_t costChallengeCount = 0;
        int32_t costPointCount = 0;
        int32_t costStarCount = 0;
        int32_t rewardVideoRequirement = 0;
        int32_t levelUnlockRequirement = 0;
        static void AddMappings(ServerObjectMappings& mappings);
        const ServerObjectMappings& GetMappings() const override;
    };

    // The shop's texts for the product.
    class Descriptions : public ServerObjectBase {
    public:
        std::string description1;
        std::string description2;
        std::string description3;
        std::string description4;
        std::string bannerText1;
        std::string bannerText2;
        std::string rosetteText1;
        std::string rosetteText2;
        static void AddMappings(ServerObjectMappings& mappings);
        const ServerObjectMappings& GetMappings() const override;
    };

    std::string clientID;
    bool consumable = false;
    bool active = false;
    std::string code;
    std::string name;
    std::string imageUrl;
    std::string description;
    std::string description2;
    std::string description3;
    std::string category;
    std::string subcategory;
    std::string productType;
    int32_t order = 0;
    // The list may be unset or empty and an entry may be null, so check all three before reading.
    // `ProductExtensions` takes the first entry as the price, which makes the order matter.
    RecordList<Cost> costs;
    RecordList<SideEffect> sideEffects;
    Record<ExtraData> extraData;
    Record<Descriptions> descriptions;
    bool showInShop = false;

    // Hides the static function of the base class, so the definition has to call that one itself.
    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

}  // namespace QNServer
