/*
 * Tests the escaping against fixed tables, then the way back, then whole queries. The tables pin
 * the exact text, including the lowercase digits, while the round trips show that the two
 * directions agree. Path segments get their own test because they treat the space and the plus
 * differently from queries.
 */
#include "platform/web/QueryString.h"

#include <gtest/gtest.h>

#include <string>

namespace skid {
namespace {

// Text that already looks escaped is escaped again: "%2b" becomes "%252b", so that unescaping once
// gives back "%2b" and not "+".
TEST(QueryString, EscapesTheUtf8BytesAsTheBackEndExpects) {
    const struct {
        std::string text;
        const char* want;
    } cases[] = {
        {"", ""},
        {"abcXYZ0189", "abcXYZ0189"},
        {"()*-._~", "()*-._~"},
        {" ", "+"},
        {"a b", "a+b"},
        {"+", "%2b"},
        {"%", "%25"},
        {"%2b", "%252b"},
        {"\xc3\xa9", "%c3%a9"},                              // é
        {"\xe6\x97\xa5\xe6\x9c\xac", "%e6%97%a5%e6%9c%ac"},  // 日本
        {"\xf0\x9f\x8f\x81", "%f0%9f%8f%81"},                // a four-byte character
        {"!\"#$&'", "%21%22%23%24%26%27"},
        {",/:;<=>?@", "%2c%2f%3a%3b%3c%3d%3e%3f%40"},
        {"[\\]^`{|}", "%5b%5c%5d%5e%60%7b%7c%7d"},
        {"\t\n\r\x01\x1f\x7f", "%09%0a%0d%01%1f%7f"},
        {std::string("a\0b", 3), "a%00b"},
        {"{\"args\":{}, \"time\":1}", "%7b%22args%22%3a%7b%7d%2c+%22time%22%3a1%7d"},
    };
    for (const auto& c : cases) EXPECT_EQ(QueryString::Escape(c.text), c.want) << '"' << c.text << '"';
}

// Runs all 256 byte values through in one string, which covers the bytes that the table of
// examples leaves out.
TEST(QueryString, EveryByteSurvivesTheRoundTripAndOnlySafeCharactersAreWritten) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
    const std::string escaped = QueryString::Escape(all);
    for (char c : escaped) {
        // "%" and "+" are allowed here because the escaper writes them itself, as the start of an
        // escape and as the space.
        const bool safe = std::isalnum(static_cast<unsigned char>(c)) ||
                          std::string_view("()*-._~%+").find(c) != std::string_view::npos;
        EXPECT_TRUE(safe) << "wrote byte " << int(static_cast<unsigned char>(c));
    }
    // Comparing the optional with a string also fails if it is empty, so a refused text cannot
    // pass.
    EXPECT_EQ(QueryString::Unescape(escaped), all);
}

// In "%%41" the first "%" is followed by "%4", which is not two digits, so the whole text is
// refused; the valid "%41" behind it does not rescue it.
TEST(QueryString, UnescapesEitherCaseAndRefusesABrokenPercent) {
    const struct {
        const char* text;
        std::optional<std::string> want;
    } cases[] = {
        {"", ""},
        {"a+b", "a b"},
        {"%2b%2B", "++"},
        {"%C3%A9%c3%a9", "\xc3\xa9\xc3\xa9"},
        {"caf\xc3\xa9/x:y", "caf\xc3\xa9/x:y"},  // unescaped bytes stand for themselves
        {"%", std::nullopt},
        {"a%2", std::nullopt},
        {"%zz", std::nullopt},
        {"%%41", std::nullopt},
        {"%4g", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(QueryString::Unescape(c.text), c.want) << '"' << c.text << '"';
}

TEST(QueryString, PathSegmentsKeepThePlusAPlus) {
    const struct {
        std::string bytes;
        const char* escaped;
    } cases[] = {
        {"", ""},
        {"a b", "a%20b"},
        {"a+b", "a%2bb"},
        {"../users/1?x#y", "..%2fusers%2f1%3fx%23y"},
        {"\xc3\xa9", "%c3%a9"},
        {"()*-._~", "()*-._~"},
    };
    // Checks both directions from the same row, so a slash or "?" in an id is shown to stay inside
    // its segment and to come back.
    for (const auto& c : cases) {
        EXPECT_EQ(QueryString::EscapePathSegment(c.bytes), c.escaped) << '"' << c.bytes << '"';
        EXPECT_EQ(QueryString::UnescapePathSegment(c.escaped), c.bytes) << '"' << c.bytes << '"';
    }
    // The escaper never writes a bare "+", so the table above cannot cover reading one.
    EXPECT_EQ(QueryString::UnescapePathSegment("a+b"), "a+b");
    EXPECT_FALSE(QueryString::UnescapePathSegment("a%2"));
}

TEST(QueryString, BuildsAndParsesPairsInOrder) {
    // The repeated key and the empty value are deliberate: both must survive, in this order, which
    // a map would not keep.
    const QueryString::Entries entries = {
        {"install_id", "a b"}, {"request_data", "{\"k\":\"v&w=x\"}"}, {"\xc3\xa9", ""}, {"install_id", "2"}};
    const std::string query = QueryString::Build(entries);
    EXPECT_EQ(query, "install_id=a+b&request_data=%7b%22k%22%3a%22v%26w%3dx%22%7d&%c3%a9=&install_id=2");
    EXPECT_EQ(QueryString::Parse(query), entries);

    // Input that `Build` would not write: a doubled and a trailing "&" are skipped, and "flag"
    // without "=" gets an empty value.
    const QueryString::Entries loose = {{"x", "1"}, {"flag", ""}, {"z", "a=b"}};
    EXPECT_EQ(QueryString::Parse("x=1&&flag&z=a%3db&"), loose);
    EXPECT_EQ(QueryString::Parse(""), QueryString::Entries{});
    EXPECT_FALSE(QueryString::Parse("a=1&b=%zz"));
}

}  // namespace
}  // namespace skid
