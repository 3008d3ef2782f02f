#include "server/ServerObjectDocument.h"

#include "server/ServerObjectFactory.h"

#include <gtest/gtest.h>

namespace QNServer {
namespace {

struct Garage : ServerObjectDocument {};
struct Unlisted : ServerObjectDocument {};

// A record made on the device carries its type name from the start, whoever makes it: the cache
// writes it out and a later read finds its class by that name.
TEST(ServerObjectDocument, InitialiseMarksItMadeHereAndGivesTheRegistryNameOfItsClass) {
    ServerObjectFactory::Instance().RegisterType<Garage>("garage");
    Garage garage;
    garage.Initialise("7_1766000000000");
    EXPECT_TRUE(garage.isTempObject);
    EXPECT_EQ(garage.objectID, "7_1766000000000");
    EXPECT_EQ(garage.objectType, "garage");

    Unlisted unlisted;
    unlisted.objectType = "kept";
    unlisted.Initialise("8_1766000000000");
    EXPECT_EQ(unlisted.objectType, "kept") << "a class the registry does not know keeps what it had";
}

}  // namespace
}  // namespace QNServer
