/*
 * Checks through Replace and Match that bad scripts are refused as a whole, and that rule order,
 * conditions, counts and path prefixes decide which fault a request gets.
 */
#include "backend/FaultScript.h"

#include <gtest/gtest.h>

namespace QNBackend {
namespace {

TEST(FaultScript, ABadScriptIsRefusedAndTheOldRulesStay) {
    FaultScript script;
    std::string error;
    ASSERT_TRUE(script.Replace(R"({"rules": [{"fault": "code", "code": 503}]})", &error)) << error;
    // Each text breaks a different check, from the JSON itself down to a member's type. 100000000
    // ms is over the limit of 86400000, and "methd" stands for any misspelt member.
    const char* bad[] = {
        "not json",
        "[]",
        R"({"rule": []})",
        R"({"rules": [{"fault": "sometimes"}]})",
        R"({"rules": [{"fault": "code"}]})",
        R"({"rules": [{"fault": "code", "code": 1000}]})",
        R"({"rules": [{"fault": "delay", "ms": -5}]})",
        R"({"rules": [{"fault": "hang", "ms": 100000000}]})",
        R"({"rules": [{"fault": "freeze", "count": 0}]})",
        R"({"rules": [{"fault": "freeze", "methd": "GET"}]})",
        R"({"rules": [{"fault": "freeze", "path": 5}]})",
    };
    for (const char* text : bad) {
        // Cleared each time, so the check for a message cannot pass on the text left by the
        // previous script.
        error.clear();
        EXPECT_FALSE(script.Replace(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    // The first rule names no condition and no count, so it still answers any request if none of
    // the bad scripts replaced it.
    auto fault = script.Match("live", "GET", "/live/bank", "p1");
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->code, 503);
}

TEST(FaultScript, TheFirstMatchingRuleWithUsesLeftAnswers) {
    FaultScript script;
    std::string error;
    ASSERT_TRUE(script.Replace(R"({"rules": [
        {"name": "p1 twice", "player": "p1", "count": 2, "fault": "cut_before"},
        {"name": "test posts", "environment": "test", "method": "POST", "fault": "code", "code": 421},
        {"name": "batches", "path": "/live/partial-*", "fault": "clock_skew", "ms": -60000}]})",
                               &error))
        << error;
    auto name = [&](const char* environment, const char* method, const char* path, const char* player) {
        auto fault = script.Match(environment, method, path, player);
        return fault ? fault->name : std::string("none");
    };
    // The calls depend on their order: this one and the next spend both uses of the first rule, so
    // the third, though identical to the second, falls through to "test posts".
    EXPECT_EQ(name("live", "GET", "/live/bank", "p1"), "p1 twice");
    EXPECT_EQ(name("test", "POST", "/test/users", "p1"), "p1 twice");
    EXPECT_EQ(name("test", "POST", "/test/users", "p1"), "test posts");
    // The GET misses the second rule's method and the path misses the third rule's prefix.
    EXPECT_EQ(name("test", "GET", "/test/bank", "p2"), "none");
    EXPECT_EQ(name("live", "POST", "/live/partial-online-data", "p2"), "batches");
    EXPECT_EQ(name("live", "POST", "/live/partial", "p2"), "none");
    // An empty player does not equal "p1", so only rules that name no player can answer it.
    EXPECT_EQ(script.Match("live", "POST", "/live/partial-online-data", "")->milliseconds, -60000);
}

}  // namespace
}  // namespace QNBackend
