/*
 * Turns JsonValue trees into JSON text and JSON text back into trees. Encoding recurses from
 * AppendValue into AppendList and AppendTable, which append to one shared string and stop at the
 * first false. Decoding makes one JsonReader per call, whose methods share the position m_pos, the
 * stacks of finished values and keys, and the error text. A false from a reading method means Fail
 * has already recorded the reason, so callers pass it straight up. Both directions skip over
 * ordinary characters with PlainRunEnd and count nesting to bound their recursion.
 */
#include "core/json/JsonSerializer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "core/json/JsonNumberFormat.h"
#include "core/json/JsonUtf8.h"

namespace QNCore {

namespace {

constexpr size_t INITIAL_OUTPUT_CHARS = 2000;
// Taken from the reader's default options, so a change of that default moves the writer's limit
// with it and written text stays readable.
constexpr size_t WRITER_MAX_DEPTH = JsonDecodeOptions{}.maxDepth;
constexpr std::string_view MEMBER_SEPARATOR = ", ";
constexpr std::string_view NUMBER_CHARS = "0123456789+-.eE";
constexpr size_t MAX_QUOTED_TOKEN_CHARS = 32;  // longer bad tokens are cut in error texts
constexpr size_t INITIAL_STACK_VALUES = 64;    // the reader's stacks: enough for most documents

// ---- Plain runs ----

constexpr uint64_t EVERY_BYTE = 0x0101010101010101;
constexpr uint64_t HIGH_BITS = 0x8080808080808080;

// The high bit of each byte of word that is below limit (limit at most 0x80); bytes after the first
// such byte may be marked wrongly, so only the lowest mark counts.
constexpr uint64_t BytesBelow(uint64_t word, uint8_t limit) {
    // Subtracting limit sets a byte's high bit when the byte is smaller, and ~word drops bytes
    // that had the bit already. With limit 0x20, 0x09 becomes 0xE9 and is marked, while 0x41
    // becomes 0x21 and is not. A borrow out of a marked byte can falsely mark the next higher one:
    // 0x20 after 0x09 becomes 0xFF.
    return (word - EVERY_BYTE * limit) & ~word & HIGH_BITS;
}

constexpr uint64_t BytesEqual(uint64_t word, uint8_t byte) {
    // The XOR turns matching bytes into zero, the one value below 1.
    return BytesBelow(word ^ (EVERY_BYTE * byte), 1);
}

// The end of the run of bytes from pos on that a string carries as they are: printable ASCII other
// than '"' and '\\' (and DEL too, unless withDelete). Eight bytes at a time.
size_t PlainRunEnd(std::string_view text, size_t pos, bool withDelete) {
    // On little-endian machines the first text byte is the lowest byte of the word, which is what
    // makes the lowest mark the earliest special character. Other machines use the byte loop for
    // the whole text.
    if constexpr (std::endian::native == std::endian::little) {
        while (pos + sizeof(uint64_t) <= text.size()) {
            uint64_t word;
            // memcpy because pos is seldom a multiple of eight and a direct read through a
            // uint64_t pointer would need alignment.
            std::memcpy(&word, text.data() + pos, sizeof(word));
            // The lowest mark of each term is a true one, so the lowest mark of them all combined
            // is true too.
            uint64_t special =
                (word & HIGH_BITS) | BytesBelow(word, 0x20) | BytesEqual(word, '"') | BytesEqual(word, '\\');
            if (!withDelete) special |= BytesEqual(word, 0x7F);
            // Marks sit on bit 7 of their byte, so dividing by 8 gives the byte's index: a quote
            // as third byte sets bit 23, and 23 / 8 = 2.
            if (special != 0) return pos + static_cast<size_t>(std::countr_zero(special)) / 8;
            pos += sizeof(word);
        }
    }
    // The last few bytes, fewer than a full word, by the same rule as above. A pos equal to
    // text.size() comes straight back, which callers passing pos + 1 rely on.
    for (; pos < text.size(); ++pos) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x20 || byte >= (withDelete ? 0x80 : 0x7F) || byte == '"' || byte == '\\') break;
    }
    return pos;
}

// ---- Writer ----

bool IsPlainAscii(unsigned char byte) {
    return byte >= 0x20 && byte <= 0x7E && byte != '"' && byte != '\\';
}

void AppendCodeUnitEscape(std::string& out, char32_t unit) {
    constexpr char HEX[] = "0123456789abcdef";
    out.append("\\u");
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(HEX[(unit >> shift) & 0xF]);
}

// Takes the ASCII bytes IsPlainAscii refuses. Those without a two-character escape here, such as
// 0x01 or DEL (0x7F), get the six-character form. A slash is plain and goes out unescaped.
void AppendAsciiEscape(std::string& out, unsigned char byte) {
    switch (byte) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            AppendCodeUnitEscape(out, byte);
            break;
    }
}

void AppendQuoted(std::string& out, std::string_view text) {
    out.push_back('"');
    size_t pos = 0;
    while (pos < text.size()) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (IsPlainAscii(byte)) {
            // The byte at pos is already known to be plain, so the run holds at least one
            // character and the loop moves on.
            const size_t end = PlainRunEnd(text, pos + 1, false);
            out.append(text, pos, end - pos);
            pos = end;
        } else if (byte < 0x80) {
            AppendAsciiEscape(out, byte);
            ++pos;
        } else {
            // Invalid bytes come back as U+FFFD, so the reader never sees text it would reject.
            const char32_t codePoint = ReadUtf8CodePoint(text, pos);
            if (codePoint >= 0x10000) {
                const char32_t offset = codePoint - 0x10000;
                AppendCodeUnitEscape(out, 0xD800 + (offset >> 10));
                AppendCodeUnitEscape(out, 0xDC00 + (offset & 0x3FF));
            } else {
                AppendCodeUnitEscape(out, codePoint);
            }
        }
    }
    out.push_back('"');
}

// Every number kind goes out as a double: a float is widened first, so 0.1f prints as
// 0.100000001490116, and an int64 loses digits past the 15th.
std::optional<double> AsWrittenNumber(const JsonValue& value) {
    switch (value.GetKind()) {
        case JsonValue::Kind::INT32:
        case JsonValue::Kind::INT64:
            return static_cast<double>(value.AsInt64());
        case JsonValue::Kind::FLOAT:
            return static_cast<double>(value.AsFloat());
        case JsonValue::Kind::DOUBLE:
            return value.AsDouble();
        default:
            return std::nullopt;
    }
}

bool AppendValue(std::string& out, const JsonValue& value, size_t depth);

// Here depth is the level of this list itself, and AppendValue adds one for containers inside it.
// On false, out keeps the partial text, which JsonEncode throws away.
bool AppendList(std::string& out, const JsonList& list, size_t depth) {
    out.push_back('[');
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out.append(MEMBER_SEPARATOR);
        if (!AppendValue(out, list[i], depth)) return false;
    }
    out.push_back(']');
    return true;
}

bool AppendTable(std::string& out, const JsonTable& table, size_t depth) {
    out.push_back('{');
    bool first = true;
    for (const auto& [key, member] : table) {
        if (!first) out.append(MEMBER_SEPARATOR);
        first = false;
        AppendQuoted(out, key);
        // No space follows the colon although one follows the comma; changing either alters the
        // output bytes.
        out.push_back(':');
        if (!AppendValue(out, member, depth)) return false;
    }
    out.push_back('}');
    return true;
}

bool AppendValue(std::string& out, const JsonValue& value, size_t depth) {
    switch (value.GetKind()) {
        case JsonValue::Kind::NULL_VALUE:
            out.append("null");
            return true;
        case JsonValue::Kind::BOOL:
            out.append(value.AsBool() ? "true" : "false");
            return true;
        case JsonValue::Kind::STRING:
            AppendQuoted(out, *value.GetString());
            return true;
        case JsonValue::Kind::LIST:
            // The check comes before the recursion. The outermost container arrives with depth 0,
            // so with a limit of 256 the 256th level arrives with 255 and passes, and the 257th
            // fails.
            return depth < WRITER_MAX_DEPTH && AppendList(out, *value.GetList(), depth + 1);
        case JsonValue::Kind::TABLE:
            return depth < WRITER_MAX_DEPTH && AppendTable(out, *value.GetTable(), depth + 1);
        case JsonValue::Kind::INT32:
        case JsonValue::Kind::INT64: {
            const int64_t whole = value.AsInt64();
            // Both bounds are exclusive: 999999999999999 is printed digit by digit, while
            // 1000000000000000 goes through the double path and comes out as 1E+15.
            if (whole > -WHOLE_DIGITS_LIMIT && whole < WHOLE_DIGITS_LIMIT) {
                AppendWholeNumber(out, whole);
                return true;
            }
            return AppendJsonNumber(out, static_cast<double>(whole));
        }
        default:
            // FLOAT and DOUBLE arrive here and both give AsWrittenNumber a value. A kind for which
            // it returns nullopt needs its own case above, because dereferencing an empty optional
            // is undefined.
            return AppendJsonNumber(out, *AsWrittenNumber(value));
    }
}

// ---- Reader ----

bool IsWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Built at compile time, so the test in ReadNumber's loop is one lookup. Indexing goes through
// unsigned char because a plain char may be negative.
constexpr auto NUMBER_CHAR_TABLE = [] {
    std::array<bool, 256> table{};
    for (const char c : NUMBER_CHARS) table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool IsNumberChar(char c) {
    return NUMBER_CHAR_TABLE[static_cast<unsigned char>(c)];
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Bytes outside printable ASCII are named in hex, so a tab shows as byte 0x09 instead of vanishing
// into the error text.
std::string DescribeByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte <= 0x7E) return std::string("'") + c + "'";
    constexpr char HEX[] = "0123456789abcdef";
    return std::string("byte 0x") + HEX[byte >> 4] + HEX[byte & 0xF];
}

// One pass over the text by recursive descent; the depth limit bounds the recursion. Each value
// read goes on a stack of the open containers' finished values (their keys on a stack of their own);
// a container closing takes its members off the top into a list or table of exactly their number,
// so no list or table grows member by member.
class JsonReader {
public:
    // Only a view of the text is kept, so the text must outlive the reader.
    JsonReader(std::string_view text, size_t maxDepth) : m_text(text), m_maxDepth(maxDepth) {
        m_values.reserve(INITIAL_STACK_VALUES);
        m_keys.reserve(INITIAL_STACK_VALUES);
    }

    std::optional<JsonValue> ReadDocument() {
        SkipWhitespace();
        if (!ReadValue(0)) return std::nullopt;
        SkipWhitespace();
        // Anything but whitespace after the first value is an error, so "1 2" fails at offset 2.
        if (m_pos < m_text.size()) {
            Fail("unexpected " + DescribeByte(m_text[m_pos]) + " after the value");
            return std::nullopt;
        }
        return std::move(m_values.back());
    }

    const std::string& Error() const { return m_error; }

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }

    // Scans in a local, which the compiler keeps in a register.
    void SkipWhitespace() {
        size_t pos = m_pos;
        while (pos < m_text.size() && IsWhitespace(m_text[pos])) ++pos;
        m_pos = pos;
    }

    bool Fail(const std::string& what) { return Fail(what, m_pos); }

    // Returns false so that callers can fail in one return statement. The explicit offset lets
    // them point at the start of a token or string they have already moved past.
    bool Fail(const std::string& what, size_t offset) {
        m_error = what + " at offset " + std::to_string(offset);
        return false;
    }

    bool FailExpected(std::string_view expected) {
        const std::string found = AtEnd() ? "end of input" : DescribeByte(m_text[m_pos]);
        return Fail("expected " + std::string(expected) + " but found " + found);
    }

    // Pushes the value onto m_values.
    bool ReadValue(size_t depth) {
        if (AtEnd()) return FailExpected("a value");
        const char c = m_text[m_pos];
        switch (c) {
            case '{':
                return ReadTable(depth + 1);
            case '[':
                return ReadList(depth + 1);
            case '"':
                return ReadStringValue();
            case 't':
                return ReadWord("true", true);
            case 'f':
                return ReadWord("false", false);
            case 'n':
                return ReadWord("null", nullptr);
            default:
                // The number characters include '.', '+' and 'e', so a text like "e" goes to
                // ReadNumber and is reported as an invalid number, not as a missing value.
                return IsNumberChar(c) ? ReadNumber() : FailExpected("a value");
        }
    }

    bool EnterContainer(size_t depth) {
        // Tested before m_pos moves, so the error offset is that of the bracket that goes too
        // deep: 257 opening brackets in a row fail at offset 256.
        if (depth > m_maxDepth) return Fail("nesting deeper than " + std::to_string(m_maxDepth) + " levels");
        ++m_pos;
        SkipWhitespace();
        return true;
    }

    // The values from first up, moved off the stack.
    JsonList TakeValues(size_t first) {
        JsonList items(std::make_move_iterator(m_values.begin() + static_cast<ptrdiff_t>(first)),
                       std::make_move_iterator(m_values.end()));
        // Removes the moved-from leftovers, so the values of the enclosing container are on top
        // again.
        m_values.resize(first);
        return items;
    }

    bool ReadList(size_t depth) {
        if (!EnterContainer(depth)) return false;
        // Everything pushed from this height on belongs to this list. For [1,[2,3]] the outer list
        // has first 0 and the inner one 1; the inner close replaces 2 and 3 with one list at index
        // 1, and the outer then takes indexes 0 and 1.
        const size_t first = m_values.size();
        // An empty list is recognized only right after the bracket. After a comma ReadValue must
        // find a value, so "[1,]" fails at its closing bracket.
        if (!AtEnd() && m_text[m_pos] == ']') {
            ++m_pos;
            m_values.emplace_back(JsonList());
            return true;
        }
        while (true) {
            if (!ReadValue(depth)) return false;
            SkipWhitespace();
            if (AtEnd() || (m_text[m_pos] != ',' && m_text[m_pos] != ']')) return FailExpected("',' or ']'");
            if (m_text[m_pos++] == ']') break;
            SkipWhitespace();
        }
        // The argument is evaluated before the push, so m_values has shrunk back to first when the
        // finished list goes on it.
        m_values.emplace_back(TakeValues(first));
        return true;
    }

    bool ReadTable(size_t depth) {
        if (!EnterContainer(depth)) return false;
        const size_t first = m_values.size();
        const size_t firstKey = m_keys.size();
        const size_t firstDecodedKey = m_decodedKeys.size();
        if (!AtEnd() && m_text[m_pos] == '}') {
            ++m_pos;
            m_values.emplace_back(JsonTable());
            return true;
        }
        while (true) {
            if (AtEnd() || m_text[m_pos] != '"') return FailExpected("a string key");
            if (!ReadKey()) return false;
            SkipWhitespace();
            if (AtEnd() || m_text[m_pos] != ':') return FailExpected("':'");
            ++m_pos;
            SkipWhitespace();
            if (!ReadValue(depth)) return false;
            SkipWhitespace();
            if (AtEnd() || (m_text[m_pos] != ',' && m_text[m_pos] != '}')) return FailExpected("',' or '}'");
            if (m_text[m_pos++] == '}') break;
            SkipWhitespace();
        }
        std::vector<JsonTable::Member> members;
        members.reserve(m_keys.size() - firstKey);
        for (size_t i = firstKey; i < m_keys.size(); ++i) {
            // Each turn of the loop leaves one key and one value, since nested containers collapse
            // to a single value and remove their own keys. Key firstKey + k therefore belongs to
            // value first + k.
            members.emplace_back(std::string(m_keys[i]), std::move(m_values[first + i - firstKey]));
        }
        // The stacks shrink only after the keys have been copied into members, because a key may
        // be a view of a string in m_decodedKeys.
        m_keys.resize(firstKey);
        m_decodedKeys.resize(firstDecodedKey);
        m_values.resize(first);
        // A repeated key keeps its first place and its last value.
        m_values.emplace_back(JsonTable::FromMembers(std::move(members)));
        return true;
    }

    template <typename Literal>
    bool ReadWord(std::string_view word, Literal value) {
        // What follows the word is not examined here: "truex" reads as true and ReadDocument then
        // rejects the 'x'. On a mismatch m_pos stays on the first letter, which the error names.
        if (m_text.substr(m_pos, word.size()) != word) return FailExpected("a value");
        m_pos += word.size();
        m_values.emplace_back(value);
        return true;
    }

    bool ReadNumber() {
        const size_t start = m_pos;
        size_t end = start;
        while (end < m_text.size() && IsNumberChar(m_text[end])) ++end;
        m_pos = end;
        const std::string_view token = m_text.substr(start, end - start);
        // The value is parsed in place on the stack. The scan above is greedy and checks no
        // grammar, so "1e5.5" arrives as one token and is refused as a whole.
        if (m_values.emplace_back().SetFromNumberToken(token)) return true;
        const bool cut = token.size() > MAX_QUOTED_TOKEN_CHARS;
        const std::string shown(token.substr(0, MAX_QUOTED_TOKEN_CHARS));
        return Fail("invalid number '" + shown + (cut ? "...'" : "'"), start);
    }

    bool ReadStringValue() {
        std::string text;
        if (!ReadString(text)) return false;
        m_values.emplace_back(std::move(text));
        return true;
    }

    // m_pos is on the opening quote. A key of plain characters stays a view of the text until its
    // table closes; one with escapes or bytes to repair is decoded into m_decodedKeys.
    bool ReadKey() {
        // For "name" with its opening quote at 1, end is 6 and the view takes 4 characters. If the
        // run stops at anything but a quote, m_pos has not moved and decoding starts over from the
        // opening quote.
        const size_t end = PlainRunEnd(m_text, m_pos + 1, true);
        if (end < m_text.size() && m_text[end] == '"') {
            m_keys.push_back(m_text.substr(m_pos + 1, end - m_pos - 1));
            m_pos = end + 1;
            return true;
        }
        // Held by pointer because growth of the vector would move the strings themselves, and a
        // short string's characters lie inside the string object, leaving views in m_keys
        // dangling.
        std::string& decoded = *m_decodedKeys.emplace_back(std::make_unique<std::string>());
        if (!ReadString(decoded)) return false;
        // The view is taken only once decoding is complete, as appending could reallocate the
        // characters.
        m_keys.push_back(decoded);
        return true;
    }

    // m_pos is on the opening quote.
    bool ReadString(std::string& out) {
        const size_t start = m_pos++;
        while (true) {
            if (AtEnd()) return Fail("unterminated string", start);
            const auto byte = static_cast<unsigned char>(m_text[m_pos]);
            if (byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\') {
                const size_t end = PlainRunEnd(m_text, m_pos + 1, true);
                out.append(m_text, m_pos, end - m_pos);
                m_pos = end;
            } else if (byte == '"') {
                ++m_pos;
                return true;
            } else if (byte == '\\') {
                if (!ReadEscape(out)) return false;
            } else if (byte < 0x20) {
                return Fail("raw control character " + DescribeByte(m_text[m_pos]) + " in a string");
            } else {
                AppendUtf8(out, ReadUtf8CodePoint(m_text, m_pos));  // invalid bytes become U+FFFD
            }
        }
    }

    // The code unit of the four hex digits at offset, or none.
    std::optional<char32_t> HexUnitAt(size_t offset) const {
        if (offset + 4 > m_text.size()) return std::nullopt;
        char32_t unit = 0;
        for (size_t i = 0; i < 4; ++i) {
            const int digit = HexDigitValue(m_text[offset + i]);
            if (digit < 0) return std::nullopt;
            unit = (unit << 4) | static_cast<char32_t>(digit);
        }
        return unit;
    }

    // m_pos is on the backslash.
    bool ReadEscape(std::string& out) {
        const size_t start = m_pos++;
        if (AtEnd()) return Fail("unterminated string", start);
        const char kind = m_text[m_pos++];
        switch (kind) {
            case '"':
                out.push_back('"');
                return true;
            case '\\':
                out.push_back('\\');
                return true;
            case '/':
                out.push_back('/');
                return true;
            case 'b':
                out.push_back('\b');
                return true;
            case 'f':
                out.push_back('\f');
                return true;
            case 'n':
                out.push_back('\n');
                return true;
            case 'r':
                out.push_back('\r');
                return true;
            case 't':
                out.push_back('\t');
                return true;
            case 'u':
                break;
            default:
                return Fail("invalid escape \\" + std::string(1, kind), start);
        }
        const auto unit = HexUnitAt(m_pos);
        if (!unit) return Fail("invalid \\u escape", start);
        // Must come before CombineSurrogates, which looks for the partner escape at m_pos.
        m_pos += 4;
        AppendUtf8(out, CombineSurrogates(*unit));
        return true;
    }

    // A high surrogate takes the low one escaped right after it; a surrogate without its partner
    // is U+FFFD.
    char32_t CombineSurrogates(char32_t unit) {
        if (unit >= 0xDC00 && unit <= 0xDFFF) return REPLACEMENT_CHARACTER;
        if (unit < 0xD800 || unit > 0xDBFF) return unit;
        if (m_text.substr(m_pos, 2) != "\\u") return REPLACEMENT_CHARACTER;
        const auto low = HexUnitAt(m_pos + 2);
        if (!low || *low < 0xDC00 || *low > 0xDFFF) return REPLACEMENT_CHARACTER;
        m_pos += 6;
        return 0x10000 + ((unit - 0xD800) << 10) + (*low - 0xDC00);
    }

    std::string_view m_text;
    size_t m_pos = 0;
    size_t m_maxDepth;
    std::string m_error;
    std::vector<JsonValue> m_values;
    std::vector<std::string_view> m_keys;
    std::vector<std::unique_ptr<std::string>> m_decodedKeys;  // each stays where m_keys sees it
};

}  // namespace

std::optional<std::string> JsonSerializer::JsonEncode(const JsonValue& value) {
    try {
        std::string out;
        out.reserve(INITIAL_OUTPUT_CHARS);
        if (!AppendValue(out, value, 0)) return std::nullopt;
        return out;
    } catch (const std::bad_alloc&) {
        return std::nullopt;  // callers on worker threads get a failure, not an escaping exception
    }
}

std::optional<JsonValue> JsonSerializer::JsonDecode(std::string_view text, std::string* error) {
    return JsonDecode(text, JsonDecodeOptions{}, error);
}

std::optional<JsonValue> JsonSerializer::JsonDecode(std::string_view text, const JsonDecodeOptions& options,
                                                    std::string* error) {
    // Checked before any reading; a text of exactly maxInputBytes is accepted.
    if (text.size() > options.maxInputBytes) {
        if (error) {
            *error = "input of " + std::to_string(text.size()) + " bytes is over the limit of " +
                     std::to_string(options.maxInputBytes) + " bytes at offset " +
                     std::to_string(options.maxInputBytes);
        }
        return std::nullopt;
    }
    try {
        JsonReader reader(text, std::min(options.maxDepth, MAX_SUPPORTED_DEPTH));
        auto value = reader.ReadDocument();
        // Success clears the string, so no message from an earlier call is left in it.
        if (error) *error = value ? std::string() : reader.Error();
        return value;
    } catch (const std::bad_alloc&) {
        if (error) *error = "out of memory";  // fits the short-string buffer: no allocation
        return std::nullopt;
    }
}

}  // namespace QNCore
