/*
 * Checks the JSON writer and reader against each other and against fixed tables of text, kinds and
 * error messages. Most tests loop over a local table of cases: encoding cases go through Encode,
 * failing decodes go through DecodeError, and both return strings, so a mismatch shows the actual
 * text. The later tests chain the two directions, writing a value, reading the text back and
 * comparing the result. No test leaves state for another, so they can run in any order. PrintTo
 * stays outside the unnamed namespace because GoogleTest finds it by argument-dependent lookup.
 */
#include "core/json/JsonSerializer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace QNCore {

// Failure messages show values as the writer's text.
void PrintTo(const JsonValue& value, std::ostream* os) {
    *os << JsonSerializer::JsonEncode(value).value_or("<not encodable>");
}

namespace {

using Kind = JsonValue::Kind;

std::string Encode(const JsonValue& value) {
    return JsonSerializer::JsonEncode(value).value_or("<none>");
}

// Expects the decode to fail and returns the message. EXPECT_FALSE does not stop the test, so
// after an unexpected success the caller still goes on to compare whatever the error string holds.
std::string DecodeError(std::string_view text, const JsonDecodeOptions& options = {}) {
    std::string error;
    EXPECT_FALSE(JsonSerializer::JsonDecode(text, options, &error)) << text;
    return error;
}

// Nested(2) is "[[]]". The bracket opening level n sits at offset n - 1, which is where the depth
// errors below get their offsets.
std::string Nested(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// An integer's kind depends on the token's length as well as its value: up to 9 characters is
// INT32, 12 or more is INT64, and only 10 or 11 characters are compared with 2^31. That is why
// "000000000012" is INT64 although its value is 12.
TEST(JsonSerializer, ReadsNumberTokensByTheirShape) {
    const struct {
        const char* token;
        Kind kind;
        double value;
    } cases[] = {
        {"0", Kind::INT32, 0},
        {"123456789", Kind::INT32, 123456789},  // 9 characters: always int32
        {"-12345678", Kind::INT32, -12345678},
        {"+5", Kind::INT32, 5},
        {"1234567890", Kind::INT32, 1234567890},  // 10 characters, below 2^31
        {"2147483647", Kind::INT32, 2147483647},
        {"2147483648", Kind::INT64, 2147483648.0},
        {"-2147483647", Kind::INT32, -2147483647},    // 11 characters
        {"-2147483648", Kind::INT64, -2147483648.0},  // magnitude 2^31 is not below 2^31
        {"99999999999", Kind::INT64, 99999999999.0},
        {"000000000012", Kind::INT64, 12},  // 12 characters: always int64
        {"-9223372036854775808", Kind::INT64, -9223372036854775808.0},
        {"1.5", Kind::FLOAT, 1.5},
        {".5", Kind::FLOAT, 0.5},
        {"-2.5e3", Kind::FLOAT, -2500},
        {"1.5E-05", Kind::FLOAT, 1.5e-5},
        {"1E-05", Kind::FLOAT, 1e-5},  // the writer's own exponent form, without a point
        {"1E+16", Kind::FLOAT, 1e16},
        {"1E+300", Kind::DOUBLE, 1e300},  // beyond float: kept as a double so it reads back
        {"1e-400", Kind::DOUBLE, 0},      // below double: zero, as the invariant parser gives
        // The largest double as the writer rounds it, just above the largest double.
        {"-1.79769313486232E+308", Kind::DOUBLE, -std::numeric_limits<double>::max()},
    };
    for (auto c : cases) {
        // ASSERT_TRUE leaves the test on failure, because the lines after it dereference the
        // optional.
        const auto value = JsonSerializer::JsonDecode(c.token);
        ASSERT_TRUE(value) << c.token;
        EXPECT_EQ(value->GetKind(), c.kind) << c.token;
        // FLOAT is only the reported kind. 1.5e-5 must still come back at double precision, as a
        // widened float would miss by far more than the 4 units in the last place allowed here.
        // The argument -1 matches no expected value.
        EXPECT_DOUBLE_EQ(value->AsDouble(-1), c.value) << c.token;
        // The token is kept as written, including a leading plus sign or zeros.
        EXPECT_EQ(value->NumberToken(), c.token);
    }
    // Compared as an integer because a double cannot hold 2^63 - 1; it would round to 2^63.
    EXPECT_EQ(JsonSerializer::JsonDecode("9223372036854775807")->AsInt64(), INT64_MAX);
}

// Overflow is an error while underflow is not: "1e400" fails here, but "1e-400" reads as zero
// above. Likewise "1.79769313486233E+308" is one step in the fifteenth digit past the largest text
// the writer produces, and is refused. "." and "e5" count as malformed numbers, not as a missing
// value.
TEST(JsonSerializer, RejectsNumberTokensThatDoNotParse) {
    const char* cases[] = {
        "1-2",   "--1",  "+",  "-",     "+-1",       "9223372036854775808",  "1e", "1e+-5", ".",
        "1.2.3", "1..2", "e5", "1e400", "-3.5E+39e", "1.79769313486233E+308"};
    for (const char* token : cases) {
        EXPECT_NE(DecodeError(token).find("invalid number '"), std::string::npos) << token;
    }
    // The message quotes the whole run "2-3" and gives the offset where it starts, not that of the
    // stray minus sign.
    EXPECT_EQ(DecodeError("[1, 2-3]"), "invalid number '2-3' at offset 4");
}

// Plain notation covers exponents from -4 to 14: 0.0001 stays plain and 1e-5 becomes "1E-05",
// 123456789012345 stays plain and 1e15 becomes "1E+15". The choice follows rounding, so
// 999999999999999.9 takes the exponent form. Integers take the same route, so a 19-digit int64
// loses its last digits.
TEST(JsonSerializer, WritesNumbersAsFifteenDigitDoubles) {
    const struct {
        JsonValue value;
        const char* text;
    } cases[] = {
        {0.1f, "0.100000001490116"},  // a float is widened before printing
        {3.0f, "3"},
        {-2.5, "-2.5"},
        {123.456, "123.456"},
        {0.0001, "0.0001"},
        {1e-5, "1E-05"},
        {-0.00001234, "-1.234E-05"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {1e16, "1E+16"},
        {999999999999999.9, "1E+15"},  // rounding carries into the exponent
        {-0.0, "0"},
        {int64_t{5000000000}, "5000000000"},
        {int64_t{1234567890123456789}, "1.23456789012346E+18"},
        {-7, "-7"},
        {std::numeric_limits<uint64_t>::max(), "1.84467440737096E+19"},
        // Exactly halfway at 15 digits: away from zero, not to even.
        {1234567890123445.0, "1.23456789012345E+15"},
        {12345678901234.25, "12345678901234.3"},
        {std::numeric_limits<double>::max(), "1.79769313486232E+308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
    };
    for (const auto& c : cases) EXPECT_EQ(Encode(c.value), c.text);
}

// One non-finite number anywhere, even inside a nested list or table, makes the whole encode
// return nullopt instead of partial text.
TEST(JsonSerializer, RefusesToEncodeNonFiniteNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const JsonValue cases[] = {nan, -inf, std::numeric_limits<float>::infinity(), JsonList{1, JsonList{inf}},
                               JsonTable{{"ok", 1}, {"bad", nan}}};
    for (const auto& value : cases) EXPECT_EQ(JsonSerializer::JsonEncode(value), std::nullopt);
}

// Broken UTF-8 is replaced per bad piece: a valid but cut-off start such as e2 82 gives one
// U+FFFD, while bytes that can't begin or continue a character give one each. For the surrogate
// pair, U+1F600 minus 0x10000 is 0xF600; its upper bits 0x3D give d83d and its lower ten bits
// 0x200 give de00.
TEST(JsonSerializer, WritesStringsAsPrintableAscii) {
    const struct {
        std::string text;
        const char* written;
    } cases[] = {
        {"plain /text/", R"("plain /text/")"},
        {"\"\\\b\f\n\r\t", R"("\"\\\b\f\n\r\t")"},
        {std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
        {std::string("a\0b", 3), R"("a\u0000b")"},
        {"\xc3\xa9\xe2\x82\xac", R"("\u00e9\u20ac")"},          // é €
        {"\xf0\x9f\x98\x80", R"("\ud83d\ude00")"},              // an emoji: surrogate pair
        {"a\xff!", R"("a\ufffd!")"},                            // not UTF-8 at all
        {"\xe2\x82", R"("\ufffd")"},                            // cut-off sequence: one replacement
        {"\xc0\xaf", R"("\ufffd\ufffd")"},                      // overlong '/'
        {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},            // an encoded surrogate
        {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},  // above U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(Encode(c.text), c.written) << c.written;
}

TEST(JsonSerializer, ReadsEveryStringEscape) {
    const struct {
        const char* text;
        std::string want;
    } cases[] = {
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("\u00e9\u00E9")", "\xc3\xa9\xc3\xa9"},
        {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
        {R"("\u0000")", std::string(1, '\0')},
        {R"("\ud83dx")", "\xef\xbf\xbdx"},       // high surrogate alone
        {R"("\ude00")", "\xef\xbf\xbd"},         // low surrogate alone
        {R"("\ud83d\u0021")", "\xef\xbf\xbd!"},  // high surrogate, then an ordinary escape
        {"\"caf\xc3\xa9 \xf0\x9f\x98\x80\"", "caf\xc3\xa9 \xf0\x9f\x98\x80"},  // raw UTF-8 as it is
        {"\"a\xff\xe2\x82\"", "a\xef\xbf\xbd\xef\xbf\xbd"},                    // broken raw bytes replaced
    };
    for (const auto& c : cases) {
        const auto value = JsonSerializer::JsonDecode(c.text);
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(value->AsString("<not a string>"), c.want) << c.text;
    }
}

// The space follows commas only; colons have none. The expected text has to match byte for byte.
TEST(JsonSerializer, SeparatesMembersWithCommaAndSpace) {
    const JsonValue document = JsonTable{
        {"a", 1},
        {"b", JsonList{1, "two", JsonList{}, JsonTable{}}},
        {"c", JsonTable{{"d", JsonList{JsonTable{{"e", nullptr}, {"f", true}}}}, {"g", false}}},
    };
    const std::string text =
        R"({"a":1, "b":[1, "two", [], {}], "c":{"d":[{"e":null, "f":true}], "g":false}})";
    EXPECT_EQ(Encode(document), text);
    EXPECT_EQ(Encode(JsonValue()), "null");
    EXPECT_EQ(Encode(JsonList{}), "[]");
    EXPECT_EQ(Encode(JsonTable{}), "{}");
    EXPECT_EQ(Encode(JsonTable{{"k\xc3\xa9y\n", 1}}), R"({"k\u00e9y\n":1})");  // keys are escaped too
}

TEST(JsonSerializer, KeepsMemberOrder) {
    // Signatures are computed over the text, so the order a document was read in is the order
    // it is written in; a repeated key keeps its first place and its last value.
    const auto decoded = JsonSerializer::JsonDecode(R"({ "z" : 1 ,"a":2,"m":{"y":1,"b":2},"a":3 })");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(Encode(*decoded), R"({"z":1, "a":3, "m":{"y":1, "b":2}})");
}

// Offsets count bytes from zero. Running out of input is reported at the text's length, but an
// unterminated string at its opening quote and a bad escape at its backslash. Bytes that are not
// printable appear in hex.
TEST(JsonSerializer, ReportsWhatWentWrongAndWhere) {
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"", "expected a value but found end of input at offset 0"},
        {"  \t\r\n", "expected a value but found end of input at offset 5"},
        {"[1, 2", "expected ',' or ']' but found end of input at offset 5"},
        {"[1,]", "expected a value but found ']' at offset 3"},
        {"[1 2]", "expected ',' or ']' but found '2' at offset 3"},
        {R"({"a" 1})", "expected ':' but found '1' at offset 5"},
        {"{a:1}", "expected a string key but found 'a' at offset 1"},
        {R"({"a":1,})", "expected a string key but found '}' at offset 7"},
        {"tru", "expected a value but found 't' at offset 0"},
        {"[1] x", "unexpected 'x' after the value at offset 4"},
        {"1 2", "unexpected '2' after the value at offset 2"},
        {"\xef\xbb\xbf{}", "expected a value but found byte 0xef at offset 0"},  // a byte order mark
        {R"(["abc)", "unterminated string at offset 1"},
        {"\"a\nb\"", "raw control character byte 0x0a in a string at offset 2"},
        {R"("\x")", "invalid escape \\x at offset 1"},
        {R"("ab\u12g4")", "invalid \\u escape at offset 3"},
        {R"("\u12)", "invalid \\u escape at offset 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeError(c.text), c.error) << c.text;
}

TEST(JsonSerializer, LimitsNestingWithoutRecursingDeeper) {
    EXPECT_TRUE(JsonSerializer::JsonDecode(Nested(256)));
    EXPECT_EQ(DecodeError(Nested(257)), "nesting deeper than 256 levels at offset 256");
    // Tables and lists count towards the same limit, so the list at offset 10 is the third level.
    EXPECT_EQ(DecodeError(R"({"a":{"b":[]}})", JsonDecodeOptions{.maxDepth = 2}),
              "nesting deeper than 2 levels at offset 10");
    // A limit set too high is held at what a worker thread's stack can take.
    const std::string deep = Nested(JsonSerializer::MAX_SUPPORTED_DEPTH + 1);
    EXPECT_NE(DecodeError(deep, JsonDecodeOptions{.maxDepth = SIZE_MAX}).find("nesting deeper than 1024"),
              std::string::npos);
    // Dropping one bracket from each end leaves exactly the supported maximum, which must still be
    // read.
    EXPECT_TRUE(
        JsonSerializer::JsonDecode(deep.substr(1, deep.size() - 2), JsonDecodeOptions{.maxDepth = SIZE_MAX}));

    // The writer refuses what the reader would refuse.
    JsonValue value = JsonList{};
    // The empty list is already one level, so 255 wraps make 256.
    for (int i = 1; i < 256; ++i) value = JsonList{std::move(value)};
    EXPECT_EQ(Encode(value), Nested(256));
    EXPECT_EQ(JsonSerializer::JsonEncode(JsonList{std::move(value)}), std::nullopt);
}

// The limit is inclusive and counts trailing whitespace: the first text is exactly 10 bytes. The
// reported offset is the limit itself, the first byte over it.
TEST(JsonSerializer, LimitsInputSize) {
    EXPECT_TRUE(JsonSerializer::JsonDecode("[1, 2, 3] ", JsonDecodeOptions{.maxInputBytes = 10}));
    EXPECT_EQ(DecodeError("[1, 2, 34] ", JsonDecodeOptions{.maxInputBytes = 10}),
              "input of 11 bytes is over the limit of 10 bytes at offset 10");
    // Only spaces, so a reader that parsed before checking the size would report a missing value
    // instead.
    const std::string overDefault(JsonDecodeOptions{}.maxInputBytes + 1, ' ');
    EXPECT_NE(DecodeError(overDefault).find("over the limit of 67108864 bytes"), std::string::npos);
}

TEST(JsonSerializer, ReadsBackAMixedDocument) {
    // Values whose kind survives the trip: the writer prints 3.0 as "3", which reads as an int.
    const JsonValue document = JsonTable{
        {"id", int64_t{5000000000}},
        {"level", 7},
        {"ratio", 0.5f},
        {"name", "Zo\xc3\xab \xf0\x9f\x8f\x81 \"quoted\"\t/"},
        {"flags", JsonList{true, false, nullptr}},
        {"nested", JsonTable{{"empty", JsonTable{}}, {"list", JsonList{JsonList{}, -1, "x"}}}},
    };
    const auto text = JsonSerializer::JsonEncode(document);
    ASSERT_TRUE(text);
    const auto decoded = JsonSerializer::JsonDecode(*text);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, document);
    // Equal text on the second pass shows that member order and number formatting survive too.
    EXPECT_EQ(JsonSerializer::JsonEncode(*decoded), text);
}

// Fifteen digits can't restore every double exactly, so the comparison is relative. The cases
// include values outside float's range, the largest float and the largest double, whose text
// rounds to just above it.
TEST(JsonSerializer, ReadsBackEveryNumberItWrites) {
    const double cases[] = {std::numeric_limits<double>::max(),
                            -std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::denorm_min(),
                            1e300,
                            -1e-300,
                            1e-45,
                            3.4028234663852886e38,
                            123456789.125,
                            static_cast<double>(INT64_MIN),
                            1e15};
    for (double number : cases) {
        const auto text = JsonSerializer::JsonEncode(number);
        ASSERT_TRUE(text) << number;
        const auto decoded = JsonSerializer::JsonDecode(*text);
        ASSERT_TRUE(decoded) << *text;
        // Rounding to 15 digits is off by at most 5e-15 of the value, which fits within 1e-14. For
        // denorm_min the tolerance itself underflows to zero, so that case must match exactly. An
        // infinite result fails for any of them.
        EXPECT_NEAR(decoded->AsDouble(), number, std::fabs(number) * 1e-14) << *text;
    }
}

TEST(JsonSerializer, ReadsBackAnyBytesAsTheirRepairedText) {
    // Whatever bytes a string holds, the writer's text reads back to a string that writes the same
    // text again; valid UTF-8 comes back unchanged.
    const auto readsBack = [](const std::string& text) {
        const std::string written = Encode(text);
        const auto decoded = JsonSerializer::JsonDecode(written);
        // An empty optional marks a failed decode, distinct from an empty string, which is a valid
        // result since lengths start at 0.
        if (!decoded) return std::optional<std::string>();
        EXPECT_EQ(Encode(*decoded), written);
        return std::optional<std::string>(decoded->AsString());
    };
    // Characters of two, three and four bytes, including U+D7FF, the last before the surrogates,
    // and U+FFFD itself, which must survive as ordinary text.
    const std::string characters[] = {"\xc3\xa9", "\xf0\x9f\x98\x80", "\xe2\x82\xac", "\xed\x9f\xbf",
                                      "\xef\xbf\xbd"};
    // A fixed seed makes a failing round repeatable.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> length(0, 12);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes, valid;
        for (int i = length(random); i > 0; --i) {
            const int b = byte(random);
            bytes.push_back(static_cast<char>(b));
            // Builds valid UTF-8 from the same draws: ASCII bytes are kept and others pick a whole
            // character, for example 200 % 5 = 0 gives é.
            valid += b < 128 ? std::string(1, static_cast<char>(b)) : characters[b % std::size(characters)];
        }
        EXPECT_TRUE(readsBack(bytes)) << Encode(bytes);
        // An empty optional never equals a string, so a failed decode is caught here too.
        EXPECT_EQ(readsBack(valid), valid) << Encode(valid);
    }
}

}  // namespace
}  // namespace QNCore
