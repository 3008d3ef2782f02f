// The reader's and writer's exact behaviour, pinned: for each tricky input, the kinds, bits and
// tokens of what is read and the bytes the writer gives back, or the exact error. Request keys,
// signatures and stored files depend on these bytes, so a faster reader or writer must give them
// unchanged. Seeded generated inputs extend the tables; their results are folded into a digest.
#include "core/json/JsonSerializer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>

namespace QNCore {
namespace {

using Kind = JsonValue::Kind;

// No leading zeros, and the do-while still prints one digit for zero, so a double of 0.0 shows as
// d0.
std::string Hex(uint64_t bits) {
    constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), DIGITS[bits & 0xF]);
        bits >>= 4;
    } while (bits != 0);
    return text;
}

// Kind, value and token of every node: i32 5, l int64, f float bits, d double bits, strings and keys
// as the writer quotes them.
void AppendShape(std::string& out, const JsonValue& value) {
    // Quotes the token even when it is empty. It returns void, so the number cases below can
    // append it and leave in one return statement.
    const auto token = [&] {
        out += "'";
        out += value.NumberToken();
        out += "'";
    };
    switch (value.GetKind()) {
        case Kind::NULL_VALUE:
            out += "n";
            return;
        case Kind::BOOL:
            out += value.AsBool() ? "t" : "f";
            return;
        case Kind::INT32:
            out += "i" + std::to_string(value.AsInt());
            return token();
        case Kind::INT64:
            out += "l" + std::to_string(value.AsInt64());
            return token();
        case Kind::FLOAT:
            // Bits show what a printed decimal would hide: -0.0 appears as f80000000 and 0.0 as
            // f0, though the writer prints 0 for both.
            out += "f" + Hex(std::bit_cast<uint32_t>(value.AsFloat()));
            return token();
        case Kind::DOUBLE:
            out += "d" + Hex(std::bit_cast<uint64_t>(value.AsDouble()));
            return token();
        case Kind::STRING:
            // The marker keeps a failed encoding visible in the shape, where it makes the
            // comparison fail.
            out += JsonSerializer::JsonEncode(value).value_or("<?>");
            return;
        case Kind::LIST:
            out += "[";
            for (size_t i = 0; i < value.Size(); ++i) {
                if (i > 0) out += ",";
                AppendShape(out, value[i]);
            }
            out += "]";
            return;
        case Kind::TABLE: {
            out += "{";
            const JsonTable& table = *value.GetTable();
            for (size_t i = 0; i < table.Size(); ++i) {
                if (i > 0) out += ",";
                // The key is turned into a JsonValue string, so keys are quoted and escaped by the
                // same writer code as string values.
                out += JsonSerializer::JsonEncode(table.KeyAt(i)).value_or("<?>") + ":";
                AppendShape(out, table.ValueAt(i));
            }
            out += "}";
            return;
        }
    }
}

// What the reader makes of the text: its shape and the writer's text for it, or the error.
std::string Outcome(std::string_view text) {
    std::string error;
    const auto value = JsonSerializer::JsonDecode(text, &error);
    // On failure the message alone is the outcome, offset included, so moving the point where an
    // error is noticed fails a test as well.
    if (!value) return "error: " + error;
    std::string out;
    AppendShape(out, *value);
    return out + " => " + JsonSerializer::JsonEncode(*value).value_or("<not encodable>");
}

// Pins where the kinds change over. Whole tokens are INT32 up to 2147483647 and INT64 beyond, and
// -2147483648 is already INT64. Tokens with a point or exponent become FLOAT when they fit: 0.1 is
// stored as 3dcccccd and printed as 0.100000001490116. Past the largest float, as in 3.4028236e38,
// or when a nonzero value is too small for one, as in 1e-46, they become DOUBLE.
TEST(JsonSerializerPinned, ReadsTrickyNumbers) {
    // The writer rounds the largest double up to 1.79769313486232E+308, which is above the double
    // itself. That text must still read back as the largest double, bits 7fefffffffffffff, while
    // one more in the last digit, 1.79769313486233E+308, is an error.
    const struct {
        const char* text;
        // Written as a kind letter, the value or its bits, the token in quotes, then the writer's
        // text after the arrow. The raw-string delimiter keeps the quotes, backslashes and
        // parentheses literal.
        const char* outcome;
    } cases[] = {
        {"1e38", R"~(f7e967699'1e38' => 9.99999968028569E+37)~"},
        {"3.4028235e38", R"~(f7f7fffff'3.4028235e38' => 3.40282346638529E+38)~"},
        {"3.4028236e38", R"~(d47effffff514a7bc'3.4028236e38' => 3.4028236E+38)~"},
        {"1e39", R"~(d48078287f49c4a1d'1e39' => 1E+39)~"},
        {"-0", R"~(i0'-0' => 0)~"},
        {"-0.0", R"~(f80000000'-0.0' => 0)~"},
        {"0e0", R"~(f0'0e0' => 0)~"},
        {"1e-400", R"~(d0'1e-400' => 0)~"},
        {"-1e-400", R"~(d8000000000000000'-1e-400' => 0)~"},
        {"1e-45", R"~(f1'1e-45' => 1.40129846432482E-45)~"},
        {"1e-46", R"~(d366244ce242c5561'1e-46' => 1E-46)~"},
        {"4.9e-324", R"~(d1'4.9e-324' => 4.94065645841247E-324)~"},
        {"2e-324", R"~(d0'2e-324' => 0)~"},
        {"1e308", R"~(d7fe1ccf385ebc8a0'1e308' => 1E+308)~"},
        {"1.7976931348623157e308", R"~(d7fefffffffffffff'1.7976931348623157e308' => 1.79769313486232E+308)~"},
        {"1.79769313486232E+308", R"~(d7fefffffffffffff'1.79769313486232E+308' => 1.79769313486232E+308)~"},
        {"1.79769313486233E+308", R"~(error: invalid number '1.79769313486233E+308' at offset 0)~"},
        {"1e309", R"~(error: invalid number '1e309' at offset 0)~"},
        {"1e99999999999", R"~(error: invalid number '1e99999999999' at offset 0)~"},
        {"1e-99999999999", R"~(d0'1e-99999999999' => 0)~"},
        {"0.1", R"~(f3dcccccd'0.1' => 0.100000001490116)~"},
        {"0.30000000000000004", R"~(f3e99999a'0.30000000000000004' => 0.300000011920929)~"},
        {"0.123456789012345", R"~(f3dfcd6ea'0.123456789012345' => 0.123456791043282)~"},
        {"123456789012345678901234567890.5",
         R"~(f6fc77488'123456789012345678901234567890.5' => 1.23456789182729E+29)~"},
        {"123456789", R"~(i123456789'123456789' => 123456789)~"},
        {"-12345678", R"~(i-12345678'-12345678' => -12345678)~"},
        {"1234567890", R"~(i1234567890'1234567890' => 1234567890)~"},
        {"2147483647", R"~(i2147483647'2147483647' => 2147483647)~"},
        {"2147483648", R"~(l2147483648'2147483648' => 2147483648)~"},
        {"-2147483648", R"~(l-2147483648'-2147483648' => -2147483648)~"},
        {"-2147483649", R"~(l-2147483649'-2147483649' => -2147483649)~"},
        {"99999999999", R"~(l99999999999'99999999999' => 99999999999)~"},
        {"999999999999", R"~(l999999999999'999999999999' => 999999999999)~"},
        {"9007199254740993", R"~(l9007199254740993'9007199254740993' => 9.00719925474099E+15)~"},
        {"9223372036854775807", R"~(l9223372036854775807'9223372036854775807' => 9.22337203685478E+18)~"},
        {"9223372036854775808", R"~(error: invalid number '9223372036854775808' at offset 0)~"},
        {"-9223372036854775808", R"~(l-9223372036854775808'-9223372036854775808' => -9.22337203685478E+18)~"},
        {"-9223372036854775809", R"~(error: invalid number '-9223372036854775809' at offset 0)~"},
        {"12345678901234567890", R"~(error: invalid number '12345678901234567890' at offset 0)~"},
        {"00012", R"~(i12'00012' => 12)~"},
        {"-012", R"~(i-12'-012' => -12)~"},
        {"+7", R"~(i7'+7' => 7)~"},
        {"+1.5", R"~(f3fc00000'+1.5' => 1.5)~"},
        {"+-7", R"~(error: invalid number '+-7' at offset 0)~"},
        {"--7", R"~(error: invalid number '--7' at offset 0)~"},
        {"1.", R"~(f3f800000'1.' => 1)~"},
        {".5", R"~(f3f000000'.5' => 0.5)~"},
        {"-.5", R"~(fbf000000'-.5' => -0.5)~"},
        {"1.e5", R"~(f47c35000'1.e5' => 100000)~"},
        {"1e", R"~(error: invalid number '1e' at offset 0)~"},
        {"1E+", R"~(error: invalid number '1E+' at offset 0)~"},
        {"1e5.5", R"~(error: invalid number '1e5.5' at offset 0)~"},
        {"0x10", R"~(error: unexpected 'x' after the value at offset 1)~"},
        {"1_000", R"~(error: unexpected '_' after the value at offset 1)~"},
        {"Infinity", R"~(error: expected a value but found 'I' at offset 0)~"},
        {"-Infinity", R"~(error: invalid number '-' at offset 0)~"},
        {"NaN", R"~(error: expected a value but found 'N' at offset 0)~"},
        {"-", R"~(error: invalid number '-' at offset 0)~"},
        {"[1e38, -0, 1e-400, 1.5, 7]",
         R"~([f7e967699'1e38',i0'-0',d0'1e-400',f3fc00000'1.5',i7'7'] => [9.99999968028569E+37, 0, 0, 1.5, 7])~"},
        {"[0.1,-2.5E-3,42e0]",
         R"~([f3dcccccd'0.1',fbb23d70a'-2.5E-3',f42280000'42e0'] => [0.100000001490116, -0.00249999994412065, 42])~"},
    };
    for (const auto& c : cases) {
        // The input is added to the message because all cases share this one line.
        EXPECT_EQ(Outcome(c.text), c.outcome) << c.text;
    }
}

TEST(JsonSerializerPinned, ReadsTrickyStrings) {
    const struct {
        // A std::string with an explicit length, since one case holds a NUL byte that would end a
        // C string: quote, a, NUL, b and quote make 5 bytes.
        std::string text;
        // The last case has runs longer than one eight-byte step. The scan over the x's starts at
        // offset 2 and meets the backslash at 41, the last byte of its fifth word; the scan over
        // the y's starts at 44 and meets the closing quote at 83, again the last byte of the fifth
        // word and of the text.
        const char* outcome;
    } cases[] = {
        {R"("\u0000")", R"~("\u0000" => "\u0000")~"},
        {R"("\/\"\\\b\f\n\r\t")", R"~("/\"\\\b\f\n\r\t" => "/\"\\\b\f\n\r\t")~"},
        {R"("\ud83d\ude00")", R"~("\ud83d\ude00" => "\ud83d\ude00")~"},
        {R"("\uD83D\uDE00")", R"~("\ud83d\ude00" => "\ud83d\ude00")~"},
        {R"("\ud83d")", R"~("\ufffd" => "\ufffd")~"},
        {R"("\ude00\ud83d")", R"~("\ufffd\ufffd" => "\ufffd\ufffd")~"},
        {R"("\ud83d\ud83d\ude00")", R"~("\ufffd\ud83d\ude00" => "\ufffd\ud83d\ude00")~"},
        {R"("\ud83d\u00e9")", R"~("\ufffd\u00e9" => "\ufffd\u00e9")~"},
        {R"("\ud83d\u")", R"~(error: invalid \u escape at offset 7)~"},
        {R"("\u12")", R"~(error: invalid \u escape at offset 1)~"},
        {R"("\u12G4")", R"~(error: invalid \u escape at offset 1)~"},
        {R"("\x41")", R"~(error: invalid escape \x at offset 1)~"},
        {R"("\'")", R"~(error: invalid escape \' at offset 1)~"},
        {"\"tab\there\"", R"~(error: raw control character byte 0x09 in a string at offset 4)~"},
        {"\"del\x7f\"", R"~("del\u007f" => "del\u007f")~"},
        {"\"\xff\"", R"~("\ufffd" => "\ufffd")~"},
        {"\"\xc0\x80\"", R"~("\ufffd\ufffd" => "\ufffd\ufffd")~"},
        {"\"\xed\xa0\x80\"", R"~("\ufffd\ufffd\ufffd" => "\ufffd\ufffd\ufffd")~"},
        {"\"\xf4\x90\x80\x80\"", R"~("\ufffd\ufffd\ufffd\ufffd" => "\ufffd\ufffd\ufffd\ufffd")~"},
        {"\"\xe2\x82\"", R"~("\ufffd" => "\ufffd")~"},
        {"\"\xf0\x9f\x98\"", R"~("\ufffd" => "\ufffd")~"},
        {"\"\xf0\x9f\x98\x80\"", R"~("\ud83d\ude00" => "\ud83d\ude00")~"},
        {"\"caf\xc3\xa9\"", R"~("caf\u00e9" => "caf\u00e9")~"},
        {"\"\xc3\"", R"~("\ufffd" => "\ufffd")~"},
        {"\"\xe0\x9f\xbf\"", R"~("\ufffd\ufffd\ufffd" => "\ufffd\ufffd\ufffd")~"},
        {std::string("\"a\0b\"", 5), R"~(error: raw control character byte 0x00 in a string at offset 2)~"},
        {"\"unterminated", R"~(error: unterminated string at offset 0)~"},
        {"\"ends in a backslash\\", R"~(error: unterminated string at offset 20)~"},
        {R"({"k\u00e9y\n":"v", "\xff":1})", R"~(error: invalid escape \x at offset 20)~"},
        {std::string("\"").append(40, 'x').append("\\n").append(40, 'y').append("\""),
         R"~("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\nyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy" => "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\nyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy")~"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Outcome(c.text), c.outcome) << c.text;
    }
}

TEST(JsonSerializerPinned, ReadsRepeatedKeysAndStructure) {
    // Tables of nine and ten distinct keys repeat an early, a middle and a late key. The error
    // cases fix which byte is blamed: a comma before a closing bracket is accepted, and the
    // bracket after it is what the message names.
    const struct {
        // One case ends in a NUL byte, passed with its length, and must be reported at offset 4
        // and not taken for the end. A byte order mark is not skipped either and fails at offset
        // 0.
        std::string text;
        const char* outcome;
    } cases[] = {
        {R"({"a":1,"a":2})", R"~({"a":i2'2'} => {"a":2})~"},
        {R"({"a":1,"b":2,"a":3})", R"~({"a":i3'3',"b":i2'2'} => {"a":3, "b":2})~"},
        {R"({"a":1,"\u0061":2})", R"~({"a":i2'2'} => {"a":2})~"},
        {R"({"a":{"x":1},"a":[2]})", R"~({"a":[i2'2']} => {"a":[2]})~"},
        {R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k3":"x","k9":9,"k0":null})",
         R"~({"k0":n,"k1":i1'1',"k2":i2'2',"k3":"x","k4":i4'4',"k5":i5'5',"k6":i6'6',"k7":i7'7',"k8":i8'8',"k9":i9'9'} => {"k0":null, "k1":1, "k2":2, "k3":"x", "k4":4, "k5":5, "k6":6, "k7":7, "k8":8, "k9":9})~"},
        {R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k7":"x","k8":8})",
         R"~({"k0":i0'0',"k1":i1'1',"k2":i2'2',"k3":i3'3',"k4":i4'4',"k5":i5'5',"k6":i6'6',"k7":"x","k8":i8'8'} => {"k0":0, "k1":1, "k2":2, "k3":3, "k4":4, "k5":5, "k6":6, "k7":"x", "k8":8})~"},
        {R"([{"a":1,"a":2},{"a":3}])", R"~([{"a":i2'2'},{"a":i3'3'}] => [{"a":2}, {"a":3}])~"},
        {"[ ]", R"~([] => [])~"},
        {"{ }", R"~({} => {})~"},
        {" \t\r\n[[],{}, [ {} ] ]\n", R"~([[],{},[{}]] => [[], {}, [{}]])~"},
        {"[1,]", R"~(error: expected a value but found ']' at offset 3)~"},
        {"[,1]", R"~(error: expected a value but found ',' at offset 1)~"},
        {"{,}", R"~(error: expected a string key but found ',' at offset 1)~"},
        {R"({"a":1,})", R"~(error: expected a string key but found '}' at offset 7)~"},
        {R"({"a"})", R"~(error: expected ':' but found '}' at offset 4)~"},
        {R"({"a":})", R"~(error: expected a value but found '}' at offset 5)~"},
        {R"({1:2})", R"~(error: expected a string key but found '1' at offset 1)~"},
        {"[1 2]", R"~(error: expected ',' or ']' but found '2' at offset 3)~"},
        {"[1]]", R"~(error: unexpected ']' after the value at offset 3)~"},
        {"{}}", R"~(error: unexpected '}' after the value at offset 2)~"},
        {"[1] x", R"~(error: unexpected 'x' after the value at offset 4)~"},
        {"{} {}", R"~(error: unexpected '{' after the value at offset 3)~"},
        {"1 2", R"~(error: unexpected '2' after the value at offset 2)~"},
        {R"("a""b")", R"~(error: unexpected '"' after the value at offset 3)~"},
        {std::string("null\0", 5), R"~(error: unexpected byte 0x00 after the value at offset 4)~"},
        {"truex", R"~(error: unexpected 'x' after the value at offset 4)~"},
        {"nulll", R"~(error: unexpected 'l' after the value at offset 4)~"},
        {"True", R"~(error: expected a value but found 'T' at offset 0)~"},
        {"nul", R"~(error: expected a value but found 'n' at offset 0)~"},
        {"\f1", R"~(error: expected a value but found byte 0x0c at offset 0)~"},
        {"1\f", R"~(error: unexpected byte 0x0c after the value at offset 1)~"},
        {"\xef\xbb\xbf{}", R"~(error: expected a value but found byte 0xef at offset 0)~"},
        {"", R"~(error: expected a value but found end of input at offset 0)~"},
        {"[", R"~(error: expected a value but found end of input at offset 1)~"},
        {"{\"a\":[1,{\"b\":[", R"~(error: expected a value but found end of input at offset 14)~"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Outcome(c.text), c.outcome) << c.text;
    }
}

TEST(JsonSerializerPinned, ReadsRepeatedKeysOfLargeTables) {
    // Large enough for the table's key index: a repeated key keeps its first place and its last
    // value there too, and later members keep their order. (Built by appending: GCC 12 warns
    // falsely, -Wrestrict, about a literal plus a temporary string.)
    for (const int members : {15, 16, 17, 40}) {
        // All three texts are built side by side: the input, its expected shape, and the writer's
        // form with a space after each comma.
        std::string text = "{", shape = "{", written = "{";
        for (int i = 0; i < members; ++i) {
            std::string key = "\"k";
            key += std::to_string(i);
            key += '"';
            const std::string number = std::to_string(i);
            // The comma after the last member is wanted, because the two repeated keys are
            // appended after the loop.
            text.append(key).append(":").append(number).append(",");
            shape.append(i > 0 ? "," : "").append(key).append(":");
            written.append(i > 0 ? ", " : "").append(key).append(":");
            // Members 0 and 5 show the values of the repeats at the end of the input, in the
            // places of the originals. Both repeats have another kind than the number they
            // replace, so a leftover number would be noticed.
            if (i == 0) {
                shape.append("n");
                written.append("null");
            } else if (i == 5) {
                shape.append("\"x\"");
                written.append("\"x\"");
            } else {
                // Member 1, for instance, adds "k1":i1'1' to the shape and "k1":1 to the written
                // text.
                shape.append("i").append(number).append("'").append(number).append("'");
                written.append(number);
            }
        }
        text += R"("k5":"x","k0":null})";
        EXPECT_EQ(Outcome(text), shape + "} => " + written + "}") << members;
    }
}

// The limit must hold for lists, for tables and for a mixture, since each container counts the
// same. The offset names the opening bracket of the first container beyond 256.
TEST(JsonSerializerPinned, LimitsNestingAtTheSameLevel) {
    const auto lists = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // Gives depth tables in all: depth - 1 wrappers of five characters each and the empty one in
    // the middle. At least 1 is needed, as depth - 1 is unsigned.
    const auto tables = [](size_t depth) {
        std::string text;
        for (size_t i = 1; i < depth; ++i) text += R"({"a":)";
        text += "{}";
        return text + std::string(depth - 1, '}');
    };
    // Shape and written text are the same here, because nested empty lists contain no separators
    // and no values.
    EXPECT_EQ(Outcome(lists(256)), lists(256) + " => " + lists(256));
    EXPECT_EQ(Outcome(lists(257)), "error: nesting deeper than 256 levels at offset 256");
    // Twelve characters are enough to tell acceptance from an error without spelling out 256
    // levels twice.
    EXPECT_EQ(Outcome(tables(256)).substr(0, 12), R"({"a":{"a":{")");
    // The 257th brace follows 256 wrappers of five characters, hence 1280. In the next check the
    // list takes one level and one character, so the 256th table is the one refused: 1 + 255 * 5 =
    // 1276.
    EXPECT_EQ(Outcome(tables(257)), "error: nesting deeper than 256 levels at offset 1280");
    EXPECT_EQ(Outcome("[" + tables(256) + "]"), "error: nesting deeper than 256 levels at offset 1276");
}

// FNV-1a over each outcome and a separator.
class Digest {
public:
    // The separator makes the boundaries count: "ab" then "c" gives another hash than "a" then
    // "bc".
    void Add(std::string_view text) {
        for (const char c : text) Mix(static_cast<unsigned char>(c));
        Mix(0xFF);
        ++m_count;
    }
    // The count is part of the result, so a run that adds too few or too many outcomes can be told
    // from one whose outcomes changed.
    std::string Text() const { return Hex(m_hash) + "/" + std::to_string(m_count); }

private:
    void Mix(unsigned char byte) {
        // XOR first and multiply second is what makes this FNV-1a; FNV-1 has them the other way
        // round. The product wraps modulo 2^64, which is well defined for unsigned integers.
        m_hash ^= byte;
        m_hash *= 0x100000001b3;
    }
    uint64_t m_hash = 0xcbf29ce484222325;
    int m_count = 0;
};

// Raw engine outputs only: the standard distributions differ between libraries.
class Draws {
public:
    explicit Draws(uint64_t seed) : m_engine(seed) {}
    uint64_t Bits() { return m_engine(); }
    // The remainder slightly favours small results, which does not matter here; what counts is
    // that the same seed gives the same draws everywhere. The limit must be positive. Each call
    // uses up one engine output, so a draw added, removed or moved changes everything generated
    // after it and with it the expected digest.
    int Below(int limit) { return static_cast<int>(m_engine() % static_cast<uint64_t>(limit)); }
    bool OneIn(int n) { return Below(n) == 0; }

private:
    std::mt19937_64 m_engine;
};

std::string Written(const JsonValue& value) {
    return JsonSerializer::JsonEncode(value).value_or("<none>");
}

// A digest that differs says only that some output changed. The tables in the tests above are the
// place to see which rule moved.
TEST(JsonSerializerPinned, WritesGeneratedNumbersAsBefore) {
    Draws draws(20261226);
    Digest digest;
    for (int i = 0; i < 100000; ++i) {
        const uint64_t bits = draws.Bits();
        digest.Add(Written(std::bit_cast<double>(bits)));  // any double, NaNs and infinities too
        // Keeps bits 17 to 48 of the draw as a float pattern, so NaNs and infinities occur here as
        // well.
        digest.Add(Written(std::bit_cast<float>(static_cast<uint32_t>(bits >> 17))));
        // A shift of 0 to 63 bits spreads the values over all magnitudes, on both sides of
        // WHOLE_DIGITS_LIMIT; the sign survives because the value is shifted as signed.
        digest.Add(Written(static_cast<int64_t>(bits) >> draws.Below(64)));
        // The shift leaves 24 bits, so the value is not negative and the remainder lies between 0
        // and 99999.
        digest.Add(Written(static_cast<int32_t>(bits >> 40) % 100000));
        // Short decimals, as settings and scores hold them: d.ddd x 10^e.
        const std::string decimal =
            std::to_string(draws.Below(100000)) + "e" + std::to_string(draws.Below(60) - 30);
        const double parsed = std::strtod(decimal.c_str(), nullptr);
        digest.Add(Written(parsed));
        // The same decimal narrowed to float: 0.1 prints as 0.1 above but as 0.100000001490116
        // here.
        digest.Add(Written(static_cast<float>(parsed)));
    }
    // Six outcomes in each of 100000 rounds make the 600000 after the slash.
    EXPECT_EQ(digest.Text(), "714a561e453f0eac/600000");
}

TEST(JsonSerializerPinned, ReadsGeneratedNumberTokensAsBefore) {
    // The ten digits must stay in front: the loop below draws from the first 10 characters for a
    // digit and from all 15 for anything.
    constexpr std::string_view CHARS = "0123456789+-.eE";
    Draws draws(7);
    Digest digest;
    for (int i = 0; i < 100000; ++i) {
        std::string token;
        // Between 1 and 24 characters. Each is a digit 11 times in 12: three quarters of the draws
        // take only digits, and the rest still hit one 10 times in 15.
        const int length = 1 + draws.Below(24);
        for (int c = 0; c < length; ++c) {
            // Mostly digits, so that many tokens parse.
            token.push_back(draws.OneIn(4) ? CHARS[static_cast<size_t>(draws.Below(15))]
                                           : CHARS[static_cast<size_t>(draws.Below(10))]);
        }
        digest.Add(Outcome(token));
        // Well-formed: [-] digits [. digits] [e [+-] digits].
        std::string formed = draws.OneIn(2) ? "-" : "";
        // The shift gives whole parts from 1 to 20 digits, so some are past the int64 range. The
        // left operand of >> is evaluated before the right since C++17, which fixes the order of
        // the two draws.
        formed += std::to_string(draws.Bits() >> draws.Below(64));
        // Appended piece by piece: the draws in a fixed order (and GCC 12 warns falsely, -Wrestrict,
        // about a literal plus a temporary string).
        if (draws.OneIn(2)) {
            formed += '.';
            formed += std::to_string(draws.Bits() >> draws.Below(64));
        }
        if (draws.OneIn(2)) {
            // From -350 to 349, which goes past the range of a double at both ends and so reaches
            // overflow errors as well as underflow to zero.
            const int exponent = draws.Below(700) - 350;
            formed += draws.OneIn(2) ? 'E' : 'e';
            // A negative exponent brings its own sign; a positive one is written without any.
            formed += std::to_string(exponent);
        }
        digest.Add(Outcome(formed));
    }
    // Two outcomes per round, the random token and the well-formed one.
    EXPECT_EQ(digest.Text(), "e39b41ac2e1c153/200000");
}

// Documents from a small grammar: a few keys (so tables repeat them), strings with escapes and raw
// bytes, numbers, literals and blanks; every tenth is then damaged by a byte changed, dropped or added.
class DocumentMaker {
public:
    // Documents depend on the seed and on how many were made before, as every Make continues the
    // same sequence of draws.
    explicit DocumentMaker(uint64_t seed) : m_draws(seed) {}

    std::string Make() {
        std::string text;
        Value(text, 0);
        // This draw is made for every document, damaged or not, and comes after the text is
        // complete.
        if (m_draws.OneIn(10)) Damage(text);
        return text;
    }

private:
    void Blank(std::string& out) {
        // Three of the seven entries are empty, so that often no blank is written.
        constexpr std::string_view BLANKS[] = {"", "", "", " ", "\n  ", "\t", "\r\n"};
        out += BLANKS[static_cast<size_t>(m_draws.Below(7))];
    }

    void String(std::string& out) {
        constexpr std::string_view PIECES[] = {"a",        "key",
                                               "k1",       "\\n",
                                               "\\\"",     "\\\\",
                                               "\\/",      "\\u00e9",
                                               "\\u0000",  "\\ud83d\\ude00",
                                               "\\ud83d",  "\\ude00",
                                               "\xc3\xa9", "\xf0\x9f\x8f\x8e",
                                               "\xff",     "\xe2\x82",
                                               " ",        "\t",
                                               "\\t",      "\x7f",
                                               "z",        "\\uD834\\uDD1E"};
        out += '"';
        // Zero to four pieces, so empty strings occur. The 22 is the length of the array above and
        // has to change with it, as do the 19 in Number and the 7 in Blank with theirs.
        for (int i = m_draws.Below(5); i > 0; --i) out += PIECES[static_cast<size_t>(m_draws.Below(22))];
        out += '"';
    }

    void Number(std::string& out) {
        constexpr std::string_view NUMBERS[] = {"0",
                                                "-0",
                                                "7",
                                                "-12",
                                                "2147483648",
                                                "1.5",
                                                "-2.5e3",
                                                "1E-05",
                                                "1e38",
                                                "1e39",
                                                "1e-400",
                                                "0.1",
                                                "9223372036854775807",
                                                "123456789012345678",
                                                "3.14159265358979",
                                                "1E+300",
                                                ".5",
                                                "00",
                                                "1.0e+2"};
        out += NUMBERS[static_cast<size_t>(m_draws.Below(19))];
    }

    void Value(std::string& out, int depth) {
        Blank(out);
        // Of seven picks, two give a table, one a list, one a string, two a number and one a word.
        // Below depth 6 only picks 3 to 6 remain, which open no container, so the recursion ends
        // after at most seven nested containers, far under the reader's limit.
        const int pick = depth > 6 ? 3 + m_draws.Below(4) : m_draws.Below(7);
        switch (pick) {
            case 0:
            case 1: {
                out += '{';
                // Up to 13 members at the top and up to 4 further in. With twelve possible names,
                // 13 members must repeat at least one, and smaller tables often do.
                const int members = m_draws.Below(depth == 0 ? 14 : 5);
                for (int i = 0; i < members; ++i) {
                    if (i > 0) out += ',';
                    Blank(out);
                    out += "\"m" + std::to_string(m_draws.Below(12)) + "\"";
                    Blank(out);
                    out += ':';
                    Value(out, depth + 1);
                }
                // Matters most for a table without members, where it puts a blank between the
                // braces.
                Blank(out);
                out += '}';
                break;
            }
            case 2: {
                out += '[';
                const int items = m_draws.Below(6);
                for (int i = 0; i < items; ++i) {
                    if (i > 0) out += ',';
                    Value(out, depth + 1);
                }
                Blank(out);
                out += ']';
                break;
            }
            case 3:
                String(out);
                break;
            case 4:
            case 5:
                Number(out);
                break;
            default: {
                constexpr std::string_view WORDS[] = {"true", "false", "null"};
                out += WORDS[static_cast<size_t>(m_draws.Below(3))];
                break;
            }
        }
        Blank(out);
    }

    void Damage(std::string& text) {
        // The position may be one past the last character. Only the insertion can use that;
        // changing and dropping then leave the text as it was.
        const size_t at = static_cast<size_t>(m_draws.Below(static_cast<int>(text.size()) + 1));
        // Drawn even when a byte is dropped and it goes unused, so every kind of damage takes the
        // same number of draws and the documents that follow do not depend on which was picked.
        const auto byte = static_cast<char>(m_draws.Below(256));
        switch (m_draws.Below(3)) {
            case 0:
                if (at < text.size()) text[at] = byte;
                break;
            case 1:
                if (at < text.size()) text.erase(at, 1);
                break;
            default:
                text.insert(at, 1, byte);
                break;
        }
    }

    Draws m_draws;
};

TEST(JsonSerializerPinned, ReadsGeneratedDocumentsAsBefore) {
    DocumentMaker maker(314159);
    Digest digest;
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string text = maker.Make();
        const std::string outcome = Outcome(text);
        // A shape starts with a kind letter, a quote or a bracket, and no kind has the letter e,
        // so this prefix cannot be mistaken for a document that was read.
        accepted += outcome.starts_with("error: ") ? 0 : 1;
        digest.Add(outcome);
    }
    EXPECT_GT(accepted, 15000);  // the grammar mostly makes good text: the digest covers real documents
    // Refused documents are in the digest with their messages, so it pins error offsets in damaged
    // text along with the accepted results.
    EXPECT_EQ(digest.Text(), "d96e4801590cb8f9/20000");
}

}  // namespace
}  // namespace QNCore
