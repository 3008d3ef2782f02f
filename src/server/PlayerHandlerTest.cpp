/*
 * Checks that an advertising id gives the same upper-case hexadecimal MD5 whether its letters come
 * in upper or lower case.
 */
#include "server/PlayerHandler.h"

#include <gtest/gtest.h>

namespace QNServer {
namespace {

TEST(PlayerHandler, TheAdvertisingIdIsSentAsTheMd5OfItsUpperCaseText) {
    const char* want = "B9A5C5BF2DFA2C86DF46979294FA0C3C";
    EXPECT_EQ(PlayerHandler::HashAdvertisingID("6F1C2A4E-0B7D-4C1E-9A55-2D3B8E9F1A77"), want);
    EXPECT_EQ(PlayerHandler::HashAdvertisingID("6f1c2a4e-0b7d-4c1e-9a55-2d3b8e9f1a77"), want);
}

}  // namespace
}  // namespace QNServer
