#pragma once

#include "core/json/JsonValue.h"

#include <cmath>
#include <limits>

// What a document must keep through the writer and back. The writer prints every number as a
// double rounded to 15 significant digits (a float widened first), and the reader gives that text
// whatever kind its spelling calls for ("1" an int, "1E+15" a float), so a number only has to come
// back as a number within that rounding. Everything else must compare equal.
namespace skid::fuzz {

using QNCore::JsonValue;

// The double the writer prints for a number.
inline double WrittenNumber(const JsonValue& value) {
    switch (value.GetKind()) {
        case JsonValue::Kind::FLOAT:
            return static_cast<double>(value.AsFloat());
        case JsonValue::Kind::DOUBLE:
            return value.AsDouble();
        default:
            return static_cast<double>(value.AsInt64());
    }
}

// Half a unit in the 15th significant digit (with a hair of room for log10 at powers of ten), plus
// the reader's own rounding of the text to the nearest double.
inline bool WithinWrittenDigits(double written, double readBack) {
    if (written == readBack) return true;
    const double magnitude = std::fmax(std::fabs(written), std::fabs(readBack));
    const double digitUnit = std::pow(10.0, std::floor(std::log10(magnitude)) - 14);
    const double slack = 0.505 * digitUnit + magnitude * std::numeric_limits<double>::epsilon() +
                         std::numeric_limits<double>::denorm_min();
    return std::fabs(written - readBack) <= slack;
}

inline bool ReadsBackAsWritten(const JsonValue& written, const JsonValue& readBack) {
    if (written.IsNumber() || readBack.IsNumber()) {
        // A float read back answers AsDouble() from its token: the digits the writer printed.
        return written.IsNumber() && readBack.IsNumber() &&
               WithinWrittenDigits(WrittenNumber(written), readBack.AsDouble());
    }
    if (written.GetKind() != readBack.GetKind()) return false;
    if (const auto* list = written.GetList()) {
        const auto& other = *readBack.GetList();
        if (list->size() != other.size()) return false;
        for (size_t i = 0; i < list->size(); ++i) {
            if (!ReadsBackAsWritten((*list)[i], other[i])) return false;
        }
        return true;
    }
    if (const auto* table = written.GetTable()) {
        const auto& other = *readBack.GetTable();
        if (table->Size() != other.Size()) return false;
        for (size_t i = 0; i < table->Size(); ++i) {
            if (table->KeyAt(i) != other.KeyAt(i) ||
                !ReadsBackAsWritten(table->ValueAt(i), other.ValueAt(i))) {
                return false;
            }
        }
        return true;
    }
    return written == readBack;  // null, bool, string
}

}  // namespace skid::fuzz
