#pragma once

#include "core/json/JsonValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace QNServer {

// How one JSON value went into a scalar field of a server record.
enum class ConversionResult {
    TAKEN,     // the field holds the value (converted where the kinds differ)
    CLAMPED,   // a whole number outside an int field's range: the field holds the nearest bound
    REJECTED,  // wrong kind, not a number, or outside the type's range: the field is unchanged
};

// The scalar rules of server records and the settings document. A value of the field's own kind
// is taken as it is; otherwise:
//  - int, long: a whole number is taken exactly (a long token read from "1700000000000.0" keeps
//    every digit); a fractional one is rounded to the nearest integer, halves to even, from its
//    decimal token; a string holding a number is read the same way; an integer beyond an int
//    field's range clamps to the bound; a fractional value beyond the type's range is rejected;
//  - float: any number within float's range (a finite value);
//  - string: a number becomes its decimal text;
//  - bool: only true and false.
// Every other combination is rejected and leaves the field as it was.
ConversionResult ConvertJsonScalar(const QNCore::JsonValue& value, int32_t& field);
ConversionResult ConvertJsonScalar(const QNCore::JsonValue& value, int64_t& field);
ConversionResult ConvertJsonScalar(const QNCore::JsonValue& value, float& field);
ConversionResult ConvertJsonScalar(const QNCore::JsonValue& value, bool& field);
ConversionResult ConvertJsonScalar(const QNCore::JsonValue& value, std::string& field);

// The integer nearest to the decimal number the token spells, halves to even ("4.5" → 4,
// "5.5" → 6, "-2.5" → -2, "1.5E+3" → 1500), computed on the digits so no precision is lost; none
// when the token is not a number or the result leaves int64.
std::optional<int64_t> RoundDecimalTokenHalfEven(std::string_view token);

// For log lines: "int", "long", "float", "bool", "string".
template <typename T>
constexpr const char* ScalarTypeName();
template <>
constexpr const char* ScalarTypeName<int32_t>() {
    return "int";
}
template <>
constexpr const char* ScalarTypeName<int64_t>() {
    return "long";
}
template <>
constexpr const char* ScalarTypeName<float>() {
    return "float";
}
template <>
constexpr const char* ScalarTypeName<bool>() {
    return "bool";
}
template <>
constexpr const char* ScalarTypeName<std::string>() {
    return "string";
}

// Writes one log line for a value that was clamped or rejected, naming the key and the kinds
// (never the value: a string may be anything the server sent).
void ReportConversion(ConversionResult result, std::string_view serverKey, const QNCore::JsonValue& value,
                      const char* fieldType);

// One log line for a list, dictionary or record field given a value of another shape, which is
// then read as empty.
void ReportShapeMismatch(std::string_view serverKey, const QNCore::JsonValue& value, const char* expected);

}  // namespace QNServer
