/*
 * Checks a settings document against a reference document and lists the differences between two
 * documents. Check tests the root and the game's id, then CheckTable and CheckValue call each
 * other down the tree, and the first fault found travels straight back up. Diff walks two
 * documents side by side through DiffValue and collects every difference instead of stopping. Both
 * build paths the same way, with dots for keys and brackets for list positions, and both skip the
 * envelope keys at the root only.
 */
#include "backend/SettingsDocumentCheck.h"

#include <cmath>
#include <limits>

namespace QNBackend {

namespace {

using QNCore::JsonValue;

constexpr const char* ENVELOPE_KEYS[] = {"object_id", "object_type", "created_on", "updated_on",
                                         "deleted_on"};
constexpr const char* GAME_ID_KEY = "gameID";
// The deepest a document may nest: the shipped one is five levels deep.
constexpr int MAX_DEPTH = 32;

// A key at the root gets no leading dot, because the root's path is empty.
std::string Join(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
}

// Both integer widths share one wording, as do both fractional ones, since the words go into the
// fault messages and the width is no fault by itself.
std::string KindName(const JsonValue& value) {
    switch (value.GetKind()) {
        case JsonValue::Kind::NULL_VALUE:
            return "null";
        case JsonValue::Kind::BOOL:
            return "true or false";
        case JsonValue::Kind::INT32:
        case JsonValue::Kind::INT64:
            return "a whole number";
        case JsonValue::Kind::FLOAT:
        case JsonValue::Kind::DOUBLE:
            return "a number";
        case JsonValue::Kind::STRING:
            return "a text";
        case JsonValue::Kind::LIST:
            return "a list";
        case JsonValue::Kind::TABLE:
            return "an object";
    }
    return "a value";
}

std::optional<SettingsFault> Fault(const std::string& path, std::string message) {
    return SettingsFault{path.empty() ? "(document)" : path, std::move(message)};
}

// Declared ahead because CheckTable and CheckValue call each other.
std::optional<SettingsFault> CheckValue(const JsonValue& reference, const JsonValue& value,
                                        const std::string& path, int depth);

// Walks the document's keys, not the reference's, which is why a key left out raises no fault. The
// caller must have made sure that value is a table.
std::optional<SettingsFault> CheckTable(const JsonValue& reference, const JsonValue& value,
                                        const std::string& path, int depth) {
    for (size_t i = 0; i < value.GetTable()->Size(); ++i) {
        const std::string& key = value.GetTable()->KeyAt(i);
        // Depth is 0 only for the root, so an "object_id" deeper down must be known to the
        // reference like any other key.
        if (depth == 0 && SettingsDocumentCheck::IsEnvelopeKey(key)) continue;
        const JsonValue* known = reference.Find(key);
        if (!known) return Fault(Join(path, key), "unknown key");
        if (auto fault = CheckValue(*known, value.GetTable()->ValueAt(i), Join(path, key), depth + 1))
            return fault;
    }
    return std::nullopt;
}

std::optional<SettingsFault> CheckValue(const JsonValue& reference, const JsonValue& value,
                                        const std::string& path, int depth) {
    // The root's keys are at depth 1, and each table or list step adds one, so a value at depth 33
    // is refused.
    if (depth > MAX_DEPTH) return Fault(path, "nested too deeply");
    // A null in the reference gives no kind to compare with, so whatever stands there passes,
    // nested content included.
    if (reference.IsNull()) return std::nullopt;
    // Shared by the kind mismatches below, for example "must be a whole number, not a text".
    const std::string wanted = "must be " + KindName(reference) + ", not " + KindName(value);
    if (reference.IsTable()) {
        if (!value.IsTable()) return Fault(path, wanted);
        return CheckTable(reference, value, path, depth);
    }
    if (reference.IsList()) {
        if (!value.IsList()) return Fault(path, wanted);
        // An empty reference list has no first element to act as the pattern, so the elements go
        // unchecked.
        if (reference.Size() == 0) return std::nullopt;
        for (size_t i = 0; i < value.Size(); ++i)
            if (auto fault = CheckValue(reference[size_t{0}], value[i], path + "[" + std::to_string(i) + "]",
                                        depth + 1))
                return fault;
        return std::nullopt;
    }
    if (reference.IsBool()) return value.IsBool() ? std::nullopt : Fault(path, wanted);
    if (reference.IsString()) return value.IsString() ? std::nullopt : Fault(path, wanted);
    if (reference.IsInteger()) {
        if (!value.IsInteger()) return Fault(path, wanted);
        // A key whose shipped value needs 64 bits is a long field; every other one an int.
        const bool wide = reference.AsInt64() < std::numeric_limits<int32_t>::min() ||
                          reference.AsInt64() > std::numeric_limits<int32_t>::max();
        // With a reference of 5, the value 3000000000 is refused; with a reference of 5000000000
        // it passes.
        if (!wide && (value.AsInt64() < std::numeric_limits<int32_t>::min() ||
                      value.AsInt64() > std::numeric_limits<int32_t>::max()))
            return Fault(path, "must lie within -2147483648..2147483647");
        return std::nullopt;
    }
    // A fractional key: a float field.
    if (!value.IsNumber()) return Fault(path, wanted);
    const double number = value.AsDouble();
    // The limit is the largest float, about 3.4e38, so 1e39 is refused although a double can hold
    // it.
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
        return Fault(path, "must be a finite number");
    return std::nullopt;
}

// Adds one entry for each difference under path and nothing for equal values. Only the call from
// Diff passes top as true, which confines the envelope exception to the root.
void DiffValue(const JsonValue& before, const JsonValue& after, const std::string& path, bool top,
               std::vector<SettingsChange>& changes) {
    if (before.IsTable() && after.IsTable()) {
        const auto& a = *before.GetTable();
        const auto& b = *after.GetTable();
        for (size_t i = 0; i < a.Size(); ++i) {
            const std::string& key = a.KeyAt(i);
            if (top && SettingsDocumentCheck::IsEnvelopeKey(key)) continue;
            if (const JsonValue* other = b.Find(key))
                DiffValue(a.ValueAt(i), *other, Join(path, key), false, changes);
            else
                changes.push_back({Join(path, key), a.ValueAt(i), JsonValue(), false, true});
        }
        // The first pass handled the shared and removed keys, so this one reports only keys that
        // before lacks, and none appears twice. Added keys therefore follow the others of their
        // table.
        for (size_t i = 0; i < b.Size(); ++i) {
            const std::string& key = b.KeyAt(i);
            if ((top && SettingsDocumentCheck::IsEnvelopeKey(key)) || a.Find(key)) continue;
            changes.push_back({Join(path, key), JsonValue(), b.ValueAt(i), true, false});
        }
        return;
    }
    if (before.IsList() && after.IsList()) {
        // Elements are matched by position, not by content: taking the first of [1, 2, 3] away
        // gives changes at [0] and [1] and a removal at [2].
        const size_t common = std::min(before.Size(), after.Size());
        for (size_t i = 0; i < common; ++i)
            DiffValue(before[i], after[i], path + "[" + std::to_string(i) + "]", false, changes);
        for (size_t i = common; i < before.Size(); ++i)
            changes.push_back({path + "[" + std::to_string(i) + "]", before[i], JsonValue(), false, true});
        for (size_t i = common; i < after.Size(); ++i)
            changes.push_back({path + "[" + std::to_string(i) + "]", JsonValue(), after[i], true, false});
        return;
    }
    // 1 and 1.0 are one value to the reader, whichever kind the text gave them.
    if (before.IsNumber() && after.IsNumber() && before.AsDouble() == after.AsDouble()) return;
    // Values of different kinds end here too: a table replaced by a list is one change holding
    // both whole values, with neither flag set.
    if (!(before == after)) changes.push_back({path, before, after, false, false});
}

}  // namespace

SettingsDocumentCheck::SettingsDocumentCheck(JsonValue reference) : m_reference(std::move(reference)) {}

bool SettingsDocumentCheck::IsEnvelopeKey(const std::string& key) {
    for (const char* envelope : ENVELOPE_KEYS)
        if (key == envelope) return true;
    return false;
}

std::optional<SettingsFault> SettingsDocumentCheck::Check(const JsonValue& document) const {
    // Must come first, since the lookups by key and CheckTable below work on a table.
    if (!document.IsTable()) return Fault("", "the document must be an object");
    // The game takes only its own game's document.
    if (document[GAME_ID_KEY].AsString() != m_reference[GAME_ID_KEY].AsString())
        return Fault(GAME_ID_KEY, "must be \"" + m_reference[GAME_ID_KEY].AsString() + "\"");
    // Depth 0 and the empty path mark the root, which turns on the envelope exception and keeps
    // paths free of a prefix.
    return CheckTable(m_reference, document, "", 0);
}

// Needs no reference, so it compares any two documents, whether or not they would pass Check. An
// empty result means they differ at most in their envelopes or in how a number is written.
std::vector<SettingsChange> SettingsDocumentCheck::Diff(const JsonValue& before, const JsonValue& after) {
    std::vector<SettingsChange> changes;
    DiffValue(before, after, "", true, changes);
    return changes;
}

}  // namespace QNBackend
