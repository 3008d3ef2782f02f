/*
 * Loads the seed file and the settings files it names into one EnvironmentSeed per environment,
 * checking them on the way. Load decodes the seed, then ReadEnvironment fills in the settings and
 * the gate of each environment and hands its catalogue to ReadCatalogue. The first failure ends
 * the load: the failing step writes *error, and Load returns nullopt without the environments
 * already read. The lookups at the end work on the finished data and change nothing.
 */
#include "backend/BackendSeed.h"

#include <chrono>
#include <fstream>
#include <limits>
#include <set>
#include <system_error>

#include "core/json/JsonSerializer.h"

namespace QNBackend {

namespace {

namespace fs = std::filesystem;
using QNCore::JsonList;
using QNCore::JsonTable;
using QNCore::JsonValue;

// Seed and settings files may nest twice as deep as a client's request, whose limit is 32.
constexpr size_t MAX_DEPTH = 64;

// Ties a catalogue key to the type stamped on its entries and to the vector that receives them, so
// that one loop in ReadCatalogue serves every list.
struct CatalogueList {
    const char* key;
    const char* objectType;
    // A pointer to member, because the table is constant while the environment to fill is known
    // only at the call: environment.*list.list.
    std::vector<JsonValue> EnvironmentSeed::*list;
};
// ReadCatalogue works in this order, so when two lists share an id the error comes up at the later
// one. A catalogue key without a row here is not read.
constexpr CatalogueList CATALOGUE_LISTS[] = {
    {"currencies", "currency", &EnvironmentSeed::currencies},
    {"products", "product", &EnvironmentSeed::products},
    {"product_categories", "product_category", &EnvironmentSeed::productCategories},
    {"inventory_items", "inventory_item", &EnvironmentSeed::inventoryItems},
    {"inventory_groups", "inventory_group", &EnvironmentSeed::inventoryGroups},
    {"inventory_item_categories", "inventory_item_category", &EnvironmentSeed::inventoryCategories},
    {"item_rarities", "item_rarity", &EnvironmentSeed::itemRarities},
};

// A returned value is always a table, so callers use GetTable() without testing it again.
std::optional<JsonValue> ReadJsonFile(const fs::path& file, std::string* error) {
    std::error_code code;
    // The error_code form reports a missing file through code and does not throw. The size is
    // checked before the buffer is made, so a file over the limit takes no memory.
    const auto size = fs::file_size(file, code);
    if (code || size > BackendSeed::MAX_FILE_BYTES) {
        *error = file.string() + (code ? ": " + code.message() : ": larger than the limit");
        return std::nullopt;
    }
    // Binary mode keeps the bytes read equal to file_size, with no newline translation.
    std::ifstream in(file, std::ios::binary);
    std::string text(size, '\0');
    // Asks for exactly size bytes, so a file that became shorter since file_size fails here and is
    // not decoded with zero bytes at its end.
    if (!in.read(text.data(), static_cast<std::streamsize>(size))) {
        *error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    QNCore::JsonDecodeOptions options;
    options.maxDepth = MAX_DEPTH;
    std::string reason;
    auto value = QNCore::JsonSerializer::JsonDecode(text, options, &reason);
    if (!value || !value->IsTable()) {
        *error = file.string() + ": " + (value ? std::string("not a JSON object") : reason);
        return std::nullopt;
    }
    return value;
}

// milliseconds since 1970 UTC; 0 when unknown.
int64_t ModifiedMillis(const fs::path& file) {
    std::error_code code;
    const auto written = fs::last_write_time(file, code);
    // With 0, the std::max in ReadEnvironment falls back to the document's own stamp.
    if (code) return 0;
    // file_clock may count from another epoch; to_sys moves the time to the system clock, which
    // counts from 1970.
    const auto system = std::chrono::file_clock::to_sys(written);
    return std::chrono::duration_cast<std::chrono::milliseconds>(system.time_since_epoch()).count();
}

// Stamps a server object with its identity and times, keeping what the seed gave.
void StampDocument(JsonTable& object, const std::string& objectId, const std::string& objectType,
                   int64_t stamp) {
    // Identity is overwritten even where the seed gave it, so the caller must pass the id already
    // chosen.
    object.Set("object_id", objectId);
    object.Set("object_type", objectType);
    // A time that is not an integer, such as a date in text, is replaced like a missing one.
    if (!object.Find("created_on") || !object.Find("created_on")->IsInteger())
        object.Set("created_on", stamp);
    if (!object.Find("updated_on") || !object.Find("updated_on")->IsInteger())
        object.Set("updated_on", stamp);
    if (!object.Find("deleted_on")) object.Set("deleted_on", int64_t{0});
}

// Copies the catalogue's entries into the environment, stamped and checked. A list that is absent
// stays empty. Entries read before a failure are already in the environment, so it must not be
// used after false.
bool ReadCatalogue(const JsonValue& catalogue, int64_t stamp, EnvironmentSeed& environment,
                   std::string* error) {
    // One set for the whole catalogue: ids must differ across lists too, not just within one.
    std::set<std::string> ids;
    for (const auto& list : CATALOGUE_LISTS) {
        const JsonValue* entries = catalogue.Find(list.key);
        if (!entries) continue;
        if (!entries->IsList()) {
            *error = environment.name + ": catalogue \"" + list.key + "\" is not a list";
            return false;
        }
        for (const JsonValue& entry : *entries->GetList()) {
            if (!entry.IsTable()) {
                *error = environment.name + ": an entry of \"" + list.key + "\" is not an object";
                return false;
            }
            // A copy, since the catalogue is const and the entry is about to be stamped.
            JsonValue object = entry;
            const std::string code = object["code"].AsString();
            std::string id = object["object_id"].AsString();
            // A currency with the code "coin" and no object_id becomes "currency_coin".
            if (id.empty()) id = std::string(list.objectType) + "_" + code;
            if (code.empty() && object.Find("object_id") == nullptr) {
                *error =
                    environment.name + ": an entry of \"" + list.key + "\" has neither code nor object_id";
                return false;
            }
            if (!ids.insert(id).second) {
                *error = environment.name + ": object id \"" + id + "\" appears twice";
                return false;
            }
            StampDocument(*object.GetTable(), id, list.objectType, stamp);
            if (list.list == &EnvironmentSeed::currencies) {
                const JsonValue& gift = object["gifted_at_registration"];
                // A missing gift counts as 0. One of another type, such as the text "5", becomes
                // -1, so the range check below refuses it together with negative amounts.
                const int64_t amount = gift.IsInteger() ? gift.AsInt64() : (gift.IsNull() ? 0 : -1);
                // The upper bound is what makes the cast to int32_t below lossless.
                if (code.empty() || amount < 0 || amount > std::numeric_limits<int32_t>::max()) {
                    *error = environment.name + ": currency \"" + id +
                             "\" needs a code and a gift in 0..2147483647";
                    return false;
                }
                environment.gifts.emplace_back(code, static_cast<int32_t>(amount));
            }
            (environment.*list.list).push_back(std::move(object));
        }
    }
    return true;
}

bool ReadEnvironment(const fs::path& seedFile, const std::string& name, const JsonValue& config,
                     int64_t stamp, EnvironmentSeed& environment, std::string* error) {
    // Set before the checks, because ReadCatalogue begins its error messages with it.
    environment.name = name;
    if (!IsEnvironmentName(name) || !config.IsTable()) {
        *error = "environment \"" + name + "\": needs a name of a-z, 0-9, _ or - and an object";
        return false;
    }
    const std::string settingsPath = config["settings"].AsString();
    if (settingsPath.empty()) {
        *error = name + ": no \"settings\" file named";
        return false;
    }
    // For backend/seed.json, "../assets/a.json" gives backend/../assets/a.json. An absolute
    // settings path replaces the seed's folder altogether.
    const fs::path settingsFile = seedFile.parent_path() / settingsPath;
    auto settings = ReadJsonFile(settingsFile, error);
    if (!settings) return false;
    // The file's own time or, when it was edited since, its modification time: an edited document
    // is newer to every client without anyone touching its stamp.
    const int64_t updated = std::max((*settings)["updated_on"].AsInt64(0), ModifiedMillis(settingsFile));
    // Must come before StampDocument, which then finds an integer and leaves it alone. A missing
    // created_on gets this same time.
    settings->GetTable()->Set("updated_on", updated);
    StampDocument(*settings->GetTable(), "settings", "game", updated);
    environment.settings = std::move(*settings);

    const JsonValue& version = config["minimum_version"];
    // A missing version is accepted, but a number such as 1.1 is refused, so it cannot pass for
    // "no minimum".
    if (!version.IsNull() && !version.IsString()) {
        *error = name + ": \"minimum_version\" is not a string";
        return false;
    }
    environment.minimumVersion = version.AsString();
    environment.maintenance = config["maintenance"].AsBool(false);
    return ReadCatalogue(config["catalogue"], stamp, environment, error);
}

// Matches the "code" member, not the object id, by going through the list from the start.
bool HasCode(const std::vector<JsonValue>& objects, const std::string& code) {
    for (const auto& object : objects)
        if (object["code"].AsString() == code) return true;
    return false;
}

}  // namespace

// Compares plain character ranges, so the locale plays no part: "Live!" already fails at its
// capital L.
bool IsEnvironmentName(const std::string& name) {
    if (name.empty() || name.size() > 32) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
    return true;
}

bool EnvironmentSeed::HasCurrency(const std::string& code) const {
    return !code.empty() && HasCode(currencies, code);
}

bool EnvironmentSeed::HasInventoryItem(const std::string& code) const {
    // An item may have an object_id and no code, and its code then reads as empty. Without the
    // first test an empty code would match such an item.
    return !code.empty() && HasCode(inventoryItems, code);
}

std::optional<BackendSeed> BackendSeed::Load(const fs::path& file, std::string* error) {
    auto seed = ReadJsonFile(file, error);
    if (!seed) return std::nullopt;
    const JsonValue& environments = (*seed)["environments"];
    if (!environments.IsTable() || environments.Size() == 0) {
        *error = file.string() + ": no \"environments\" object";
        return std::nullopt;
    }
    // Catalogue objects of all environments share the seed file's time, while each settings
    // document is dated by its own file.
    const int64_t stamp = ModifiedMillis(file);
    BackendSeed result;
    for (const auto& [name, config] : *environments.GetTable()) {
        EnvironmentSeed environment;
        if (!ReadEnvironment(file, name, config, stamp, environment, error)) return std::nullopt;
        result.m_environments.push_back(std::move(environment));
    }
    return result;
}

// The pointer leads into m_environments, so it is good only as long as this seed holds them. An
// unknown name gives nullptr.
const EnvironmentSeed* BackendSeed::Find(const std::string& name) const {
    for (const auto& environment : m_environments)
        if (environment.name == name) return &environment;
    return nullptr;
}

}  // namespace QNBackend
