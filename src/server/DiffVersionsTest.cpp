/*
 * Checks the line filter and the field-wise order of versions.
 */
#include "server/DiffVersions.h"

#include <gtest/gtest.h>

namespace QNServer {
namespace {

TEST(DiffVersions, DiffVersionLinesAreTrimmedAndCheckedBeforeTheyNameAFile) {
    EXPECT_EQ(DiffVersions::After("1.0.5\n1.1.0\n1.2.0", "1.1.0"), std::vector<std::string>{"1.2.0"});
    // Carriage returns are trimmed and the path-like lines dropped. "1.10" stays because fields
    // compare as numbers, 10 above 9, where a text comparison would put it lower.
    EXPECT_EQ(DiffVersions::After("1.2.0\r\n\n  \njunk\n../1.3\n1.3/x\n1.10\n", "1.9"),
              std::vector<std::string>{"1.10"});
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {{"1.2", "1.10", -1}, {"1.1", "1.1.0", -1}, {"2.0", "1.9.9", 1}, {"1.1.1", "1.1.1", 0}};
    for (auto c : cases) EXPECT_EQ(DiffVersions::Compare(c.a, c.b), c.order) << c.a << " " << c.b;
}

}  // namespace
}  // namespace QNServer
