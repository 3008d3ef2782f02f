#include "core/json/JsonValue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace QNCore {
namespace {

using Kind = JsonValue::Kind;

// A prefix and a number as one name, built by appending: GCC 12 warns falsely (-Wrestrict) about
// a one-letter literal plus a temporary string in optimised builds.
std::string Numbered(const char* prefix, int number) {
    std::string name(prefix);
    name += std::to_string(number);
    return name;
}

JsonValue Token(std::string_view token) {
    auto value = JsonValue::FromNumberToken(token);
    EXPECT_TRUE(value) << token;
    return value.value_or(JsonValue());
}

std::string Keys(const JsonTable& table) {
    std::string keys;
    for (const auto& [key, value] : table) keys += key + ",";
    return keys;
}

TEST(JsonValue, ChoosesTheKindFromTheCppType) {
    const struct {
        JsonValue value;
        Kind kind;
    } cases[] = {
        {JsonValue(), Kind::NULL_VALUE},
        {nullptr, Kind::NULL_VALUE},
        {true, Kind::BOOL},
        {short{3}, Kind::INT32},
        {3, Kind::INT32},
        {3u, Kind::INT64},  // an unsigned 32-bit value may not fit int32
        {int64_t{3}, Kind::INT64},
        {3LL, Kind::INT64},
        {std::numeric_limits<uint64_t>::max(), Kind::DOUBLE},  // beyond int64
        {1.5f, Kind::FLOAT},
        {1.5, Kind::DOUBLE},
        {"text", Kind::STRING},
        {std::string_view("text"), Kind::STRING},
        {JsonList{}, Kind::LIST},
        {JsonTable{}, Kind::TABLE},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.GetKind(), c.kind) << static_cast<int>(c.kind);
}

TEST(JsonValue, ConvertsNumbersOnlyWhenTheValueSurvives) {
    const JsonValue wholeFloat = 3.0f, fraction = 3.5, big = int64_t{5000000000}, huge = 1e300, text = "3";
    EXPECT_EQ(wholeFloat.AsInt(-1), 3);
    EXPECT_EQ(fraction.AsInt(-1), -1);
    EXPECT_EQ(fraction.AsInt64(-1), -1);
    EXPECT_EQ(big.AsInt(-1), -1);
    EXPECT_EQ(big.AsInt64(-1), 5000000000);
    EXPECT_EQ(huge.AsInt64(-1), -1);
    EXPECT_EQ(huge.AsFloat(-1), -1);
    EXPECT_DOUBLE_EQ(big.AsDouble(), 5e9);
    EXPECT_EQ(JsonValue(9.2233720368547758e18).AsInt64(-1), -1);  // 2^63 is just out of range
    EXPECT_EQ(JsonValue(-9.2233720368547758e18).AsInt64(-1), std::numeric_limits<int64_t>::min());
    // Other kinds answer the default rather than a guess.
    EXPECT_EQ(text.AsInt(-1), -1);
    EXPECT_EQ(JsonValue(true).AsInt(-1), -1);
    EXPECT_EQ(JsonValue(1).AsBool(false), false);
    EXPECT_EQ(JsonValue(1).AsString("none"), "none");
    EXPECT_EQ(JsonValue().AsDouble(2.5), 2.5);
    EXPECT_EQ(JsonValue(1).GetTable(), nullptr);
    EXPECT_EQ(text.GetList(), nullptr);
}

TEST(JsonValue, RecoversDigitsFromTheNumberToken) {
    const JsonValue tenth = Token("0.1");
    EXPECT_EQ(tenth.GetKind(), Kind::FLOAT);
    EXPECT_EQ(tenth.AsFloat(), 0.1f);
    EXPECT_EQ(tenth.AsDouble(), 0.1);                         // not 0.100000001490116, the float's widening
    EXPECT_EQ(Token("+2147483647.0").AsInt(-1), 2147483647);  // the float alone would be 2^31

    const struct {
        const char* token;
        int64_t exact;
    } cases[] = {
        {"9.007199254740993E15", 9007199254740993},  // one past what a double holds exactly
        {"1.23456789012346E+18", 1234567890123460000},
        {"12.50E1", 125},
        {"-0.000", 0},
        {"-9.223372036854775808E18", std::numeric_limits<int64_t>::min()},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"1.5", -1},     // not whole
        {"1E-400", -1},  // not whole either, though it reads as zero
        {"1E+19", -1},   // beyond int64
        {"9.223372036854775808E18", -1},
    };
    for (auto c : cases) EXPECT_EQ(Token(c.token).AsInt64Exact(-1), c.exact) << c.token;
    EXPECT_EQ(Token("9.007199254740993E15").AsInt64(), 9007199254740992);  // through float/double
    EXPECT_EQ(JsonValue(2.0).AsInt64Exact(-1), 2);                         // built in code: like AsInt64
}

TEST(JsonValue, ReadsMissingMembersAsNull) {
    const JsonValue document =
        JsonTable{{"player", JsonTable{{"coins", 120}}}, {"cars", JsonList{"red", "blue"}}};
    EXPECT_EQ(document["player"]["coins"].AsInt(0), 120);
    EXPECT_EQ(document["cars"][1].AsString(), "blue");
    EXPECT_TRUE(document["cars"][2].IsNull());
    EXPECT_TRUE(document["player"]["gems"]["count"].IsNull());
    EXPECT_TRUE(document["cars"]["red"].IsNull());
    EXPECT_EQ(document.Find("missing"), nullptr);
    EXPECT_EQ(document["cars"].Find("red"), nullptr);
    EXPECT_EQ(document.Size(), 2u);
    EXPECT_EQ(document["cars"].Size(), 2u);
    EXPECT_EQ(document["player"]["coins"].Size(), 0u);
}

TEST(JsonValue, ComparesKindsValuesAndOrder) {
    EXPECT_TRUE(Token("5") == JsonValue(5));  // the token is not part of the value
    EXPECT_FALSE(JsonValue(5) == JsonValue(int64_t{5}));
    EXPECT_FALSE(JsonValue(0.5f) == JsonValue(0.5));
    EXPECT_TRUE((JsonTable{{"a", 1}, {"b", 2}} == JsonTable{{"a", 1}, {"b", 2}}));
    EXPECT_FALSE((JsonTable{{"a", 1}, {"b", 2}} == JsonTable{{"b", 2}, {"a", 1}}));
    EXPECT_FALSE((JsonValue(JsonList{1, 2}) == JsonValue(JsonList{1})));
}

void ExpectEveryMemberFound(const JsonTable& table) {
    for (size_t i = 0; i < table.Size(); ++i) {
        EXPECT_EQ(table.Find(table.KeyAt(i)), &table.ValueAt(i)) << table.KeyAt(i);
    }
}

TEST(JsonValue, AssignsFromItsOwnChildren) {
    JsonValue document = JsonTable{{"player", JsonTable{{"name", "Ada"}, {"coins", Token("120")}}}};
    document = document["player"];
    EXPECT_EQ(document["name"].AsString(), "Ada");
    document = std::move(*document.Find("coins"));
    EXPECT_EQ(document.AsInt(), 120);
    EXPECT_EQ(document.NumberToken(), "120");

    JsonValue list = JsonList{JsonList{"inner"}};
    list = std::move((*list.GetList())[0]);
    list = list[0];
    EXPECT_EQ(list.AsString(), "inner");
}

TEST(JsonValue, KeepsLongAndShortNumberTokensThroughCopiesAndMoves) {
    // 23 characters are kept in place, longer tokens on the heap: both must survive every way a
    // value is copied, moved and assigned, also from inside itself.
    for (const std::string_view token :
         {"1.5", "-1.23456789012346E-308", "123456789012345678901234567890.5"}) {
        JsonValue value = Token(token);
        JsonValue copy = value;
        JsonValue moved = std::move(copy);
        EXPECT_EQ(moved.NumberToken(), token);
        copy = moved;
        copy = copy;
        EXPECT_EQ(copy.NumberToken(), token);
        JsonValue list = JsonList{moved, JsonTable{{"n", moved}}};
        list = list[1];
        list = *list.Find("n");
        EXPECT_EQ(list.NumberToken(), token);
        EXPECT_EQ(value.NumberToken(), token);
        value = JsonValue(7);
        EXPECT_EQ(value.NumberToken(), "");
    }
}

// Tables small enough to be scanned and large enough to be indexed must behave alike.
class JsonTableBySize : public testing::TestWithParam<int> {};

TEST_P(JsonTableBySize, KeepsInsertionOrderThroughSetAndRemove) {
    const int count = GetParam();
    JsonTable table;
    std::string expected;
    for (int i = count - 1; i >= 0; --i) {
        table.Set(Numbered("k", i), i);
        expected += Numbered("k", i) + ",";
    }
    EXPECT_EQ(Keys(table), expected);

    table.Set("k0", "replaced");  // in place, at the end of the order
    EXPECT_EQ(Keys(table), expected);
    EXPECT_EQ(table.Find("k0")->AsString(), "replaced");

    EXPECT_TRUE(table.Remove(Numbered("k", count - 1)));  // the first member
    EXPECT_TRUE(table.Remove("k1"));
    EXPECT_FALSE(table.Remove("k1"));
    table.Set("k1", "again");  // a removed key comes back at the end
    ASSERT_EQ(table.Size(), static_cast<size_t>(count - 1));
    EXPECT_EQ(table.KeyAt(table.Size() - 1), "k1");
    ExpectEveryMemberFound(table);
    EXPECT_EQ(table.Find(Numbered("k", count - 1)), nullptr);

    // A copy finds its own members, not the original's.
    JsonTable copy = table;
    copy.Set("k2", "copy");
    copy.Remove("k3");
    ExpectEveryMemberFound(copy);
    EXPECT_EQ(table.Find("k2")->AsInt(), 2);
    EXPECT_NE(table.Find("k3"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(SmallAndIndexed, JsonTableBySize, testing::Values(6, 9, 16, 17, 500));

}  // namespace
}  // namespace QNCore
