#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json/JsonTable.h"

namespace QNCore {

using JsonList = std::vector<JsonValue>;

// One JSON value: null, bool, a number of one of four kinds, a string (UTF-8), a list or a table
// whose members keep their insertion order.
//
// Reading never throws. Is*() asks for the exact kind; As*(default) converts between number kinds
// when the value survives the conversion and otherwise answers the caller's default, as it does for
// any other kind; Get*() lends the string, list or table, or null.
//
// A number read from text keeps its source token (NumberToken()), so a reader that knows the
// field's real type can recover digits the stored kind could not hold: AsDouble() of a float
// token and AsInt64Exact() parse the token itself.
class JsonValue {
public:
    enum class Kind { NULL_VALUE, BOOL, INT32, INT64, FLOAT, DOUBLE, STRING, LIST, TABLE };

    JsonValue() = default;
    JsonValue(std::nullptr_t) {}
    // Only a real bool, so a stray pointer does not quietly become one.
    template <std::same_as<bool> B>
    JsonValue(B value) : m_value(value) {}
    // Integer types up to 32 bits become INT32, wider ones INT64; an unsigned 64-bit value above the
    // int64 range becomes a DOUBLE (the writer prints every number as a double anyway).
    template <std::integral I>
    requires(!std::same_as<I, bool>) JsonValue(I value) : m_value(StoreInteger(value)) {}
    JsonValue(float value) : m_value(value) {}
    JsonValue(double value) : m_value(value) {}
    JsonValue(std::string value) : m_value(std::move(value)) {}
    JsonValue(std::string_view value) : m_value(std::string(value)) {}
    JsonValue(const char* value) : m_value(std::string(value)) {}
    JsonValue(JsonList value);
    JsonValue(JsonTable value);

    JsonValue(const JsonValue& other) = default;
    JsonValue(JsonValue&& other) noexcept = default;
    // Safe when the source lives inside this value (doc = doc["player"]): it is taken out before
    // the old contents are destroyed.
    JsonValue& operator=(const JsonValue& other);
    JsonValue& operator=(JsonValue&& other) noexcept;
    ~JsonValue() = default;

    // A number token as the reader reads it, keeping the token; none when it does not parse.
    //  - with '.' or an exponent: FLOAT ("1.5", "1E-05"); outside float's range a DOUBLE, so the
    //    writer's own "1E+300" reads back; the writer's "1.79769313486232E+308" (the largest double
    //    rounded up) reads as the largest double; beyond that none; below double's range zero
    //  - otherwise an integer: up to 9 characters INT32; 10 or 11 characters INT32 when the
    //    magnitude is below 2^31, else INT64; 12 or more INT64; beyond int64 none
    // A leading '+' is accepted; a sign anywhere else, or two, is not.
    static std::optional<JsonValue> FromNumberToken(std::string_view token);
    // The same, in place: this value becomes that number, keeping the token; false, and the value
    // unchanged, when the token does not parse.
    bool SetFromNumberToken(std::string_view token);

    Kind GetKind() const { return static_cast<Kind>(m_value.index()); }
    bool IsNull() const { return GetKind() == Kind::NULL_VALUE; }
    bool IsBool() const { return GetKind() == Kind::BOOL; }
    bool IsInt() const { return GetKind() == Kind::INT32; }
    bool IsInt64() const { return GetKind() == Kind::INT64; }
    bool IsFloat() const { return GetKind() == Kind::FLOAT; }
    bool IsDouble() const { return GetKind() == Kind::DOUBLE; }
    bool IsInteger() const { return IsInt() || IsInt64(); }
    bool IsNumber() const { return IsInteger() || IsFloat() || IsDouble(); }
    bool IsString() const { return GetKind() == Kind::STRING; }
    bool IsList() const { return GetKind() == Kind::LIST; }
    bool IsTable() const { return GetKind() == Kind::TABLE; }

    bool AsBool(bool defaultValue = false) const;
    // Any number kind whose value is a whole number in range (3.0 reads as 3, 3.5 does not).
    int32_t AsInt(int32_t defaultValue = 0) const;
    int64_t AsInt64(int64_t defaultValue = 0) const;
    // The whole number the decimal token spells exactly ("9007199254740993", "1.5E+3"), for ids and
    // longs that a float or double would round; a value built in code answers like AsInt64.
    int64_t AsInt64Exact(int64_t defaultValue = 0) const;
    // Any number kind; a double outside float's range answers the default.
    float AsFloat(float defaultValue = 0) const;
    // Any number kind; a float read from text is parsed again from its token as a double.
    double AsDouble(double defaultValue = 0) const;
    std::string AsString(std::string_view defaultValue = {}) const;

    const std::string* GetString() const { return std::get_if<std::string>(&m_value); }
    const JsonList* GetList() const { return std::get_if<JsonList>(&m_value); }
    JsonList* GetList() { return std::get_if<JsonList>(&m_value); }
    const JsonTable* GetTable() const { return std::get_if<JsonTable>(&m_value); }
    JsonTable* GetTable() { return std::get_if<JsonTable>(&m_value); }

    // A table member, or null when this is not a table or has no such key.
    const JsonValue* Find(std::string_view key) const;
    JsonValue* Find(std::string_view key);
    // For chained reads (doc["player"]["coins"].AsInt(0)): a missing member, an index past the end
    // or a value of another kind reads as a shared null value.
    const JsonValue& operator[](std::string_view key) const;
    const JsonValue& operator[](size_t index) const;
    // Members of a table or items of a list; 0 for every other kind.
    size_t Size() const;

    // The exact text of a number read by the reader; empty for values built in code.
    std::string_view NumberToken() const { return m_numberToken.View(); }

    // Same kind and value, tables in the same member order; number tokens are not compared.
    friend bool operator==(const JsonValue& a, const JsonValue& b);

private:
    using Storage =
        std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string, JsonList, JsonTable>;

    template <typename I>
    static Storage StoreInteger(I value) {
        if constexpr (std::is_signed_v<I> ? sizeof(I) <= sizeof(int32_t) : sizeof(I) < sizeof(int32_t)) {
            return static_cast<int32_t>(value);
        } else if constexpr (std::is_signed_v<I> || sizeof(I) < sizeof(int64_t)) {
            return static_cast<int64_t>(value);
        } else {
            if (value <= static_cast<I>(std::numeric_limits<int64_t>::max()))
                return static_cast<int64_t>(value);
            return static_cast<double>(value);
        }
    }

    // A double made from the value, or none for non-numbers.
    std::optional<double> NumberAsDouble() const;

    // A number's source text: up to INLINE_CHARS (every number the writer prints) in place, a
    // longer one on the heap, so reading a number allocates nothing.
    class TokenText {
    public:
        TokenText() = default;
        explicit TokenText(std::string_view text) { Store(text); }
        TokenText(const TokenText& other) : TokenText(other.View()) {}
        TokenText(TokenText&& other) noexcept : m_size(other.m_size) {
            std::memcpy(m_chars, other.m_chars, sizeof(m_chars));
            other.m_size = 0;  // a heap block now belongs here
        }
        TokenText& operator=(const TokenText& other);
        TokenText& operator=(TokenText&& other) noexcept;
        ~TokenText() { Release(); }

        void Assign(std::string_view text) {
            Release();
            Store(text);
        }

        std::string_view View() const {
            if (m_size != ON_HEAP) return {m_chars, m_size};
            const Heap heap = HeapPart();
            return {heap.text, heap.size};
        }

    private:
        static constexpr size_t INLINE_CHARS = 23;
        static constexpr unsigned char ON_HEAP = 0xFF;
        struct Heap {
            char* text;
            size_t size;
        };

        Heap HeapPart() const {
            Heap heap;
            std::memcpy(&heap, m_chars, sizeof(heap));
            return heap;
        }
        void Store(std::string_view text) {
            if (text.size() > INLINE_CHARS) {
                StoreOnHeap(text);
            } else {
                std::memcpy(m_chars, text.data(), text.size());
                m_size = static_cast<unsigned char>(text.size());
            }
        }
        void StoreOnHeap(std::string_view text);
        void Release() {
            if (m_size == ON_HEAP) delete[] HeapPart().text;
            m_size = 0;
        }

        // Inline: the characters; on the heap: a Heap at the start.
        alignas(Heap) char m_chars[INLINE_CHARS] = {};
        unsigned char m_size = 0;  // inline length, or ON_HEAP
    };

    Storage m_value;
    TokenText m_numberToken;
};

}  // namespace QNCore
