/*
 * Checks ParseAdScript from both sides: a script that sets each member must arrive in the right
 * fields, and a table of bad texts must be refused with a reason that points at the trouble. The
 * texts are parsed straight from memory, so no file is needed.
 */
#include "AdScript.h"

#include <gtest/gtest.h>

namespace skidline {
namespace {

using Fault = skid::SimulatedAdSdk::Fault;

TEST(AdScript, ReadsEveryMember) {
    std::string problem;
    // The latency is written as 2, without a fraction, so this also holds ReadNumber to accepting
    // JSON integers.
    const auto script = ParseAdScript(
        R"({"fill": 0.5, "latency": 2, "faults": {"1": "show_fails", "4": "reward_3s_after_close"},
            "caps": {"before_results": 2}, "consent_fails": true})",
        problem);
    ASSERT_TRUE(script) << problem;
    EXPECT_FLOAT_EQ(script->fillRate, 0.5f);
    EXPECT_FLOAT_EQ(script->loadLatency, 2.0f);
    // Comparing the whole map also catches a fault filed under a show the script does not mention.
    EXPECT_EQ(script->faultsByShow,
              (std::map<int, Fault>{{1, Fault::SHOW_FAILS}, {4, Fault::REWARD_3S_AFTER_CLOSE}}));
    EXPECT_EQ(script->placementCaps.at("before_results"), 2);
    EXPECT_TRUE(script->consentFails);
    // Left out, a member keeps the network's own behaviour.
    const auto empty = ParseAdScript("{}", problem);
    ASSERT_TRUE(empty);
    EXPECT_FLOAT_EQ(empty->fillRate, 0.9f);
    EXPECT_FLOAT_EQ(empty->loadLatency, 1.0f);
}

TEST(AdScript, RefusesWhatIsNotAScriptWithAReason) {
    const struct {
        const char* text;
        const char* reasonHas;
    } cases[] = {
        {"{", "not JSON"},
        {"[]", "not a JSON object"},
        {R"({"fill": 1.5})", "fill"},
        {R"({"fill": "all"})", "fill"},
        {R"({"latency": -1})", "latency"},
        {R"({"faults": {"0": "show_fails"}})", "show number"},
        {R"({"faults": {"two": "show_fails"}})", "show number"},
        {R"({"faults": {"1": "explodes"}})", "no known fault"},
        {R"({"faults": []})", "object"},
        {R"({"caps": {"a": -1}})", "cap"},
        {R"({"consent_fails": 1})", "consent_fails"},
        {R"({"fil": 0.5})", "unknown member"},
    };
    for (const auto& c : cases) {
        // A fresh string for each case, so a reason left by an earlier one cannot satisfy the
        // search below.
        std::string problem;
        EXPECT_FALSE(ParseAdScript(c.text, problem)) << c.text;
        EXPECT_NE(problem.find(c.reasonHas), std::string::npos) << c.text << ": " << problem;
    }
}

}  // namespace
}  // namespace skidline
