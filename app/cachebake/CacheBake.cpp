/*
 * Builds the bytes of a server cache file from one environment of a seed file. Bake reads the
 * seed, then the settings document it points to, and turns each object into a record made by the
 * factory. The records gather in one payload, settings first and then the catalogue, which
 * CacheSerializer encodes to text and packs. A failure travels up as an empty optional with the
 * reason in error, while an object of an unregistered type is only logged and skipped.
 */
#include "cachebake/CacheBake.h"

#include "core/json/JsonSerializer.h"
#include "platform/log/Log.h"
#include "server/CacheSerializer.h"
#include "server/ServerObjectFactory.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace skid::tools {

namespace {

using QNCore::JsonTable;
using QNCore::JsonValue;

// 8 * 1048576 = 8388608 bytes, applied to the seed and the settings document separately; a file of
// exactly this size still passes.
constexpr size_t MAX_INPUT_BYTES = size_t{8} << 20;
constexpr const char* SETTINGS_ID = "settings";
constexpr const char* SETTINGS_TYPE = "game";

// The catalogue lists and the object type of their entries, as the back-end serves them.
struct CatalogueList {
    const char* key;
    const char* objectType;
};
// The order here is the order in which the lists enter the payload.
constexpr CatalogueList CATALOGUE_LISTS[] = {
    {"currencies", "currency"},
    {"product_categories", "product_category"},
    {"products", "product"},
    {"inventory_items", "inventory_item"},
    {"inventory_groups", "inventory_group"},
    {"inventory_item_categories", "inventory_item_category"},
    {"item_rarities", "item_rarity"},
};

// The root must be an object: a file holding a valid JSON array or a bare number is refused as
// well.
std::optional<JsonValue> ReadJson(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() > MAX_INPUT_BYTES) {
        error = file.string() + ": larger than the limit";
        return std::nullopt;
    }
    std::string why;
    auto value = QNCore::JsonSerializer::JsonDecode(text, &why);
    if (!value || !value->IsTable()) {
        // The part in parentheses appears only when the decoder gave a reason.
        error = file.string() + ": not a JSON object" + (why.empty() ? "" : " (" + why + ")");
        return std::nullopt;
    }
    return value;
}

// A record of a registered type read from the object, or none (logged) for another type.
std::shared_ptr<QNServer::ServerObjectDocument> Record(JsonTable object, const std::string& id,
                                                       const std::string& type,
                                                       const QNServer::ServerObjectFactory& factory) {
    auto record = factory.CreateInstance(type);
    if (!record) {
        skid::Log::Info("cachebake: {} {:?} left out: the game registers no record type {:?}", type, id,
                        type);
        return nullptr;
    }
    // Written into this function's own copy of the object before parsing, so the record gets the
    // same id its payload entry is filed under, even if the source had none.
    object.Set("object_id", id);
    object.Set("object_type", type);
    record->ParseResponse(JsonValue(std::move(object)), true);
    return record;
}

}  // namespace

std::optional<std::string> CacheBake::Bake(const std::filesystem::path& seedFile,
                                           const std::string& environment,
                                           const QNServer::ServerObjectFactory& factory, std::string& error) {
    const auto seed = ReadJson(seedFile, error);
    if (!seed) return std::nullopt;
    // One check covers both a seed without environments and an unknown environment name.
    const JsonValue& served = (*seed)["environments"][environment];
    if (!served.IsTable()) {
        error = seedFile.string() + ": no environment \"" + environment + "\"";
        return std::nullopt;
    }
    const std::string* settingsPath = served["settings"].GetString();
    if (!settingsPath) {
        error = seedFile.string() + ": environment \"" + environment + "\" names no settings document";
        return std::nullopt;
    }
    // The path is relative to the seed's folder: "backend/seed.json" naming "a/b.json" reads
    // "backend/a/b.json". An absolute path is used as it is.
    const auto settings = ReadJson(seedFile.parent_path() / *settingsPath, error);
    if (!settings) return std::nullopt;

    QNServer::CachePayload payload;
    // Without a registered settings type the bake goes on and the payload has no settings record.
    if (auto record = Record(*settings->GetTable(), SETTINGS_ID, SETTINGS_TYPE, factory))
        payload.cacheObjects.emplace_back(SETTINGS_ID, std::move(record));
    for (const CatalogueList& list : CATALOGUE_LISTS) {
        const QNCore::JsonList* entries = served["catalogue"][list.key].GetList();
        // A list the environment lacks is skipped, whereas an entry that is not an object fails
        // the whole bake.
        if (!entries) continue;
        for (const JsonValue& entry : *entries) {
            if (!entry.IsTable()) {
                error = seedFile.string() + ": an entry of \"" + list.key + "\" is not an object";
                return std::nullopt;
            }
            std::string id = entry["object_id"].AsString();
            // The fallback id joins type and code: a "currency" entry with code "coins" becomes
            // "currency_coins".
            if (id.empty()) id = std::string(list.objectType) + "_" + entry["code"].AsString();
            if (auto record = Record(*entry.GetTable(), id, list.objectType, factory))
                payload.cacheObjects.emplace_back(id, std::move(record));
        }
    }
    auto text = QNServer::CacheSerializer::EncodePayload(payload, factory, error);
    if (!text) return std::nullopt;
    return QNServer::CacheSerializer::Pack(*text, error);
}

}  // namespace skid::tools
