#pragma once

#include "core/json/JsonValue.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace QNServer {

class ServerObjectBase;

// The field shapes a server record maps, beside the scalars (int32_t, int64_t, float, bool,
// std::string): a record held by pointer (none while absent), a list (none while absent, so an
// empty answer can leave it untouched), and a string-keyed dictionary. Lists and dictionaries hold
// scalars, records, lists or dictionaries.
template <typename T>
using Record = std::shared_ptr<T>;
template <typename T>
using FieldList = std::optional<std::vector<T>>;
template <typename T>
using RecordList = FieldList<Record<T>>;
template <typename T>
using FieldDictionary = std::optional<std::map<std::string, T>>;

// How a read treats what the JSON leaves out.
struct ReadOptions {
    // An empty (or missing-in-kind) array gives an empty list instead of keeping the field's value.
    bool initEmptyArrays = false;
};

// While one lives on a thread, writing a record there (GenerateHashTable) gives an absent record or
// dictionary field as null rather than as an empty table, so that reading the table back leaves
// the field absent: the cache file must not turn a section the document left out (say, a platform
// variant preferred when present) into an empty one.
class KeepAbsentFields {
public:
    KeepAbsentFields();
    ~KeepAbsentFields();
    KeepAbsentFields(const KeepAbsentFields&) = delete;
    KeepAbsentFields& operator=(const KeepAbsentFields&) = delete;
    static bool Active();
};

// Reading and writing one field type; each shape is defined in ServerObjectFields.h, which every
// file that registers mappings includes.
template <typename Field>
struct FieldCodec;

// One record class's table from server key to field, in registration order: the one mechanism
// every record uses for reading, writing, merging and cache searches. A class's table is built the
// first time it is asked for, from the class's static AddMappings (which registers its base class's
// keys first); it lives for the whole run.
class ServerObjectMappings {
public:
    using Reader = std::function<void(ServerObjectBase& record, const QNCore::JsonValue& value,
                                      const ReadOptions& options)>;
    using Writer =
        std::function<QNCore::JsonValue(const ServerObjectBase& record, bool onlyUploadableFields)>;

    struct Entry {
        std::string serverKey;
        bool uploadable = false;  // sent back to the server (only a consent element's keys are)
        Reader read;
        Writer write;
    };

    // Adds the key unless it is already there: the first registration wins, so a derived class
    // cannot re-point a key of its base.
    template <typename Owner, typename Field>
    void AddMapping(std::string serverKey, Field Owner::*field, bool uploadable = false) {
        static_assert(std::is_base_of_v<ServerObjectBase, Owner>, "mappings belong to server records");
        if (Contains(serverKey)) return;
        Entry entry;
        entry.serverKey = serverKey;
        entry.uploadable = uploadable;
        entry.read = [field, key = serverKey](ServerObjectBase& record, const QNCore::JsonValue& value,
                                              const ReadOptions& options) {
            FieldCodec<Field>::Read(static_cast<Owner&>(record).*field, value, options, key);
        };
        entry.write = [field](const ServerObjectBase& record, bool onlyUploadableFields) {
            return FieldCodec<Field>::Write(static_cast<const Owner&>(record).*field, onlyUploadableFields);
        };
        m_entries.push_back(std::move(entry));
    }

    bool Contains(std::string_view serverKey) const;
    const std::vector<Entry>& Entries() const { return m_entries; }

    // The table of record class Self, built on first use from Self::AddMappings.
    template <typename Self>
    static const ServerObjectMappings& For() {
        static const ServerObjectMappings table = [] {
            ServerObjectMappings mappings;
            Self::AddMappings(mappings);
            return mappings;
        }();
        return table;
    }

private:
    std::vector<Entry> m_entries;
};

}  // namespace QNServer
