#pragma once

// How each field shape of a server record is read from JSON and written back. Include this where
// a record class registers its mappings.

#include "server/ServerObjectBase.h"
#include "server/ServerObjectConversions.h"

#include <concepts>
#include <string>
#include <type_traits>
#include <utility>

namespace QNServer {

template <typename T>
concept ScalarField = std::same_as<T, int32_t> || std::same_as<T, int64_t> || std::same_as<T, float> ||
    std::same_as<T, bool> || std::same_as<T, std::string>;

// A scalar takes a value of its own kind, or a converted one (ConvertJsonScalar); anything else
// leaves it as it was. A list element or a new dictionary entry starts at the zero value, so an
// element that cannot be converted stays zero.
template <ScalarField T>
struct FieldCodec<T> {
    static void Read(T& field, const QNCore::JsonValue& value, const ReadOptions& /*options*/,
                     std::string_view serverKey) {
        ReportConversion(ConvertJsonScalar(value, field), serverKey, value, ScalarTypeName<T>());
    }
    static QNCore::JsonValue Write(const T& field, bool /*onlyUploadableFields*/) {
        return QNCore::JsonValue(field);
    }
};

// A record is filled in place when the field already holds one (its other fields keep their values,
// so a section's defaults survive the keys a document omits), else a new default record is made.
// A value that is not an object counts as an empty one.
template <typename R>
struct FieldCodec<std::shared_ptr<R>> {
    static_assert(std::is_base_of_v<ServerObjectBase, R>, "a record field holds a server record");

    static void Read(std::shared_ptr<R>& field, const QNCore::JsonValue& value, const ReadOptions& options,
                     std::string_view serverKey) {
        static const QNCore::JsonTable EMPTY;
        const QNCore::JsonTable* table = value.GetTable();
        if (!table) ReportShapeMismatch(serverKey, value, "an object");
        if (!field) field = std::make_shared<R>();
        field->ReadFields(table ? *table : EMPTY, options);
    }
    static QNCore::JsonValue Write(const std::shared_ptr<R>& field, bool onlyUploadableFields) {
        if (!field)
            return KeepAbsentFields::Active() ? QNCore::JsonValue() : QNCore::JsonValue(QNCore::JsonTable{});
        return QNCore::JsonValue(field->GenerateHashTable(onlyUploadableFields));
    }
};

// A non-empty array replaces the list with a new one of the same length, each element made fresh
// (records read from their element object, scalars converted one by one, inner lists built the
// same way). An empty array, or a value that is not one, keeps the field as it was unless the
// reader asks for empty lists. An absent list is written as null.
template <typename E>
struct FieldCodec<std::optional<std::vector<E>>> {
    static void Read(std::optional<std::vector<E>>& field, const QNCore::JsonValue& value,
                     const ReadOptions& options, std::string_view serverKey) {
        const QNCore::JsonList* list = value.GetList();
        if (!list) ReportShapeMismatch(serverKey, value, "an array");
        if (!list || list->empty()) {
            if (options.initEmptyArrays) field.emplace();
            return;
        }
        std::vector<E> elements;
        elements.reserve(list->size());
        for (const QNCore::JsonValue& item : *list) {
            E element{};
            FieldCodec<E>::Read(element, item, options, serverKey);
            elements.push_back(std::move(element));
        }
        field = std::move(elements);
    }
    static QNCore::JsonValue Write(const std::optional<std::vector<E>>& field, bool onlyUploadableFields) {
        if (!field) return QNCore::JsonValue();
        QNCore::JsonList list;
        list.reserve(field->size());
        for (const auto& element : *field)
            list.push_back(FieldCodec<E>::Write(element, onlyUploadableFields));
        return QNCore::JsonValue(std::move(list));
    }
};

// A dictionary merges: each JSON member replaces (or, for records and dictionaries, fills in place)
// the entry of the same key, and entries the JSON does not name stay. A value that is not an object
// counts as an empty one. An absent dictionary is written as an empty table.
template <typename V>
struct FieldCodec<std::optional<std::map<std::string, V>>> {
    static void Read(std::optional<std::map<std::string, V>>& field, const QNCore::JsonValue& value,
                     const ReadOptions& options, std::string_view serverKey) {
        const QNCore::JsonTable* table = value.GetTable();
        if (!table) ReportShapeMismatch(serverKey, value, "an object");
        if (!field) field.emplace();
        if (!table) return;
        for (const auto& [key, member] : *table)
            FieldCodec<V>::Read((*field)[key], member, options, serverKey);
    }
    static QNCore::JsonValue Write(const std::optional<std::map<std::string, V>>& field,
                                   bool onlyUploadableFields) {
        if (!field && KeepAbsentFields::Active()) return QNCore::JsonValue();
        QNCore::JsonTable table;
        if (field) {
            for (const auto& [key, entry] : *field)
                table.Set(key, FieldCodec<V>::Write(entry, onlyUploadableFields));
        }
        return QNCore::JsonValue(std::move(table));
    }
};

}  // namespace QNServer
