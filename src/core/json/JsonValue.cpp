/*
 * Turns number tokens into typed values, converts between number kinds on request and manages the
 * storage of the token text. SetFromNumberToken tries a one-pass integer reader first, then checks
 * the token's syntax and hands it to the float or the general integer reader; their ReadNumber
 * sets the stored kind, and the token is kept beside it. The As methods answer from the stored
 * value where its kind fits and otherwise mostly go through NumberAsDouble. That method and
 * AsInt64Exact return to the token when a stored float has lost digits.
 */
#include "core/json/JsonValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace QNCore {

namespace {

constexpr int64_t INT32_MAGNITUDE_LIMIT = int64_t{1} << 31;  // 10- and 11-character tokens below it are INT32
constexpr size_t MAX_INT32_TOKEN_CHARS = 9;                  // "999999999" and "-99999999" cannot overflow
constexpr size_t MAX_NARROWABLE_TOKEN_CHARS = 11;
// Exactly representable as a double, unlike the int64 maximum, which would round up to this value.
constexpr double TWO_POW_63 = 9223372036854775808.0;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

size_t CountDigits(std::string_view text, size_t from) {
    size_t end = from;
    while (end < text.size() && IsDigit(text[end])) ++end;
    return end - from;
}

// The token without a leading '+', which from_chars does not take; a '-' stays.
std::string_view WithoutPlus(std::string_view token) {
    // "+-5" would come out as "-5", which from_chars accepts, so callers check the sign syntax
    // before they get here.
    return !token.empty() && token[0] == '+' ? token.substr(1) : token;
}

// A point or an exponent: one pass, where find_first_of searches the set once per character.
bool HasFloatSyntax(std::string_view token) {
    return std::any_of(token.begin(), token.end(), [](char c) { return c == '.' || c == 'e' || c == 'E'; });
}

// [+-] digits
bool IsIntegerToken(std::string_view token) {
    const size_t start = !token.empty() && (token[0] == '+' || token[0] == '-') ? 1 : 0;
    // The first test rejects an empty token and a lone sign.
    return start < token.size() && CountDigits(token, start) == token.size() - start;
}

// [+-] (digits [. digits] | . digits) [(e|E) [+-] digits], the invariant float syntax.
bool IsFloatToken(std::string_view token) {
    size_t pos = !token.empty() && (token[0] == '+' || token[0] == '-') ? 1 : 0;
    size_t mantissaDigits = CountDigits(token, pos);
    pos += mantissaDigits;
    if (pos < token.size() && token[pos] == '.') {
        ++pos;
        const size_t fraction = CountDigits(token, pos);
        mantissaDigits += fraction;
        pos += fraction;
    }
    // Digits on either side of the point are enough: "5." and ".5" pass, "." does not.
    if (mantissaDigits == 0) return false;
    if (pos < token.size() && (token[pos] == 'e' || token[pos] == 'E')) {
        ++pos;
        if (pos < token.size() && (token[pos] == '+' || token[pos] == '-')) ++pos;
        const size_t exponentDigits = CountDigits(token, pos);
        if (exponentDigits == 0) return false;
        pos += exponentDigits;
    }
    return pos == token.size();
}

// A float-syntax token split into its significant digits (no leading zeros) and the power of ten
// that the last of them stands for: value = sign * digits * 10^scale. Exponents are saturated so
// absurd tokens ("1E99999999999") still compare as huge or tiny.
struct DecimalParts {
    bool negative = false;
    std::string digits;
    int64_t scale = 0;
};

// Expects a token that IsFloatToken accepts: it reads token[0] and the character after the
// exponent letter without checking the length.
DecimalParts SplitDecimal(std::string_view token) {
    constexpr int64_t EXPONENT_SATURATION = 1'000'000'000;
    DecimalParts parts;
    size_t pos = 0;
    if (token[0] == '+' || token[0] == '-') parts.negative = token[pos++] == '-';
    bool afterPoint = false;
    for (; pos < token.size() && token[pos] != 'e' && token[pos] != 'E'; ++pos) {
        if (token[pos] == '.') {
            afterPoint = true;
            continue;
        }
        // Must come before leading zeros are skipped, since zeros after the point still shift the
        // value: "0.05" gives digits "5" and scale -2.
        if (afterPoint) --parts.scale;
        if (parts.digits.empty() && token[pos] == '0') continue;
        parts.digits.push_back(token[pos]);
    }
    if (pos < token.size()) {
        ++pos;
        const bool negativeExponent = token[pos] == '-';
        if (token[pos] == '+' || token[pos] == '-') ++pos;
        int64_t exponent = 0;
        for (; pos < token.size(); ++pos) {
            // Capping at each step also keeps the multiplication far from int64 overflow, however
            // many digits the exponent has.
            exponent = std::min(exponent * 10 + (token[pos] - '0'), EXPONENT_SATURATION);
        }
        // "1.5E+3" has scale -1 from its fraction and ends with digits "15" and scale 2, which is
        // 1500.
        parts.scale += negativeExponent ? -exponent : exponent;
    }
    return parts;
}

// The exact whole number a float-syntax token spells, or none when it has a fraction or leaves int64.
std::optional<int64_t> ExactWholeNumber(std::string_view token) {
    DecimalParts parts = SplitDecimal(token);
    // Trailing zeros can cancel a negative scale: "1.50E+1" starts as "150" with scale -1 and
    // becomes "15" with scale 0.
    while (!parts.digits.empty() && parts.scale < 0 && parts.digits.back() == '0') {
        parts.digits.pop_back();
        ++parts.scale;
    }
    // Zero in any spelling. Tested before the scale, because "0.0" still has scale -1 and would
    // pass for a fraction.
    if (parts.digits.empty()) return 0;
    if (parts.scale < 0) return std::nullopt;
    // int64 has at most 19 digits. This also bounds the append below, which a saturated exponent
    // would otherwise make a billion characters long.
    if (static_cast<int64_t>(parts.digits.size()) + parts.scale > 19) return std::nullopt;
    parts.digits.append(static_cast<size_t>(parts.scale), '0');

    // The negative side reaches one further than the positive: 2^63 against 2^63 - 1.
    const uint64_t limit = parts.negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t magnitude = 0;
    for (const char digit : parts.digits) {
        const auto value = static_cast<uint64_t>(digit - '0');
        // Tests the next step before taking it, so magnitude * 10 + value cannot pass the limit.
        if (magnitude > (limit - value) / 10) return std::nullopt;
        magnitude = magnitude * 10 + value;
    }
    if (!parts.negative) return static_cast<int64_t>(magnitude);
    // 2^63 has no positive int64 to negate, so the minimum is returned directly.
    return magnitude == (uint64_t{1} << 63) ? std::numeric_limits<int64_t>::min()
                                            : -static_cast<int64_t>(magnitude);
}

// Succeeds when the whole text is one number in range. error stays clear if the text was only
// partly used, which lets callers tell a malformed token from one that is out of range.
template <typename Number>
std::optional<Number> ParseFully(std::string_view text, std::errc& error) {
    Number value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    error = result.ec;
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// A number as the reader keeps it, before it becomes a value.
struct ReadNumber {
    JsonValue::Kind kind;
    int64_t whole = 0;  // INT32, INT64
    double real = 0;    // FLOAT (exactly the float), DOUBLE
};

std::optional<ReadNumber> ReadIntegerToken(std::string_view token) {
    std::errc error{};
    const std::string_view digits = WithoutPlus(token);
    if (token.size() <= MAX_INT32_TOKEN_CHARS) {
        const auto value = ParseFully<int32_t>(digits, error);
        if (!value) return std::nullopt;
        return ReadNumber{JsonValue::Kind::INT32, *value};
    }
    const auto value = ParseFully<int64_t>(digits, error);
    // A value beyond int64, such as "9223372036854775808", ends here with none.
    if (!value) return std::nullopt;
    const bool narrow = token.size() <= MAX_NARROWABLE_TOKEN_CHARS && *value > -INT32_MAGNITUDE_LIMIT &&
                        *value < INT32_MAGNITUDE_LIMIT;
    return ReadNumber{narrow ? JsonValue::Kind::INT32 : JsonValue::Kind::INT64, *value};
}

// A [+-] digits token of at most 18 digits, which cannot overflow, in the kind ReadIntegerToken
// gives it.
std::optional<ReadNumber> ReadShortIntegerToken(std::string_view token) {
    constexpr size_t MAX_SHORT_INTEGER_DIGITS = 18;
    const bool hasSign = !token.empty() && (token[0] == '+' || token[0] == '-');
    const size_t start = hasSign ? 1 : 0;
    const size_t digits = token.size() - start;
    // Also turns away the empty token, so token[0] below exists.
    if (digits == 0 || digits > MAX_SHORT_INTEGER_DIGITS) return std::nullopt;
    int64_t magnitude = 0;
    for (size_t i = start; i < token.size(); ++i) {
        // A character below '0' wraps to a large unsigned number, so one comparison rejects
        // everything that is not a digit, including '.' and 'e'.
        const auto digit = static_cast<unsigned>(token[i] - '0');
        if (digit > 9) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    const int64_t value = token[0] == '-' ? -magnitude : magnitude;
    // The kind depends on the token's length as well as its value: "000000000005", at 12
    // characters, is INT64. The bounds are strict, so "-2147483648" is INT64 too.
    const bool narrow = token.size() <= MAX_INT32_TOKEN_CHARS ||
                        (token.size() <= MAX_NARROWABLE_TOKEN_CHARS && value > -INT32_MAGNITUDE_LIMIT &&
                         value < INT32_MAGNITUDE_LIMIT);
    return ReadNumber{narrow ? JsonValue::Kind::INT32 : JsonValue::Kind::INT64, value};
}

// True for tokens from just above the largest double up to its 15-digit text
// "1.79769313486232E+308": the writer rounds the largest doubles up there.
bool IsRoundedLargestDouble(const DecimalParts& parts) {
    constexpr std::string_view LARGEST_DOUBLE_DIGITS = "179769313486232";
    constexpr int64_t LARGEST_DOUBLE_EXPONENT = 308;
    std::string_view digits = parts.digits;
    // The left side is the power of ten of the leading digit: "1.79769313486232E+308" has 15
    // digits and scale 294, so 14 + 294 = 308.
    if (static_cast<int64_t>(digits.size()) - 1 + parts.scale != LARGEST_DOUBLE_EXPONENT) return false;
    while (!digits.empty() && digits.back() == '0') digits.remove_suffix(1);
    // With the leading digits at the same power of ten, comparing the texts compares the values.
    // There is no lower bound here because ReadFloatToken asks only after the token failed to fit
    // a double.
    return digits.size() <= LARGEST_DOUBLE_DIGITS.size() && digits <= LARGEST_DOUBLE_DIGITS;
}

std::optional<ReadNumber> ReadFloatToken(std::string_view token) {
    std::errc error{};
    const std::string_view text = WithoutPlus(token);
    if (const auto single = ParseFully<float>(text, error))
        return ReadNumber{JsonValue::Kind::FLOAT, 0, *single};
    // An out-of-range float goes on to the double parse: "1E+39" becomes a DOUBLE.
    if (error != std::errc::result_out_of_range) return std::nullopt;
    // Beyond float's range, but the writer prints doubles such as "1E+300" and must read them back.
    if (const auto wide = ParseFully<double>(text, error))
        return ReadNumber{JsonValue::Kind::DOUBLE, 0, *wide};
    if (error != std::errc::result_out_of_range) return std::nullopt;
    // from_chars reports too large and too small with the same error, so the decimal parts decide
    // which it was.
    const DecimalParts parts = SplitDecimal(token);
    if (IsRoundedLargestDouble(parts)) {
        constexpr double LARGEST = std::numeric_limits<double>::max();
        return ReadNumber{JsonValue::Kind::DOUBLE, 0, parts.negative ? -LARGEST : LARGEST};
    }
    // "1E-400" gives 1 - 400, below zero, and reads as zero; "1E+400" gives 401 and reads as none.
    const bool tooSmall = static_cast<int64_t>(parts.digits.size()) + parts.scale <= 0;  // below 1
    if (!tooSmall) return std::nullopt;  // overflows double: no finite value to keep
    return ReadNumber{JsonValue::Kind::DOUBLE, 0, parts.negative ? -0.0 : 0.0};
}

}  // namespace

// Copies the pointer and size into the bytes of m_chars, where HeapPart reads them back. Any
// earlier block must be released first, as Assign does. m_size changes last, so a failed
// allocation does not mark the text as being on the heap.
void JsonValue::TokenText::StoreOnHeap(std::string_view text) {
    const Heap heap{new char[text.size()], text.size()};
    std::memcpy(heap.text, text.data(), text.size());
    std::memcpy(m_chars, &heap, sizeof(heap));
    m_size = ON_HEAP;
}

JsonValue::TokenText& JsonValue::TokenText::operator=(const TokenText& other) {
    // The temporary allocates before the move releases the old text, so a failed allocation leaves
    // this token as it was.
    if (this != &other) *this = TokenText(other);
    return *this;
}

JsonValue::TokenText& JsonValue::TokenText::operator=(TokenText&& other) noexcept {
    if (this != &other) {
        Release();
        std::memcpy(m_chars, other.m_chars, sizeof(m_chars));
        m_size = other.m_size;
        // Ownership of a heap block has moved here; with ON_HEAP left in other, both destructors
        // would delete it.
        other.m_size = 0;
    }
    return *this;
}

JsonValue::JsonValue(JsonList value) : m_value(std::move(value)) {}

JsonValue::JsonValue(JsonTable value) : m_value(std::move(value)) {}

JsonValue& JsonValue::operator=(const JsonValue& other) {
    if (this != &other) {
        JsonValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
    if (this != &other) {
        // other may be an item of this value's own list or table. Its contents are taken out
        // first, because assigning m_value destroys that container and other with it.
        JsonValue taken(std::move(other));
        m_value = std::move(taken.m_value);
        m_numberToken = std::move(taken.m_numberToken);
    }
    return *this;
}

std::optional<JsonValue> JsonValue::FromNumberToken(std::string_view token) {
    JsonValue value;
    if (!value.SetFromNumberToken(token)) return std::nullopt;
    return value;
}

bool JsonValue::SetFromNumberToken(std::string_view token) {
    // None here means only that the token is not a short integer; the syntax checks below decide
    // whether it is a number at all.
    std::optional<ReadNumber> number = ReadShortIntegerToken(token);  // the common case, in one pass
    if (!number) {
        // The spelling picks the path, not the value: "1e5" is whole but goes to the float reader.
        if (HasFloatSyntax(token)) {
            if (IsFloatToken(token)) number = ReadFloatToken(token);
        } else if (IsIntegerToken(token)) {
            number = ReadIntegerToken(token);
        }
        if (!number) return false;
    }
    switch (number->kind) {
        case Kind::INT32:
            m_value.emplace<int32_t>(static_cast<int32_t>(number->whole));
            break;
        case Kind::INT64:
            m_value.emplace<int64_t>(number->whole);
            break;
        case Kind::FLOAT:
            m_value.emplace<float>(static_cast<float>(number->real));
            break;
        default:
            m_value.emplace<double>(number->real);
            break;
    }
    // Keeps the token as written, with a leading '+' if it had one. A token that does not parse
    // has returned before either field changed.
    m_numberToken.Assign(token);
    return true;
}

// Numbers are not converted: a stored 1 answers the default.
bool JsonValue::AsBool(bool defaultValue) const {
    const bool* value = std::get_if<bool>(&m_value);
    return value ? *value : defaultValue;
}

int32_t JsonValue::AsInt(int32_t defaultValue) const {
    if (const auto* value = std::get_if<int32_t>(&m_value)) return *value;
    if (const auto* value = std::get_if<int64_t>(&m_value)) {
        const bool fits =
            *value >= std::numeric_limits<int32_t>::min() && *value <= std::numeric_limits<int32_t>::max();
        return fits ? static_cast<int32_t>(*value) : defaultValue;
    }
    // A float read from text is parsed again here, so "16777217.0" answers 16777217 although the
    // stored float is 16777216.
    const auto number = NumberAsDouble();
    // A fraction fails the comparison, and so does NaN, which never equals itself; infinity passes
    // and is stopped by the range test.
    if (!number || std::trunc(*number) != *number) return defaultValue;
    const bool fits =
        *number >= std::numeric_limits<int32_t>::min() && *number <= std::numeric_limits<int32_t>::max();
    return fits ? static_cast<int32_t>(*number) : defaultValue;
}

int64_t JsonValue::AsInt64(int64_t defaultValue) const {
    if (const auto* value = std::get_if<int32_t>(&m_value)) return *value;
    // Returned without going through double, which would round values beyond 2^53.
    if (const auto* value = std::get_if<int64_t>(&m_value)) return *value;
    const auto number = NumberAsDouble();
    if (!number || std::trunc(*number) != *number) return defaultValue;
    // The upper bound is exclusive, since 2^63 is one more than int64 holds; -2^63 itself fits.
    const bool fits = *number >= -TWO_POW_63 && *number < TWO_POW_63;
    return fits ? static_cast<int64_t>(*number) : defaultValue;
}

int64_t JsonValue::AsInt64Exact(int64_t defaultValue) const {
    const std::string_view token = NumberToken();
    if (token.empty()) return AsInt64(defaultValue);
    if (IsInteger()) return AsInt64(defaultValue);  // the integer kinds already hold the token exactly
    // The token here has float syntax. "9007199254740993.0" comes back exactly, where a double
    // would give 9007199254740992.
    return ExactWholeNumber(token).value_or(defaultValue);
}

float JsonValue::AsFloat(float defaultValue) const {
    if (const auto* value = std::get_if<float>(&m_value)) return *value;
    const auto number = NumberAsDouble();
    // Infinity fails this test as well and answers the default, while a stored FLOAT has already
    // been returned unchanged above.
    if (!number || std::fabs(*number) > std::numeric_limits<float>::max()) return defaultValue;
    return static_cast<float>(*number);
}

double JsonValue::AsDouble(double defaultValue) const {
    return NumberAsDouble().value_or(defaultValue);
}

std::string JsonValue::AsString(std::string_view defaultValue) const {
    const std::string* value = GetString();
    return value ? *value : std::string(defaultValue);
}

const JsonValue* JsonValue::Find(std::string_view key) const {
    const JsonTable* table = GetTable();
    return table ? table->Find(key) : nullptr;
}

JsonValue* JsonValue::Find(std::string_view key) {
    JsonTable* table = GetTable();
    return table ? table->Find(key) : nullptr;
}

const JsonValue& JsonValue::operator[](std::string_view key) const {
    // Lives until the program ends, so the returned reference stays valid, and a further lookup on
    // this null value finds nothing and returns it again.
    static const JsonValue missing;
    const JsonValue* found = Find(key);
    return found ? *found : missing;
}

const JsonValue& JsonValue::operator[](size_t index) const {
    static const JsonValue missing;
    const JsonList* list = GetList();
    return list && index < list->size() ? (*list)[index] : missing;
}

// A string counts as 0 too, whatever its length.
size_t JsonValue::Size() const {
    if (const JsonList* list = GetList()) return list->size();
    if (const JsonTable* table = GetTable()) return table->Size();
    return 0;
}

bool operator==(const JsonValue& a, const JsonValue& b) {
    // The variant compares the kind first, so INT32 3 and INT64 3 are not equal.
    return a.m_value == b.m_value;
}

std::optional<double> JsonValue::NumberAsDouble() const {
    switch (GetKind()) {
        case Kind::INT32:
            return std::get<int32_t>(m_value);
        case Kind::INT64:
            return static_cast<double>(std::get<int64_t>(m_value));
        case Kind::FLOAT: {
            std::errc error{};
            if (const std::string_view token = NumberToken(); !token.empty()) {
                // Recovers what the float rounded away: "0.1" answers the double 0.1, not the
                // widened float 0.10000000149. A float built in code has no token and is widened
                // as it stands.
                if (const auto precise = ParseFully<double>(WithoutPlus(token), error)) return precise;
            }
            return std::get<float>(m_value);
        }
        case Kind::DOUBLE:
            return std::get<double>(m_value);
        default:
            return std::nullopt;
    }
}

}  // namespace QNCore
