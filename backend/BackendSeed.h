#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json/JsonValue.h"

namespace QNBackend {

// What one environment serves to every player: its catalogue (server objects, in the seed's
// order), its settings document and its gate (minimum version, maintenance).
struct EnvironmentSeed {
    std::string name;
    // The settings document, as the hit "settings" of type "game".
    QNCore::JsonValue settings;
    std::vector<QNCore::JsonValue> currencies;
    std::vector<QNCore::JsonValue> products;
    std::vector<QNCore::JsonValue> productCategories;
    std::vector<QNCore::JsonValue> inventoryItems;
    std::vector<QNCore::JsonValue> inventoryGroups;
    std::vector<QNCore::JsonValue> inventoryCategories;
    std::vector<QNCore::JsonValue> itemRarities;
    // Dotted version ("1.1.0"); empty: every version is served.
    std::string minimumVersion;
    bool maintenance = false;

    // Currency code and "gifted_at_registration", in catalogue order.
    std::vector<std::pair<std::string, int32_t>> gifts;

    bool HasCurrency(const std::string& code) const;
    bool HasInventoryItem(const std::string& code) const;
};

// The back-end's start-up data, read from a JSON file (backend/seed.json):
//
//   {"environments": {"live": {"settings": "../assets/settings/game_settings.json",
//                              "minimum_version": "1.0.0", "maintenance": false,
//                              "catalogue": {"currencies": [...], "products": [...], ...}}, ...}}
//
// A settings path is relative to the seed file, so several environments can share one document or
// name their own. Catalogue lists: "currencies", "products", "product_categories",
// "inventory_items", "inventory_groups", "inventory_item_categories", "item_rarities"; each object
// may give its "object_id" (otherwise made from its type and "code") and timestamps (otherwise the
// seed file's modification time).
class BackendSeed {
public:
    // bytes: a seed or settings file larger than this is refused.
    static constexpr size_t MAX_FILE_BYTES = size_t{8} << 20;

    // None when the file is missing, unreadable or breaks the rules above; error says why.
    static std::optional<BackendSeed> Load(const std::filesystem::path& file, std::string* error);

    const EnvironmentSeed* Find(const std::string& name) const;
    const std::vector<EnvironmentSeed>& Environments() const { return m_environments; }

private:
    std::vector<EnvironmentSeed> m_environments;
};

// True for names that can stand as one path segment: 1 to 32 of a-z, 0-9, '_' and '-'.
bool IsEnvironmentName(const std::string& name);

}  // namespace QNBackend
